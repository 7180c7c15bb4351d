#include "app/password_limit.h"

#include <algorithm>
#include <optional>

#include "app/shared_state.h"
#include "format/cipher_file.h"
#include "platform/text_encoding.h"

namespace {

// The length of the UTF-8 character that starts with `lead`; a byte that
// starts none counts as a character of its own, which CP932 then refuses.
std::size_t CharacterLength(unsigned char lead) {
  if (lead >= 0xF0 && lead <= 0xF4) return 4;
  if (lead >= 0xE0) return lead <= 0xEF ? 3 : 1;
  if (lead >= 0xC2) return 2;
  return 1;
}

// The length in CP932 of text the field can hold: only characters CP932
// holds, and none that a cipher file's header cannot carry (the control
// characters), since a password holding one would never restore.
std::optional<std::size_t> Cp932Length(std::string_view text) {
  const std::optional<std::string> bytes = HostToCp932(text);
  if (!bytes || !CanStoreInHeader(*bytes)) return std::nullopt;
  return bytes->size();
}

}  // namespace

bool FitsPasswordField(std::string_view text) {
  const std::optional<std::size_t> length = Cp932Length(text);
  return length && *length <= PasswordLength;
}

FittedInsertion FittingInsertion(std::string_view before, std::string_view inserted,
                                 std::string_view after) {
  const std::optional<std::size_t> around = Cp932Length(std::string(before) + std::string(after));
  if (!around) return {};
  std::size_t used = *around;
  FittedInsertion fitted;
  for (std::size_t at = 0; at < inserted.size();) {
    const std::size_t length =
        std::min(CharacterLength(static_cast<unsigned char>(inserted[at])), inserted.size() - at);
    const std::string_view character = inserted.substr(at, length);
    at += length;
    const std::optional<std::size_t> bytes = Cp932Length(character);
    if (!bytes) continue;
    if (used + *bytes > PasswordLength) {
      fitted.full = true;
      break;
    }
    used += *bytes;
    fitted.kept += character;
  }
  return fitted;
}
