#include "run/block_copy.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>

namespace {

// Every test runs through both ways of copying, which must not differ in
// anything but who runs the filling.
class BlockCopyTest : public ::testing::TestWithParam<CopyThreads> {
 protected:
  const CopyThreads threads = GetParam();
};

INSTANTIATE_TEST_SUITE_P(Threads, BlockCopyTest,
                         ::testing::Values(CopyThreads::Pipelined, CopyThreads::InTurns),
                         [](const auto& param) {
                           return param.param == CopyThreads::Pipelined ? "Pipelined" : "InTurns";
                         });

// Block `index` of a stream: its own size, each byte telling the block.
std::string BlockBytes(int index) {
  return std::string(static_cast<std::size_t>(index * 1000 % BlockSize + 1),
                     static_cast<char>('a' + index % 26));
}

// A filling side that hands out `blocks` blocks and then either ends or
// stops, and counts how often it was called.
struct Filler {
  int blocks;
  bool stops = false;
  int calls = 0;

  std::optional<std::size_t> operator()(char* block) {
    const int index = calls++;
    if (index == blocks) return stops ? std::nullopt : std::optional<std::size_t>(0);
    const std::string bytes = BlockBytes(index);
    std::memcpy(block, bytes.data(), bytes.size());
    return bytes.size();
  }
};

// A writing side that keeps what it is given, and fails its write number
// `failsAt` when that is set.
struct Collector {
  int failsAt = 0;
  int writes = 0;
  std::string written{};

  bool operator()(const char* data, std::size_t size) {
    if (++writes == failsAt) return false;
    written.append(data, size);
    return true;
  }
};

// The first `blocks` blocks of a stream.
std::string Stream(int blocks) {
  std::string stream;
  for (int index = 0; index < blocks; ++index) stream += BlockBytes(index);
  return stream;
}

// The sizes vary from block to block, so that a block handed on before it
// was filled, twice or out of turn shows. What was filled before the
// filling side stopped is written first, as it would be in turns, so that a
// write failing there still tells.
TEST_P(BlockCopyTest, WritesTheBlocksInOrderUpToTheFirstFault) {
  const struct {
    const char* name;
    int blocks;
    bool stops;
    int failsAt;
    CopyEnd end;
    int written;
  } cases[] = {
      {"no block", 0, false, 0, CopyEnd::Complete, 0},
      {"one block", 1, false, 0, CopyEnd::Complete, 1},
      {"as many blocks as buffers", 3, false, 0, CopyEnd::Complete, 3},
      {"many blocks", 50, false, 0, CopyEnd::Complete, 50},
      {"filling stops", 5, true, 0, CopyEnd::FillStopped, 5},
      {"filling stops at once", 0, true, 0, CopyEnd::FillStopped, 0},
      {"last write before the stop fails", 5, true, 5, CopyEnd::WriteFailed, 4},
      {"write fails", 50, false, 7, CopyEnd::WriteFailed, 6},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Filler filler{c.blocks, c.stops};
    Collector collector{c.failsAt};
    EXPECT_EQ(CopyBlocks(std::ref(filler), std::ref(collector), threads), c.end);
    EXPECT_TRUE(collector.written == Stream(c.written));
  }
}

// A failed write ends the copy with the filling side a few buffers ahead
// at most: a source that never ends is not read on.
TEST_P(BlockCopyTest, FailedWriteStopsTheFilling) {
  Filler endless{1 << 30};
  Collector collector{3};
  EXPECT_EQ(CopyBlocks(std::ref(endless), std::ref(collector), threads), CopyEnd::WriteFailed);
  EXPECT_EQ(collector.writes, 3);
  // The three blocks handed to the writing side, and one more in each of
  // the two other buffers.
  EXPECT_LE(endless.calls, 5);
}

TEST_P(BlockCopyTest, ExceptionsComeOutOfTheCopy) {
  Filler filler{10};
  auto failingFill = [&](char* block) -> std::optional<std::size_t> {
    if (filler.calls == 4) throw std::runtime_error("fill");
    return filler(block);
  };
  EXPECT_THROW(CopyBlocks(
                   failingFill, [](const char*, std::size_t) { return true; }, threads),
               std::runtime_error);

  Filler endless{1 << 30};
  int writes = 0;
  EXPECT_THROW(CopyBlocks(
                   std::ref(endless),
                   [&](const char*, std::size_t) -> bool {
                     if (++writes == 2) throw std::runtime_error("write");
                     return true;
                   },
                   threads),
               std::runtime_error);
}

}  // namespace
