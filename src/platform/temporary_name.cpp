#include "platform/temporary_name.h"

#include <cstdint>
#include <random>

std::string TemporaryName() {
  static constexpr char Digits[] = "0123456789abcdef";
  // A new device each time: the names are few, and nothing about one name
  // tells anything of the next.
  std::random_device random;
  std::string name = ".txtcip-";
  for (int word = 0; word < 4; ++word) {
    std::uint32_t bits = random();
    for (int digit = 0; digit < 8; ++digit) {
      name += Digits[bits & 0xF];
      bits >>= 4;
    }
  }
  name += ".tmp";
  return name;
}
