#pragma once

// The user's own PATH (HKEY_CURRENT_USER\Environment, value Path), which the
// installer puts its folder on and the uninstaller takes it off again: read
// whole at any length, changed by its entries (win32_path_entries.h) and
// written back whole with the type it had, REG_SZ or REG_EXPAND_SZ, its
// %VARIABLES% unexpanded. A value that is not one such string, or that
// would grow past what one environment variable holds, is left exactly as
// it is. It does not tell the running programs (TellEnvironmentChanged
// does). Windows only.

#include <string>
#include <string_view>

// A value under HKEY_CURRENT_USER: the user's PATH, or a test's own.
struct UserRegistryValue {
  std::wstring key;
  std::wstring name;
};

inline const UserRegistryValue UsersPath{L"Environment", L"Path"};

enum class PathChangeKind {
  // Written back; taken off, a PATH left empty is deleted.
  Changed,
  // Nothing to do: the folder was on it already, or not on it to take off.
  AlreadySo,
  // Left as it is: no single REG_SZ or REG_EXPAND_SZ string (another type,
  // a NUL inside, half a character), which could not be written back whole.
  NotOneString,
  // Left as it is: with the folder it would be longer than one environment
  // variable may be.
  TooLong,
  // Left as it is: the folder holds a ";" or a quote, and cannot be one
  // entry of a PATH.
  FolderUnfit,
  // The registry refused to read or write it; `systemError` says why.
  Failed,
};

struct PathChange {
  PathChangeKind kind = PathChangeKind::Failed;
  unsigned long systemError = 0;
};

// Puts `folder` at the end of the PATH unless it is on it; a user without
// a PATH gets one of REG_EXPAND_SZ, as Windows makes it.
PathChange AddToUserPath(const UserRegistryValue& where, std::wstring_view folder);

// Takes `folder` off the PATH, every entry of it, and leaves the rest.
PathChange RemoveFromUserPath(const UserRegistryValue& where, std::wstring_view folder);

// Tells the programs that run, Explorer among them, that the environment
// in the registry has changed, so that what they start sees the new PATH.
void TellEnvironmentChanged();
