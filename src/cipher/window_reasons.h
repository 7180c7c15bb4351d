#pragma once

// The window's words for why a marked file was not written: one reason for
// each outcome of a file in a run, in the failure report of either run.

#include <string_view>

#include "cipher/run_engine.h"

std::string_view WindowReason(FileOutcome outcome);
