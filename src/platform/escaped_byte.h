#pragma once

// The one form in which a byte of a name is shown when it cannot be shown
// as it is: a backslash and three octal digits ("\033" for ESC, "\346\227\245"
// for the UTF-8 of 日). The command line escapes control bytes and bytes the
// locale cannot show with it, and the Windows console writes a character
// its code page lacks with it, so that a user reads one form wherever it
// comes from.

#include <string>

inline void AppendEscapedByte(std::string& out, unsigned char byte) {
  out += '\\';
  out += static_cast<char>('0' + (byte >> 6));
  out += static_cast<char>('0' + ((byte >> 3) & 7));
  out += static_cast<char>('0' + (byte & 7));
}
