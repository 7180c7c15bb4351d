#pragma once

// The window's side of the string boundary: the program holds UTF-8, the
// Win32 window functions take and give UTF-16.

#include <string>
#include <string_view>

// Bytes that are not UTF-8 become replacement characters, as the window
// shows them; the program keeps the bytes themselves.
std::wstring WideFromUtf8(std::string_view text);
// A lone surrogate becomes a replacement character.
std::string Utf8FromWide(std::wstring_view text);
