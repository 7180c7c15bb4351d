#include "platform/temporary_name.h"

#include <cstdint>
#include <random>

namespace {

constexpr std::string_view Prefix = ".txtcip-";
constexpr std::string_view Suffix = ".tmp";
constexpr std::size_t RandomDigits = 32;
constexpr char Digits[] = "0123456789abcdef";

}  // namespace

bool IsTemporaryName(std::string_view name) {
  if (name.size() != Prefix.size() + RandomDigits + Suffix.size() || !name.starts_with(Prefix) ||
      !name.ends_with(Suffix))
    return false;
  const std::string_view random = name.substr(Prefix.size(), RandomDigits);
  return random.find_first_not_of(Digits) == std::string_view::npos;
}

std::string TemporaryName() {
  // A new device each time: the names are few, and nothing about one name
  // tells anything of the next.
  std::random_device random;
  std::string name(Prefix);
  for (std::size_t word = 0; word < RandomDigits / 8; ++word) {
    std::uint32_t bits = random();
    for (int digit = 0; digit < 8; ++digit) {
      name += Digits[bits & 0xF];
      bits >>= 4;
    }
  }
  name += Suffix;
  return name;
}
