#pragma once

// Where a string of bytes is UTF-8 and where it is not, by the strict rules
// of RFC 3629: no overlong form, no surrogate, nothing past U+10FFFF. A file
// name on Linux is any bytes, and both what a person is shown and what the
// JSON lines carry depend on which of them are characters.

#include <cstddef>
#include <string_view>

// The length of the valid UTF-8 sequence at `at`, with its character in
// `code`, or 0 when there is none there.
std::size_t Utf8SequenceAt(std::string_view text, std::size_t at, char32_t& code);

// Whether all of `text` is valid UTF-8.
bool IsUtf8Text(std::string_view text);
