#pragma once

// Helpers that take paths and file names apart and join them, with the host's
// separators: "/" on Linux, where "\" and ":" are ordinary name characters;
// "\", "/" and ":" on Windows.

#include <string>
#include <string_view>

bool IsPathSeparator(char c);
// True when `name` holds a separator of the host.
bool HoldsPathSeparator(std::string_view name);

// The part from the last "." to the end, dot included, provided no separator
// follows that dot; otherwise empty.
std::string FileExtension(std::string_view path);
// Everything after the last separator.
std::string FileNamePart(std::string_view path);
// Everything up to and including the last separator.
std::string FolderPart(std::string_view path);
// Cuts the name at the start of its extension, if it has one, and appends
// `extension`, which brings its own leading dot (or is empty).
std::string ReplaceExtension(std::string_view path, std::string_view extension);
// Joins a folder and a name with one separator: "/" and "Txt" give "/Txt".
std::string JoinPath(std::string_view folder, std::string_view name);
// ASCII letters only.
std::string AsciiUpper(std::string_view text);
