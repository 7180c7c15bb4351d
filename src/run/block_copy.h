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
#include <optional>

// Files move in blocks of this size: a few system calls a megabyte, and a
// few buffers whatever the size of a file.
inline constexpr std::size_t BlockSize = 256 * 1024;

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
CopyEnd CopyBlocks(const FillBlock& fill, const WriteBlock& write, CopyThreads threads);
