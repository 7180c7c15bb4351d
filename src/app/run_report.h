#pragma once

// Builds the texts that tell the user which files a run could not write, and
// which marked files would be written under one name.

#include <string>
#include <string_view>
#include <vector>

#include "run/run_stop.h"

struct FileFailure {
  std::string name;  // the file's name, without its folder
  std::string_view reason;
};

// The heading, then one line "name：reason" per failure.
std::string FailureReport(std::string_view heading, const std::vector<FileFailure>& failures);

// Messages::OutputClash, then one line "a.txt、a.c → a.CIP" per clash.
std::string ClashReport(const std::vector<NameClash>& clashes);

// Messages::OutputIsInput, then one line "a.CIP → a.x.CIP＝a.x.CIP" per file.
std::string OverwriteReport(const std::vector<InputOverwrite>& overwrites);
