#include "cipher/block_copy.h"

#include <array>
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>

namespace {

// Below this size a copy in turns measured as fast as a pipelined one or
// faster.
constexpr std::uint64_t PipelinedFrom = 8 * BlockSize;

// Enough for the reader thread to fill one block while the writer writes
// another, with one to spare for the side that is ahead.
constexpr std::size_t BufferCount = 3;

constexpr std::uintptr_t PageSize = 4096;

// The blocks of one copy, in one allocation. They start on a page boundary,
// where the system's copies into and out of them run by whole cache lines
// (a tenth faster here). The allocation is an ordinary one, so that the C
// library hands the next file's copy the same memory again: fresh pages
// cost a fault each, which on a file of a megabyte cost more than the copy.
class Blocks {
 public:
  explicit Blocks(std::size_t count)
      : storage_(std::make_unique_for_overwrite<char[]>(count * BlockSize + PageSize)) {}

  char* operator[](std::size_t index) const {
    const auto start = reinterpret_cast<std::uintptr_t>(storage_.get());
    const std::uintptr_t aligned = (start + PageSize - 1) / PageSize * PageSize;
    return reinterpret_cast<char*>(aligned) + index * BlockSize;
  }

 private:
  std::unique_ptr<char[]> storage_;
};

CopyEnd CopyInTurns(char* block, const FillBlock& fill, const WriteBlock& write) {
  for (;;) {
    const std::optional<std::size_t> filled = fill(block);
    if (!filled) return CopyEnd::FillStopped;
    if (*filled == 0) return CopyEnd::Complete;
    if (!write(block, *filled)) return CopyEnd::WriteFailed;
  }
}

// The buffers between the reader thread, which fills them in turn, and the
// writing thread, which takes them in the same order. Each one is free, or
// holds a filled block, or tells that filling has ended there.
class BlockRing {
 public:
  explicit BlockRing(const FillBlock& fill) : fill_(fill), blocks_(BufferCount) {}

  char* Block(std::size_t index) const { return blocks_[index]; }

  // The reader thread's work: fills the buffers in turn as they come free,
  // until filling ends or the writer gives up.
  void FillAll() {
    for (std::size_t index = 0;; index = (index + 1) % BufferCount) {
      {
        std::unique_lock lock(mutex_);
        freed_.wait(lock, [&] { return slots_[index].state == State::Free || abandoned_; });
        if (abandoned_) return;
      }
      std::optional<std::size_t> filled;
      try {
        filled = fill_(Block(index));
      } catch (...) {
        failure_ = std::current_exception();
      }
      const State state = !filled ? State::Stopped : *filled == 0 ? State::Ended : State::Filled;
      {
        const std::lock_guard lock(mutex_);
        slots_[index] = Slot{state, filled.value_or(0)};
      }
      filledOne_.notify_one();
      if (state != State::Filled) return;
    }
  }

  // The writing thread's work: writes the filled blocks in order until
  // filling has ended there or a write fails.
  CopyEnd WriteAll(const WriteBlock& write) {
    for (std::size_t index = 0;; index = (index + 1) % BufferCount) {
      Slot slot;
      {
        std::unique_lock lock(mutex_);
        filledOne_.wait(lock, [&] { return slots_[index].state != State::Free; });
        slot = slots_[index];
      }
      if (slot.state == State::Ended) return CopyEnd::Complete;
      if (slot.state == State::Stopped) return CopyEnd::FillStopped;
      if (!write(Block(index), slot.size)) return CopyEnd::WriteFailed;
      {
        const std::lock_guard lock(mutex_);
        slots_[index].state = State::Free;
      }
      freed_.notify_one();
    }
  }

  // Tells the reader thread to fill nothing more; it ends once the block it
  // may be filling is done.
  void Abandon() {
    {
      const std::lock_guard lock(mutex_);
      abandoned_ = true;
    }
    freed_.notify_one();
  }

  // Read only once the reader thread has ended.
  std::exception_ptr Failure() const { return failure_; }

 private:
  enum class State { Free, Filled, Ended, Stopped };
  struct Slot {
    State state = State::Free;
    std::size_t size = 0;
  };

  const FillBlock& fill_;
  Blocks blocks_;
  std::mutex mutex_;
  std::condition_variable freed_;
  std::condition_variable filledOne_;
  std::array<Slot, BufferCount> slots_{};
  bool abandoned_ = false;
  std::exception_ptr failure_;
};

// Ends the reader thread on every way out of the copy, an exception from a
// write included: the thread must never outlive what it fills.
class ReaderThread {
 public:
  ReaderThread(BlockRing& ring, std::thread thread) : ring_(ring), thread_(std::move(thread)) {}
  ReaderThread(const ReaderThread&) = delete;
  ReaderThread& operator=(const ReaderThread&) = delete;
  ~ReaderThread() {
    ring_.Abandon();
    thread_.join();
  }

 private:
  BlockRing& ring_;
  std::thread thread_;
};

CopyEnd CopyPipelined(const FillBlock& fill, const WriteBlock& write) {
  BlockRing ring(fill);
  std::thread thread;
  try {
    thread = std::thread([&ring] { ring.FillAll(); });
  } catch (const std::system_error&) {
    // The system has no thread to spare: the copy goes on without one.
    return CopyInTurns(ring.Block(0), fill, write);
  }
  const CopyEnd end = [&] {
    const ReaderThread reader(ring, std::move(thread));
    return ring.WriteAll(write);
  }();
  if (ring.Failure()) std::rethrow_exception(ring.Failure());
  return end;
}

}  // namespace

CopyThreads CopyThreadsFor(std::uint64_t size) {
  return size >= PipelinedFrom ? CopyThreads::Pipelined : CopyThreads::InTurns;
}

CopyEnd CopyBlocks(const FillBlock& fill, const WriteBlock& write, CopyThreads threads) {
  if (threads == CopyThreads::Pipelined) return CopyPipelined(fill, write);
  const Blocks block(1);
  return CopyInTurns(block[0], fill, write);
}
