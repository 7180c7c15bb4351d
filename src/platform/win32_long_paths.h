#pragma once

// Turns an absolute path into the form the system's wide functions take at
// any length, past MAX_PATH and whatever the system's long-path setting: the
// "\\?\" form, which the system hands on as it stands. Windows only.

#include <optional>
#include <string>
#include <string_view>

// The full path of `path` by the system's usual rules ("/" read as "\", "."
// and ".." resolved, repeated separators and trailing dots and spaces of a
// name dropped), marked "\\?\" ("\\?\UNC\" for a share), so that it names
// what the same path of usual length names. A device path ("\\.\") and a
// path already in that form are kept as they are; nullopt when the system
// cannot make the path full.
std::optional<std::wstring> LongPathForm(std::wstring_view path);
