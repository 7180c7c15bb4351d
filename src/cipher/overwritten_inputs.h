#pragma once

// Finds the outputs of a run that would replace a file the same run reads:
// with Dest a link to Cip, or a second name of a file, writing one marked
// file's output can put it in place of another marked file before that one
// is read. Files are compared by identity, not by name, so every way of
// reaching one file is caught.

#include <string>
#include <string_view>
#include <vector>

#include "cipher/run_report.h"
#include "platform/file_services.h"

// Views of the run's own strings, which outlive the check.
struct PlannedFile {
  std::string_view name;        // the file's name, as the user knows it
  std::string_view input;       // the path the run reads
  std::string_view output;      // the path the run writes
  std::string_view outputName;  // the output as the user knows it; empty for its file name part
};

// Every planned output that already exists and is one of the inputs: the
// entry at the output's name is the input's own entry or the file it leads
// to. In the order of `planned`.
std::vector<InputOverwrite> FindOverwrittenInputs(FileServices& files,
                                                  const std::vector<PlannedFile>& planned);
