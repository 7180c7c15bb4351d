#pragma once

// Finds the files a command-line run takes from the paths it was given: a
// file is taken whatever its name; a folder, with -r, is walked through
// every folder beneath it for the names its run takes, and each file's
// output goes to the same place beneath the output folder. Links met in a
// walk are never followed. What cannot be taken is told, not skipped
// silently.

#include <string>
#include <vector>

#include "platform/file_services.h"

struct FoundInput {
  std::string shown;      // the path as the user knows it: the argument, and the names beneath it
  std::string path;       // the path the run reads
  std::string subfolder;  // the folder beneath the output folder it goes to, "" for the top
};

enum class InputProblem {
  Missing,     // no such file or folder, or it cannot be looked at
  Folder,      // a folder named without -r
  Link,        // a symbolic link met in a walk
  NotAFile,    // a pipe, a device or a socket
  Unlistable,  // a folder that cannot be listed
};

struct InputTrouble {
  std::string shown;
  InputProblem problem;
};

struct FoundInputs {
  std::vector<FoundInput> files;
  std::vector<InputTrouble> troubles;
};

// `takes` says which names a walk takes; relative paths are taken from
// `currentFolder`.
FoundInputs FindInputs(FileServices& files, const std::string& currentFolder,
                       const std::vector<std::string>& paths, bool recursive,
                       bool (*takes)(std::string_view name));
