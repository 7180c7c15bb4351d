#pragma once

// Finds the files a command-line run takes from the paths it was given: a
// file is taken whatever its name; a folder, with -r, is walked through
// every folder beneath it for the names its run takes, and each file's
// output goes to the same place beneath the output folder. A walk goes
// from folder handle to folder handle, so that no depth of tree is too
// deep and no folder or file swapped for a link after it was listed leads
// it anywhere else. Links met in a walk are never followed. What cannot be
// taken is told, not skipped silently.

#include <string>
#include <string_view>
#include <vector>

#include "platform/file_services.h"
#include "run/run_engine.h"

enum class InputProblem {
  Missing,     // no such file or folder, or it cannot be looked at
  Folder,      // a folder named without -r
  Link,        // a symbolic link met in a walk
  NotAFile,    // a pipe, a device or a socket
  Unlistable,  // a folder that cannot be listed
};

struct InputTrouble {
  std::string shown;  // the path as the user knows it
  InputProblem problem;
  SystemError error = 0;  // the system's error behind an unlistable folder, when it told one
};

// Adds the files found to `run`, their outputs in `outputRoot` (one of the
// run's folders) and the folders beneath it. `takes` says which names a
// walk takes; relative paths are taken from `currentFolder`. Returns what
// could not be taken, in the order met.
std::vector<InputTrouble> AddInputs(FileServices& files, RunEngine& run, FolderId outputRoot,
                                    const std::string& currentFolder,
                                    const std::vector<std::string>& paths, bool recursive,
                                    bool (*takes)(std::string_view name));

struct NamedFile {
  std::string shown;  // the path as it was typed
  std::string path;   // the path it is read by
};

struct NamedFiles {
  std::vector<NamedFile> files;
  std::vector<InputTrouble> troubles;
};

// The files named, none walked: what `check` reads.
NamedFiles FindNamedFiles(FileServices& files, const std::string& currentFolder,
                          const std::vector<std::string>& paths);
