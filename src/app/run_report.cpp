/*
 * Each report is its heading followed by one line per entry, and every line opens with a newline,
 * so an empty list leaves the heading alone. The separators are full-width characters written into
 * the text as they are.
 */
#include "app/run_report.h"

#include "app/messages.h"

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
    // Names are joined with 、 only between them, so {"a.txt", "a.c"} gives "a.txt、a.c".
    for (std::size_t i = 0; i < clash.names.size(); ++i) {
      if (i > 0) text += "、";
      text += clash.names[i];
    }
    text += " → ";
    text += clash.output;
  }
  return text;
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
