#pragma once

// Copies a file's bytes in blocks from a filling side, which reads them and
// makes each block what is to be written, to a writing side, and stops at
// the first fault of either. It knows nothing of files or of the format; it
// decides only the order in which the two sides run.

#include <cstddef>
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
  WriteFailed,  // a write failed; nothing was filled after it
};

CopyEnd CopyBlocks(const FillBlock& fill, const WriteBlock& write);
