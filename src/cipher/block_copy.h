#pragma once

// Copies a file's bytes in blocks from a filling side, which reads them and
// makes each block what is to be written, to a writing side, and stops at
// the first fault of either. It knows nothing of files or of the format; it
// decides only who runs which side, and when.
//
// The copy is over when CopyBlocks returns: a thread it starts is joined
// inside it, and nothing outside it ever sees one.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

// Files move in blocks of this size: a few system calls a megabyte, and a
// few buffers whatever the size of a file.
inline constexpr std::size_t BlockSize = 256 * 1024;

// How many blocks a pipelined copy hands between its two sides at most. A
// filling side that reads into a block of its own asks for one fewer, so
// that a copy never holds more than this many blocks.
inline constexpr std::size_t CopyBuffers = 3;

// Blocks of BlockSize bytes in one allocation, each starting on a page
// boundary, where the system's copies into and out of them run by whole
// cache lines. The allocation is an ordinary one, so that the C library
// hands the next file's copy the same memory again: fresh pages cost a fault
// each, which on a file of a megabyte cost more than the copy.
class AlignedBlocks {
 public:
  explicit AlignedBlocks(std::size_t count);
  char* operator[](std::size_t index) const;

 private:
  std::unique_ptr<char[]> storage_;
};

// Fills the block it is given, BlockSize bytes, and returns how many bytes
// from its start are to be written: 0 once nothing more is, nullopt when the
// filling side stops the copy (it keeps its reason itself).
using FillBlock = std::function<std::optional<std::size_t>(char* block)>;
// Writes bytes out; false when they could not all be written.
using WriteBlock = std::function<bool(const char* data, std::size_t size)>;

enum class CopyEnd {
  Complete,     // every block was filled and written
  FillStopped,  // the filling side stopped the copy
  WriteFailed,  // a write failed
};

enum class CopyThreads {
  // A reader thread of the copy's own fills the next blocks, three buffers
  // ahead at most, while the calling thread writes the last one: reading
  // and writing then share the machine's cores instead of taking turns.
  // Where no thread can be started, the copy runs in turns.
  Pipelined,
  // The calling thread fills a block and writes it, by turns.
  InTurns,
};

// The way to copy a file of `size` bytes: a thread costs more to start and
// to wake than it gains on a file of a few blocks.
CopyThreads CopyThreadsFor(std::uint64_t size);

// Either way the blocks are written in the order they were filled, and the
// copy ends with the result it would have in turns: the blocks filled
// before a stop of the filling side are still written, and a write that
// fails ends the copy at once, the reader thread finishing the block it may
// be filling and starting no other. An exception from either side comes out
// here, after the thread has ended.
// A pipelined copy hands `buffers` blocks between its sides, 2 at least.
CopyEnd CopyBlocks(const FillBlock& fill, const WriteBlock& write, CopyThreads threads,
                   std::size_t buffers = CopyBuffers);
