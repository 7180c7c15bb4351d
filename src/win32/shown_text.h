#pragma once

// The window's side of the UTF-8 boundary: texts the window shows, in
// UTF-16 for the wide functions, and texts it reads back.

#include <windows.h>

#include <string>
#include <string_view>

// Never fails: bytes that are not UTF-8, which no text of the program and
// no Windows file name gives, show as replacement characters.
std::wstring ShownText(std::string_view utf8);
// A control's text (GetWindowTextW) in UTF-8; a lone surrogate becomes a
// replacement character.
std::string ControlText(HWND control);
