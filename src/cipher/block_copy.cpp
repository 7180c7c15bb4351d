#include "cipher/block_copy.h"

#include <array>
#include <condition_variable>
#include <exception>
#include <memory>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>

namespace {

// Enough for the reader thread to fill one block while the writer writes
// another, with one to spare for the side that is ahead.
constexpr std::size_t BufferCount = 3;

// Blocks start on a page boundary, where the system's copies into and out
// of them run fastest.
constexpr std::align_val_t PageAlignment{4096};

struct PageDelete {
  void operator()(char* blocks) const { ::operator delete[](blocks, PageAlignment); }
};
using Blocks = std::unique_ptr<char[], PageDelete>;

Blocks NewBlocks(std::size_t count) {
  return Blocks(static_cast<char*>(::operator new[](count* BlockSize, PageAlignment)));
}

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
  explicit BlockRing(const FillBlock& fill) : fill_(fill), blocks_(NewBlocks(BufferCount)) {}

  char* Block(std::size_t index) const { return blocks_.get() + index * BlockSize; }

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

CopyEnd CopyBlocks(const FillBlock& fill, const WriteBlock& write, CopyThreads threads) {
  if (threads == CopyThreads::Pipelined) return CopyPipelined(fill, write);
  return CopyInTurns(NewBlocks(1).get(), fill, write);
}
