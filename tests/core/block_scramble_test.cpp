#include "format/block_scramble.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <string>
#include <vector>

namespace {

struct Scrambled {
  std::vector<unsigned char> bytes;
  BlockFindings found;
};

Scrambled ScrambleWith(ScrambleWay way, std::vector<unsigned char> bytes) {
  const BlockFindings found = ScrambleBlockBy(way, bytes.data(), bytes.size());
  return Scrambled{std::move(bytes), found};
}

const char* NameOf(ScrambleWay way) {
  switch (way) {
    case ScrambleWay::EachByte:
      return "EachByte";
    case ScrambleWay::Avx2:
      return "Avx2";
    case ScrambleWay::Avx512:
      return "Avx512";
  }
  return "?";
}

}  // namespace

// How GoogleTest shows a way beside a test's name. It is looked up in the
// namespace of ScrambleWay, so it stands outside the unnamed one.
static void PrintTo(ScrambleWay way, std::ostream* out) { *out << NameOf(way); }

namespace {

// Each test runs once for each way of scrambling. The loop over each byte
// runs everywhere; a way this processor does not run (or this build does
// not have) is skipped, and says so.
class BlockScrambleWay : public ::testing::TestWithParam<ScrambleWay> {
 protected:
  void SetUp() override {
    if (!ProcessorRuns(GetParam()))
      GTEST_SKIP() << "this processor or build does not run the " << NameOf(GetParam())
                   << " way of scrambling";
  }
};

INSTANTIATE_TEST_SUITE_P(Ways, BlockScrambleWay,
                         ::testing::Values(ScrambleWay::EachByte, ScrambleWay::Avx2,
                                           ScrambleWay::Avx512),
                         [](const auto& param) { return std::string(NameOf(param.param)); });

// Every way of scrambling the processor runs gives what the loop over each
// byte gives, bytes and findings alike: for every byte value, in every
// position of a vector register and in the tail after the last whole
// register, alone in ordinary text so that each finding shows by itself.
TEST_P(BlockScrambleWay, EveryWayMatchesTheLoopOverEachByte) {
  const ScrambleWay way = GetParam();
  for (std::size_t length : {std::size_t{1}, std::size_t{31}, std::size_t{64}, std::size_t{200}}) {
    for (std::size_t at = 0; at < length; ++at) {
      for (int value = 0; value < 256; ++value) {
        std::vector<unsigned char> bytes(length, 'a');
        for (std::size_t i = 0; i < length; i += 7) bytes[i] = i % 2 ? '\r' : '\n';
        bytes[at] = static_cast<unsigned char>(value);
        const Scrambled fast = ScrambleWith(way, bytes);
        const Scrambled plain = ScrambleWith(ScrambleWay::EachByte, bytes);
        const std::string where = "way " + std::to_string(static_cast<int>(way)) + ", byte " +
                                  std::to_string(value) + " at " + std::to_string(at) + " of " +
                                  std::to_string(length);
        ASSERT_EQ(fast.bytes, plain.bytes) << where;
        ASSERT_EQ(fast.found.uncarryable, plain.found.uncarryable) << where;
        ASSERT_EQ(fast.found.endMark, plain.found.endMark) << where;
      }
    }
  }
}

// Moving the bytes on in the same pass puts exactly what the scramble in
// place gives a shift further on, for shifts within a register and past it,
// sizes with and without a tail, and a special byte near either end, where
// a way that stored before it loaded would lose it.
TEST_P(BlockScrambleWay, MovingOnPutsTheScrambledBytesAShiftFurther) {
  const ScrambleWay way = GetParam();
  for (std::size_t shift : {0, 1, 13, 26, 63, 64, 65, 1039}) {
    for (std::size_t size : {0, 1, 31, 32, 33, 63, 64, 65, 200, 1000}) {
      std::vector<unsigned char> text(size);
      for (std::size_t i = 0; i < size; ++i) text[i] = static_cast<unsigned char>(32 + i % 90);
      if (size > 2) {
        text[1] = 0x1A;
        text[size - 2] = 0xFF;
      }
      std::vector<unsigned char> expected = text;
      const BlockFindings wanted = ScrambleBlockBy(ScrambleWay::EachByte, expected.data(), size);

      std::vector<unsigned char> buffer(size + shift, '?');
      std::copy(text.begin(), text.end(), buffer.begin());
      const BlockFindings found = ScrambleBlockBy(way, buffer.data(), size, shift);
      const std::string where = "way " + std::to_string(static_cast<int>(way)) + ", shift " +
                                std::to_string(shift) + ", size " + std::to_string(size);
      ASSERT_TRUE(std::equal(expected.begin(), expected.end(), buffer.begin() + shift)) << where;
      ASSERT_EQ(found.uncarryable, wanted.uncarryable) << where;
      ASSERT_EQ(found.endMark, wanted.endMark) << where;
    }
  }
}

// What the loop over each byte finds: the three bytes whose scrambled
// values read back as CR, LF or the end mark, and the end mark itself.
TEST_P(BlockScrambleWay, FindsTheBytesAWriterStopsAt) {
  const ScrambleWay way = GetParam();
  const struct {
    int value;
    bool uncarryable;
    bool endMark;
  } cases[] = {{0x02, true, false},  {0x0F, true, false},  {0xFF, true, false},
               {0x1A, false, true},  {0x0A, false, false}, {0x0D, false, false},
               {0x12, false, false}, {0x1F, false, false}, {0xF2, false, false},
               {0xFA, false, false}, {0x1D, false, false}, {0x00, false, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    std::vector<unsigned char> bytes(100, 'x');
    bytes[70] = static_cast<unsigned char>(c.value);
    const Scrambled got = ScrambleWith(way, bytes);
    EXPECT_EQ(got.found.uncarryable, c.uncarryable);
    EXPECT_EQ(got.found.endMark, c.endMark);
    const bool lineBreak = c.value == 0x0A || c.value == 0x0D;
    EXPECT_EQ(got.bytes[70], static_cast<unsigned char>(c.value + (lineBreak ? 0 : 11)));
    EXPECT_EQ(got.bytes[0], static_cast<unsigned char>('x' + 11));
  }
}

}  // namespace
