#pragma once

// The checks that open both runs: a password of 7 bytes, at least one marked
// row, and the user's confirmation. Each failing check shows at most one
// message and ends the run before any file is opened.

#include <string>

#include "app/shared_state.h"
#include "app/window_operations.h"
#include "run/run_engine.h"

// True when the run goes on; sets AnyMarked and FirstMarked.
bool RunPreconditions(SharedState& state, WindowOperations& window, RunKind run);

// The two halves of RunPreconditions, for a run that has a check of its own
// to make after the marks are known and before the user is asked.
// The password and mark checks: true when they pass; sets AnyMarked and
// FirstMarked.
bool CheckPasswordAndMarks(SharedState& state, WindowOperations& window);
// The confirmation: true when the user answers Yes. A listener hears
// which run it confirms and for how many marked files.
bool AskConfirmation(const SharedState& state, WindowOperations& window, RunKind run);

// The password a run works with once the checks have passed: the field's
// first seven bytes, which is all the field holds and all a header has room
// for.
std::string RunPassword(WindowOperations& window);
