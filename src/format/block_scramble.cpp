#include "format/block_scramble.h"

#include <cstring>

#include "format/cipher_layout.h"

// The scramble with its checks looks each byte's class up in tables on
// x86-64 Linux, with the byte shuffle of AVX2 or AVX-512 where the processor
// has them (further down); elsewhere it is a plain loop like the others.
#if defined(__x86_64__) && defined(__linux__) && defined(__GNUC__)
#include <immintrin.h>
#define BYTE_TABLES 1
#endif

// The loops are plain loops over every byte, with no branch that depends on
// a byte: the build compiles this file at -O3, where the compiler turns each
// into vector instructions, flags and all.
//
// On x86-64 Linux GCC builds them three times, for AVX-512 (x86-64-v4), for
// AVX2 and for the baseline every x86-64 has, and the loader picks the
// widest the processor runs: the plain scramble with its checks measured 9 us
// a block with AVX2 and 6.5 to 7 with AVX-512. Clang gives the picked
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

// A byte whose scrambled value would read back as a line break or as the end
// mark cannot travel in the body.
constexpr bool IsUncarryable(unsigned char b) {
  const unsigned char s = Scramble(b);
  return s == LF || s == CR || s == TextEndMark;
}

}  // namespace

// The flags are gathered in bytes, not in bools: the compiler vectorises an
// or into a byte, while an or into a bool stays a loop of single bytes.
namespace {

BYTE_LOOP BlockFindings ScrambleEachByte(unsigned char* bytes, std::size_t size) {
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

}  // namespace

#ifdef BYTE_TABLES

// The scramble with its checks through tables, which x86-64's byte shuffle
// looks up sixteen or more bytes at a time: each byte's class is the table
// entry of its low half-byte and-ed with that of its high one, which tells
// a line break, a byte the body cannot carry and the end mark in a handful
// of instructions. The plain loop needs twice as many, and took twice as
// long as the unscramble (7.2 us a block against 3.3 with AVX-512); this one
// takes as long as the unscramble.
namespace {

// The bits of a byte's class. The bytes the body cannot carry (0x02, 0x0F,
// 0xFF) and the end mark (0x1A) get a bit for each high half-byte they have,
// so that no low half-byte of one meets the high half-byte of another.
constexpr unsigned char LineBreakBit = 1;        // 0x0A, 0x0D
constexpr unsigned char UncarryableLowBit = 2;   // 0x02, 0x0F
constexpr unsigned char EndMarkBit = 4;          // 0x1A
constexpr unsigned char UncarryableHighBit = 8;  // 0xFF

// The class tables by low half-byte (2, A, D and F) and by high half-byte
// (0, 1 and F), repeated for every 16-byte lane of the widest register.
struct ClassTables {
  alignas(64) unsigned char low[64];
  alignas(64) unsigned char high[64];
};

constexpr ClassTables MakeClassTables() {
  ClassTables tables{};
  for (int lane = 0; lane < 64; lane += 16) {
    tables.low[lane + 0x2] = UncarryableLowBit;
    tables.low[lane + 0xA] = LineBreakBit | EndMarkBit;
    tables.low[lane + 0xD] = LineBreakBit;
    tables.low[lane + 0xF] = UncarryableLowBit | UncarryableHighBit;
    tables.high[lane + 0x0] = LineBreakBit | UncarryableLowBit;
    tables.high[lane + 0x1] = EndMarkBit;
    tables.high[lane + 0xF] = UncarryableHighBit;
  }
  return tables;
}

constexpr ClassTables Classes = MakeClassTables();

// The bytes before the first whole register, from the last to the first, so
// that moving them on overwrites none not yet taken.
BlockFindings ScrambleBackwards(unsigned char* bytes, std::size_t size, std::size_t shift) {
  unsigned char uncarryable = 0;
  unsigned char endMark = 0;
  for (std::size_t i = size; i-- > 0;) {
    const unsigned char b = bytes[i];
    uncarryable |= IsUncarryable(b);
    endMark |= b == TextEndMark;
    bytes[i + shift] = IsLineBreak(b) ? b : Scramble(b);
  }
  return BlockFindings{uncarryable != 0, endMark != 0};
}

BlockFindings FindingsOf(unsigned char seen, const BlockFindings& rest) {
  return BlockFindings{(seen & (UncarryableLowBit | UncarryableHighBit)) != 0 || rest.uncarryable,
                       (seen & EndMarkBit) != 0 || rest.endMark};
}

// Both take the registers from the end of the bytes backwards: each is
// loaded whole before it is stored a shift further on, where it can only
// overwrite bytes already taken.
__attribute__((target("avx512f,avx512bw"))) BlockFindings ScrambleAvx512(unsigned char* bytes,
                                                                         std::size_t size,
                                                                         std::size_t shift) {
  const __m512i low = _mm512_load_si512(Classes.low);
  const __m512i high = _mm512_load_si512(Classes.high);
  const __m512i halfByte = _mm512_set1_epi8(0x0F);
  const __m512i lineBreak = _mm512_set1_epi8(static_cast<char>(LineBreakBit));
  const __m512i offset = _mm512_set1_epi8(static_cast<char>(ScrambleOffset));
  __m512i seen = _mm512_setzero_si512();
  std::size_t at = size;
  while (at >= 64) {
    at -= 64;
    const __m512i b = _mm512_loadu_si512(bytes + at);
    const __m512i byLow = _mm512_shuffle_epi8(low, _mm512_and_si512(b, halfByte));
    const __m512i byHigh =
        _mm512_shuffle_epi8(high, _mm512_and_si512(_mm512_srli_epi16(b, 4), halfByte));
    const __m512i kind = _mm512_and_si512(byLow, byHigh);
    seen = _mm512_or_si512(seen, kind);
    const __mmask64 scrambled = _mm512_testn_epi8_mask(kind, lineBreak);
    _mm512_storeu_si512(bytes + at + shift, _mm512_mask_add_epi8(b, scrambled, b, offset));
  }
  alignas(64) unsigned char lanes[64];
  _mm512_store_si512(lanes, seen);
  unsigned char any = 0;
  for (unsigned char lane : lanes) any |= lane;
  return FindingsOf(any, ScrambleBackwards(bytes, at, shift));
}

__attribute__((target("avx2"))) BlockFindings ScrambleAvx2(unsigned char* bytes, std::size_t size,
                                                           std::size_t shift) {
  const __m256i low = _mm256_load_si256(reinterpret_cast<const __m256i*>(Classes.low));
  const __m256i high = _mm256_load_si256(reinterpret_cast<const __m256i*>(Classes.high));
  const __m256i halfByte = _mm256_set1_epi8(0x0F);
  const __m256i lineBreak = _mm256_set1_epi8(static_cast<char>(LineBreakBit));
  const __m256i offset = _mm256_set1_epi8(static_cast<char>(ScrambleOffset));
  __m256i seen = _mm256_setzero_si256();
  std::size_t at = size;
  while (at >= 32) {
    at -= 32;
    const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(bytes + at));
    const __m256i byLow = _mm256_shuffle_epi8(low, _mm256_and_si256(b, halfByte));
    const __m256i byHigh =
        _mm256_shuffle_epi8(high, _mm256_and_si256(_mm256_srli_epi16(b, 4), halfByte));
    const __m256i kind = _mm256_and_si256(byLow, byHigh);
    seen = _mm256_or_si256(seen, kind);
    const __m256i isBreak = _mm256_cmpeq_epi8(_mm256_and_si256(kind, lineBreak), lineBreak);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(bytes + at + shift),
                        _mm256_blendv_epi8(_mm256_add_epi8(b, offset), b, isBreak));
  }
  alignas(32) unsigned char lanes[32];
  _mm256_store_si256(reinterpret_cast<__m256i*>(lanes), seen);
  unsigned char any = 0;
  for (unsigned char lane : lanes) any |= lane;
  return FindingsOf(any, ScrambleBackwards(bytes, at, shift));
}

}  // namespace

#endif

bool ProcessorRuns(ScrambleWay way) {
  switch (way) {
    case ScrambleWay::EachByte:
      return true;
#ifdef BYTE_TABLES
    case ScrambleWay::Avx2:
      return __builtin_cpu_supports("avx2");
    case ScrambleWay::Avx512:
      return __builtin_cpu_supports("avx512bw");
#else
    case ScrambleWay::Avx2:
    case ScrambleWay::Avx512:
      break;
#endif
  }
  return false;
}

BlockFindings ScrambleBlockBy(ScrambleWay way, unsigned char* bytes, std::size_t size,
                              std::size_t shift) {
  switch (way) {
#ifdef BYTE_TABLES
    case ScrambleWay::Avx512:
      return ScrambleAvx512(bytes, size, shift);
    case ScrambleWay::Avx2:
      return ScrambleAvx2(bytes, size, shift);
#else
    case ScrambleWay::Avx512:
    case ScrambleWay::Avx2:
#endif
    case ScrambleWay::EachByte:
      break;
  }
  // The plain loop runs forwards, where the compiler makes vectors of it,
  // once the bytes are in place.
  if (shift != 0) std::memmove(bytes + shift, bytes, size);
  return ScrambleEachByte(bytes + shift, size);
}

BlockFindings ScrambleMovingOn(unsigned char* bytes, std::size_t size, std::size_t shift) {
  // Looking at the processor costs a load and a test, next to the
  // microseconds of a block.
  for (ScrambleWay way : {ScrambleWay::Avx512, ScrambleWay::Avx2})
    if (ProcessorRuns(way)) return ScrambleBlockBy(way, bytes, size, shift);
  return ScrambleBlockBy(ScrambleWay::EachByte, bytes, size, shift);
}

BlockFindings ScrambleBlock(unsigned char* bytes, std::size_t size) {
  return ScrambleMovingOn(bytes, size, 0);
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
