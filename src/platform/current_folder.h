#pragma once

// The process's current folder, which a program asks once as it starts and
// hands on: the windows work beneath it, the command line reads its relative
// paths from it.

#include <optional>
#include <string>

// The current folder's absolute path; nullopt when the system cannot tell
// it (it was removed, or its path cannot be converted to UTF-8).
std::optional<std::string> CurrentFolder();
