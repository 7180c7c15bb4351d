#pragma once

// txtcip-cli: the command line over the run engine. It reads the arguments,
// finds the files, gets the password, and tells the user in English what
// each file's run did, on standard error, or as JSON lines on standard
// output. Every rule of a run is the engine's; this holds none of its own.

#include <optional>
#include <string>
#include <vector>

#include "platform/file_services.h"

// The exit status: 0 when every file was written (check: every password
// matches), 1 when some were not, 2 for a usage error or a run stopped
// before anything was written. `args` are UTF-8, without the program's name;
// relative paths among them are read from `currentFolder`, the process's
// current folder, nullopt when the system could not tell it.
int RunTxtcipCli(const std::vector<std::string>& args, FileServices& files,
                 const std::optional<std::string>& currentFolder);
