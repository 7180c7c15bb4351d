#include "cli/json_names.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "cli/utf8_text.h"

namespace {

std::string Base64(std::string_view bytes) {
  static constexpr char Digits[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  out.reserve((bytes.size() + 2) / 3 * 4);
  for (std::size_t at = 0; at < bytes.size(); at += 3) {
    const std::size_t left = bytes.size() - at;
    std::uint32_t group = static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at])) << 16;
    if (left > 1)
      group |= static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at + 1])) << 8;
    if (left > 2) group |= static_cast<unsigned char>(bytes[at + 2]);
    out += Digits[(group >> 18) & 63];
    out += Digits[(group >> 12) & 63];
    out += left > 1 ? Digits[(group >> 6) & 63] : '=';
    out += left > 2 ? Digits[group & 63] : '=';
  }
  return out;
}

}  // namespace

void PutName(Json& line, const std::string& key, const std::optional<std::string>& name) {
  line[key] = name ? Json(*name) : Json(nullptr);
  // The string above still holds the bytes as they are: the line's dump
  // puts U+FFFD in place of those that are no UTF-8.
  if (name && !IsUtf8Text(*name)) line[key + "_bytes"] = Base64(*name);
}
