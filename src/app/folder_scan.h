#pragma once

// The start-up scan of the source and cipher folders: fills the path table
// of the folder that holds files, writes one unmarked row per file and
// enables the run that fits. It runs only at start-up.

#include "app/shared_state.h"
#include "app/window_operations.h"
#include "platform/file_services.h"

// Scans TxtDir for text files; sets TxtFound when it lists any.
void TxtCheck(SharedState& state, WindowOperations& window, FileServices& files);
// Scans CipDir for cipher files; tells the user when it lists none.
void CipCheck(SharedState& state, WindowOperations& window, FileServices& files);
