#include "cipher/run_report.h"

#include <algorithm>
#include <numeric>
#include <utility>

#include "app/messages.h"
#include "platform/file_names.h"

std::string FailureReport(std::string_view heading, const std::vector<FileFailure>& failures) {
  std::string text(heading);
  for (const FileFailure& failure : failures) {
    text += "\n";
    text += failure.name;
    text += "：";
    text += failure.reason;
  }
  return text;
}

std::string ClashReport(const std::vector<NameClash>& clashes) {
  std::string text(Messages::OutputClash);
  for (const NameClash& clash : clashes) {
    text += "\n";
    for (std::size_t i = 0; i < clash.names.size(); ++i) {
      if (i > 0) text += "、";
      text += clash.names[i];
    }
    text += " → ";
    text += clash.output;
  }
  return text;
}

std::vector<NameClash> FindClashes(const std::vector<std::string_view>& names,
                                   const std::vector<std::string_view>& outputs) {
  // The outputs are sorted by their keys, each group of one key in row
  // order; only the groups of more than one are kept. A run of any length
  // holds one key per output meanwhile, and nothing else per output.
  std::vector<std::string> keys;
  keys.reserve(outputs.size());
  for (std::string_view output : outputs) keys.push_back(NameKey(output));
  std::vector<std::size_t> order(outputs.size());
  std::iota(order.begin(), order.end(), std::size_t{0});
  std::stable_sort(order.begin(), order.end(),
                   [&keys](std::size_t a, std::size_t b) { return keys[a] < keys[b]; });
  // Each clash with the row it first appears in, for the order of the report.
  std::vector<std::pair<std::size_t, NameClash>> found;
  for (std::size_t start = 0; start < order.size();) {
    std::size_t end = start + 1;
    while (end < order.size() && keys[order[end]] == keys[order[start]]) ++end;
    if (end - start > 1) {
      NameClash clash{{}, std::string(outputs[order[start]])};
      for (std::size_t at = start; at < end; ++at) clash.names.emplace_back(names[order[at]]);
      found.emplace_back(order[start], std::move(clash));
    }
    start = end;
  }
  std::sort(found.begin(), found.end(),
            [](const auto& a, const auto& b) { return a.first < b.first; });
  std::vector<NameClash> clashes;
  clashes.reserve(found.size());
  for (auto& [row, clash] : found) clashes.push_back(std::move(clash));
  return clashes;
}

std::string OverwriteReport(const std::vector<InputOverwrite>& overwrites) {
  std::string text(Messages::OutputIsInput);
  for (const InputOverwrite& overwrite : overwrites) {
    text += "\n";
    text += overwrite.name;
    text += " → ";
    text += overwrite.output;
    text += "＝";
    text += overwrite.input;
  }
  return text;
}
