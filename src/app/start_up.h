#pragma once

// What the program does when its window is created: reset the shared state,
// derive and create the working folders, and hand over to the folder scan.
// Placing the window is TForm1's own part of the creation.

#include <optional>
#include <string>
#include <vector>

#include "app/shared_state.h"
#include "app/window_operations.h"
#include "platform/file_services.h"

// Everything of the window's creation event but its placement: FirstMarked
// and TxtFound are reset, then InitForm runs. `startFolder` is the folder the
// program was started in, as its main asked the system (nullopt when the
// system could not tell).
void FormCreate(SharedState& state, WindowOperations& window, FileServices& files,
                const std::optional<std::string>& startFolder);
void InitForm(SharedState& state, WindowOperations& window, FileServices& files,
              const std::optional<std::string>& startFolder);

void IconOff(WindowOperations& window);
// BaseDir is the start folder, empty when it is not known.
void GetDirectory(SharedState& state, const std::optional<std::string>& startFolder);
// Creates whichever of TxtDir, CipDir and DestDir is missing. Returns those
// that are still no folders (a read-only place, a file where one goes), in
// that order; InitForm tells the user of them.
[[nodiscard]] std::vector<std::string> CheckMakeSubDir(const SharedState& state,
                                                       FileServices& files);
