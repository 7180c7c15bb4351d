#pragma once

// The window's words for what a run found: the message of a run stopped
// before anything is written, and the reason for each outcome of a file in
// the failure report of either run.

#include <string_view>
#include <vector>

#include "app/run_report.h"
#include "app/window_operations.h"
#include "run/run_engine.h"

std::string_view WindowReason(FileOutcome outcome);

// Shows the clash message, or else the message of outputs that would land on
// inputs, of a run that stops.
void TellRunStop(const RunStop& stop, WindowOperations& window);

// One line of the failure report for each file the run did not write.
std::vector<FileFailure> WindowFailures(const RunEngine& run);
