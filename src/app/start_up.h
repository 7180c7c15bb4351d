#pragma once

// What the program does when its window is created: reset the shared state,
// derive and create the working folders, and hand over to the folder scan.
// Placing the window is TForm1's own part of the creation.

#include "app/shared_state.h"
#include "app/window_operations.h"
#include "platform/file_services.h"

// Everything of the window's creation event but its placement: FirstMarked
// and TxtFound are reset, then InitForm runs.
void FormCreate(SharedState& state, WindowOperations& window, FileServices& files);
void InitForm(SharedState& state, WindowOperations& window, FileServices& files);

void IconOff(WindowOperations& window);
void GetDirectory(SharedState& state, FileServices& files);
// Creates whichever of TxtDir, CipDir and DestDir is missing; a failure is
// not reported, and the scan of that folder then finds nothing.
void CheckMakeSubDir(const SharedState& state, FileServices& files);
