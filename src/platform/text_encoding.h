#pragma once

// Conversion between UTF-8, in which the program holds file names and its
// texts on every host, and code page 932, the encoding of passwords and of
// the extension stored in a cipher file. Glibc's iconv converts on Linux,
// the system's own code page functions on Windows; both are strict.

#include <optional>
#include <string>
#include <string_view>

// Whether every byte is ASCII, which UTF-8 and CP932 both hold as itself.
inline bool IsAsciiText(std::string_view text) {
  for (char c : text)
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  return true;
}

// nullopt when the text holds a character that CP932 cannot hold, or is not
// valid UTF-8.
std::optional<std::string> HostToCp932(std::string_view text);
// nullopt when the bytes are not valid CP932.
std::optional<std::string> Cp932ToHost(std::string_view bytes);

#ifdef _WIN32
// The boundary to the wide (W) functions of Windows. Both are strict:
// nullopt for bytes that are not UTF-8, or for a lone surrogate.
std::optional<std::wstring> Utf8ToWide(std::string_view text);
std::optional<std::string> WideToUtf8(std::wstring_view text);
#endif
