/*
 * Walks the text once, copying printable ASCII and each whole valid UTF-8 character as it stands,
 * and passing every control byte and every byte outside a valid sequence to AppendEscapedByte.
 */
#include "cli/person_text.h"

#include <cstddef>

#include "cli/utf8_text.h"
#include "platform/escaped_byte.h"

std::string ForPerson(std::string_view text, bool utf8) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t at = 0; at < text.size();) {
    const auto byte = static_cast<unsigned char>(text[at]);
    if (byte < 0x80) {
      if (byte < 0x20 || byte == 0x7F) {
        AppendEscapedByte(out, byte);
      } else {
        out += static_cast<char>(byte);
      }
      ++at;
      continue;
    }
    char32_t code = 0;
    // With utf8 false the length is 0, so each byte from 0x80 on is escaped alone; a valid C1
    // sequence such as C2 85 is escaped as its two bytes.
    const std::size_t length = utf8 ? Utf8SequenceAt(text, at, code) : 0;
    if (length == 0 || (code >= 0x80 && code <= 0x9F)) {
      // Not a character here, or a C1 control: each byte of it escaped.
      const std::size_t bytes = length == 0 ? 1 : length;
      for (std::size_t i = 0; i < bytes; ++i)
        AppendEscapedByte(out, static_cast<unsigned char>(text[at + i]));
      at += bytes;
      continue;
    }
    out.append(text.substr(at, length));
    at += length;
  }
  return out;
}
