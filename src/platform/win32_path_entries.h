#pragma once

// The entries of a PATH value ("C:\tools;C:\bin"), changed the way the
// installer changes a user's PATH: its folder added once, at the end, and
// taken off again, every other character of the value staying as it was,
// empty entries and a ";" that ends the value among them. It reads and
// writes no registry (win32_user_path.h does). Windows only: entries
// compare as the system compares names, without letter case.

#include <optional>
#include <string>
#include <string_view>

// The PATH with `folder` as its last entry, after a separator of its own
// unless the PATH is empty or ends with one, which then ends it again;
// nullopt when an entry names `folder` already, as it is, in quotes or with
// a trailing "\".
std::optional<std::wstring> PathWithFolder(std::wstring_view path, std::wstring_view folder);

// The PATH without the entries that are `folder` itself, each taken off
// with the separator before it (after it, for the first entry), so that
// what PathWithFolder added comes off to the character; nullopt when no
// entry is `folder`. An entry the user wrote otherwise (in quotes, with a
// trailing "\") is the user's own and stays.
std::optional<std::wstring> PathWithoutFolder(std::wstring_view path, std::wstring_view folder);

// Whether `folder` can stand as an entry of a PATH at all: a ";" would cut
// it in two, a quote would change how the rest is read.
bool CanBePathEntry(std::wstring_view folder);
