#pragma once

// Fresh names for files that are written and then put in place under another
// name. The random part comes from the system's source of randomness, so
// that neither another copy of the program nor another user can guess the
// name and put something of theirs under it first.

#include <string>
#include <string_view>

// ".txtcip-" followed by 32 random hexadecimal digits and ".tmp". The name
// can never come out of a restoration by chance, and a hidden name keeps a
// leftover out of the listings the user looks at.
std::string TemporaryName();

// Whether `name` has exactly the form TemporaryName gives, so that a
// leftover of a run that died is told from every file of the user's.
bool IsTemporaryName(std::string_view name);
