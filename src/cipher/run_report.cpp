#include "cipher/run_report.h"

#include <map>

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

std::vector<NameClash> FindClashes(const std::vector<std::string>& names,
                                   const std::vector<std::string>& outputs) {
  std::map<std::string, std::size_t> firstIndex;
  std::vector<NameClash> groups;
  for (std::size_t i = 0; i < outputs.size(); ++i) {
    auto [it, inserted] = firstIndex.try_emplace(NameKey(outputs[i]), groups.size());
    if (inserted) groups.push_back(NameClash{{}, outputs[i]});
    groups[it->second].names.push_back(names[i]);
  }
  std::vector<NameClash> clashes;
  for (NameClash& group : groups) {
    if (group.names.size() > 1) clashes.push_back(std::move(group));
  }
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
