#pragma once

// The constants of the .CIP layout, shared by its reader and its writer and
// by the byte loops: a header line (the password, a space and the source
// extension, each byte scrambled, then CR LF), a date line (signed decimal
// MS-DOS date and time, then CR LF), and the body, every byte but CR and LF
// scrambled. There is no magic number, no length and no trailer.

#include <cstddef>
#include <string_view>

// The line breaks of the text conventions the format was made for: a line
// ends at a CR, and an LF right after that CR belongs to the break.
inline constexpr unsigned char CR = 13;
inline constexpr unsigned char LF = 10;

// Reading ends at the end of the file or at its first byte 26.
inline constexpr unsigned char TextEndMark = 26;

constexpr bool IsLineBreak(unsigned char b) { return b == CR || b == LF; }

// A byte b scrambles to (b + ScrambleOffset) mod 256. With 11, the three
// source bytes the body cannot carry are 0xFF (scrambles to LF 10), 0x02 (to
// CR 13) and 0x0F (to the end mark 26): 0xFF occurs in neither Shift-JIS nor
// UTF-8, and the two control bytes occur in no text file. No byte from 32 to
// 126 scrambles to 10, 13 or 26, so header lines read back whole.
inline constexpr unsigned char ScrambleOffset = 11;

constexpr unsigned char Scramble(unsigned char b) {
  return static_cast<unsigned char>(b + ScrambleOffset);
}
constexpr unsigned char Unscramble(unsigned char b) {
  return static_cast<unsigned char>(b - ScrambleOffset);
}

// The password: this many bytes, counted in CP932, at the start of line 1.
inline constexpr std::size_t PasswordLength = 7;
// Line 1 holds the password, one byte (a space, scrambled) and the
// extension, which begins at this byte.
inline constexpr std::size_t StoredExtensionAt = PasswordLength + 1;

// The extension every cipher file's name takes.
inline constexpr std::string_view CipherExtension = ".CIP";

// Header lines are read no further than this many bytes, so that a file
// without a CR cannot make the reader hold all of it; a file with a longer
// one is not restored. Every file this program writes stays well inside:
// 7 + 1 + an extension no longer than the longest file name a host allows
// (255 UTF-16 units on Windows, at most 510 CP932 bytes), and 11 digits.
inline constexpr std::size_t MaxHeaderLineLength = 1024;
