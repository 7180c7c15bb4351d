#pragma once

// The restoration run: checks the password against every marked cipher file,
// then writes each file's body back into DestDir under its stored extension
// and time. Cipher files are only read, and nothing is written outside
// DestDir.

#include "app/shared_state.h"
#include "app/window_operations.h"
#include "platform/file_services.h"
#include "run/run_engine.h"

void RestorationRun(SharedState& state, WindowOperations& window, FileServices& files);
