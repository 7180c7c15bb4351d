#pragma once

// Helpers that take paths and file names apart and join them, with the host's
// separators: "/" on Linux, where "\" and ":" are ordinary name characters;
// "\", "/" and ":" on Windows.

#include <string>
#include <string_view>

// The separator the program joins paths with.
#ifdef _WIN32
inline constexpr char PathSeparator = '\\';
#else
inline constexpr char PathSeparator = '/';
#endif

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
// Joins a folder and a name with one PathSeparator, unless the folder ends
// in a separator already: "/" and "Txt" give "/Txt", and on Windows "C:\"
// and "Txt" give "C:\Txt".
std::string JoinPath(std::string_view folder, std::string_view name);
// ASCII letters only.
std::string AsciiUpper(std::string_view text);

// The order of a folder's listing, the same on every host: names compared
// case-insensitively for the ASCII letters, as NTFS orders them, with the
// bytes deciding between names that differ only in case.
bool NameBefore(std::string_view a, std::string_view b);

// The form in which the host's folders compare names: two names of one key
// are one file there. On Linux that is the ASCII letters upper-cased, since
// a folder that does not tell case apart (a memory stick, a Windows share)
// would keep only one of two such files; on Windows every letter.
std::string NameKey(std::string_view name);

// Whether a file can be made under exactly this name, which must be a plain
// name in its folder: not empty, not "." or "..", and no separator. On
// Windows also none of <>"|?* and no control character, no trailing dot or
// space (which Windows drops silently), and no reserved device name (CON,
// PRN, AUX, NUL, COM1 to COM9, LPT1 to LPT9, with or without an extension),
// which would reach a device instead of a file.
bool HostKeepsName(std::string_view name);
