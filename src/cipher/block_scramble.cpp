#include "cipher/block_scramble.h"

#include "cipher/cipher_file.h"

// The loops are plain loops over every byte, with no branch that depends on
// a byte: the build compiles this file at -O3, where the compiler turns each
// into vector instructions, flags and all.
//
// On x86-64 Linux GCC builds them three times, for AVX-512 (x86-64-v4), for
// AVX2 and for the baseline every x86-64 has, and the loader picks the
// widest the processor runs: the scramble with its checks measured 9 us a
// block with AVX2 and 6.5 with AVX-512. Clang gives the picked
// function a name of its own, which callers in other files would not find,
// and ThreadSanitizer instruments the function that picks, which runs while
// the program is being loaded, before the sanitizer is ready; those builds
// (fuzzing, the race checks) take the baseline alone.
#if defined(__x86_64__) && defined(__linux__) && defined(__GNUC__) && !defined(__clang__) && \
    !defined(__SANITIZE_THREAD__)
#define BYTE_LOOP __attribute__((target_clones("arch=x86-64-v4", "avx2", "default")))
#else
#define BYTE_LOOP
#endif

namespace {

constexpr unsigned char CR = 13;
constexpr unsigned char LF = 10;

constexpr bool IsLineBreak(unsigned char b) { return b == CR || b == LF; }

// A byte whose scrambled value would read back as a line break or as the end
// mark cannot travel in the body.
constexpr bool IsUncarryable(unsigned char b) {
  const unsigned char s = Scramble(b);
  return s == LF || s == CR || s == TextEndMark;
}

}  // namespace

// The flags are gathered in bytes, not in bools: the compiler vectorises an
// or into a byte, while an or into a bool stays a loop of single bytes.
BYTE_LOOP BlockFindings ScrambleBlock(unsigned char* bytes, std::size_t size) {
  unsigned char uncarryable = 0;
  unsigned char endMark = 0;
  for (std::size_t i = 0; i < size; ++i) {
    const unsigned char b = bytes[i];
    uncarryable |= IsUncarryable(b);
    endMark |= b == TextEndMark;
    bytes[i] = IsLineBreak(b) ? b : Scramble(b);
  }
  return BlockFindings{uncarryable != 0, endMark != 0};
}

BYTE_LOOP void UnscrambleBody(unsigned char* bytes, std::size_t size) {
  for (std::size_t i = 0; i < size; ++i)
    bytes[i] = IsLineBreak(bytes[i]) ? bytes[i] : Unscramble(bytes[i]);
}

BYTE_LOOP bool AllCarryable(const unsigned char* bytes, std::size_t size) {
  unsigned char uncarryable = 0;
  for (std::size_t i = 0; i < size; ++i) uncarryable |= IsUncarryable(bytes[i]);
  return uncarryable == 0;
}
