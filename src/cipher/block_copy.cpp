#include "cipher/block_copy.h"

#include <memory>

CopyEnd CopyBlocks(const FillBlock& fill, const WriteBlock& write) {
  const auto block = std::make_unique_for_overwrite<char[]>(BlockSize);
  for (;;) {
    const std::optional<std::size_t> filled = fill(block.get());
    if (!filled) return CopyEnd::FillStopped;
    if (*filled == 0) return CopyEnd::Complete;
    if (!write(block.get(), *filled)) return CopyEnd::WriteFailed;
  }
}
