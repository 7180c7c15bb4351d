#include "run/block_copy.h"

#include <array>
#include <atomic>
#include <chrono>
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

// What a buffer holds, as the two threads hand it to each other.
enum class State {
  Free,       // the reader thread may fill it
  Filled,     // it holds a block to write
  Ended,      // filling ended here: there is nothing more to write
  Stopped,    // the filling side stopped the copy here
  Abandoned,  // the writer gave up: nothing more is to be filled
};

// How long a thread watches a buffer before it sleeps until woken. A block
// is written in some tens of microseconds, and falling asleep and being
// woken measured more than that here, and a fifth of a copy's time.
constexpr auto WatchTime = std::chrono::microseconds(50);

void Relax() {
#if defined(__x86_64__) || defined(__i386__)
  __builtin_ia32_pause();
#else
  std::this_thread::yield();
#endif
}

// Where a thread sleeps once it has watched a buffer long enough: a mutex
// and a condition variable rather than the atomic's own wait, whose
// implementation in GCC 12's library can miss a wake-up where the system has
// no futex (Windows), and then both threads sleep for ever.
class Sleeper {
 public:
  // Waits until a buffer's state is one that `ready` accepts, and returns it:
  // first by watching it, then asleep.
  template <typename Ready>
  State Await(const std::atomic<State>& state, Ready ready) {
    using Clock = std::chrono::steady_clock;
    const Clock::time_point until = Clock::now() + WatchTime;
    for (unsigned round = 1;; ++round) {
      const State now = state.load(std::memory_order_acquire);
      if (ready(now)) return now;
      // The clock is read only now and then: reading it costs more than a look.
      if (round % 64 == 0 && Clock::now() >= until) break;
      Relax();
    }
    std::unique_lock<std::mutex> lock(mutex_);
    State now = state.load(std::memory_order_acquire);
    while (!ready(now)) {
      changed_.wait(lock);
      now = state.load(std::memory_order_acquire);
    }
    return now;
  }

  // Gives a buffer to the other thread. The state changes under the mutex,
  // so that a thread about to sleep either sees the new state or is asleep
  // already when it is woken.
  void Hand(std::atomic<State>& state, State to) {
    {
      const std::lock_guard<std::mutex> lock(mutex_);
      state.store(to, std::memory_order_release);
    }
    changed_.notify_all();
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
};

// The buffers between the reader thread, which fills them in turn, and the
// writing thread, which takes them in the same order. A buffer's state is
// the only thing the two share while the copy runs: a buffer and its size
// belong to the thread the state gives them to.
class BlockRing {
 public:
  explicit BlockRing(const FillBlock& fill) : fill_(fill), blocks_(BufferCount) {}

  char* Block(std::size_t index) const { return blocks_[index]; }

  // The reader thread's work: fills the buffers in turn as they come free,
  // until filling ends or the writer gives up.
  void FillAll() {
    for (std::size_t index = 0;; index = (index + 1) % BufferCount) {
      Slot& slot = slots_[index];
      const State free = sleeper_.Await(
          slot.state, [](State now) { return now == State::Free || now == State::Abandoned; });
      if (free == State::Abandoned) return;
      std::optional<std::size_t> filled;
      try {
        filled = fill_(Block(index));
      } catch (...) {
        failure_ = std::current_exception();
      }
      slot.size = filled.value_or(0);
      const State state = !filled ? State::Stopped : *filled == 0 ? State::Ended : State::Filled;
      sleeper_.Hand(slot.state, state);
      if (state != State::Filled) return;
    }
  }

  // The writing thread's work: writes the filled blocks in order until
  // filling has ended there or a write fails.
  CopyEnd WriteAll(const WriteBlock& write) {
    for (std::size_t index = 0;; index = (index + 1) % BufferCount) {
      Slot& slot = slots_[index];
      const State state = sleeper_.Await(slot.state, [](State now) { return now != State::Free; });
      if (state == State::Ended) return CopyEnd::Complete;
      if (state == State::Stopped) return CopyEnd::FillStopped;
      if (!write(Block(index), slot.size)) return CopyEnd::WriteFailed;
      sleeper_.Hand(slot.state, State::Free);
    }
  }

  // Tells the reader thread to fill nothing more; it ends once the block it
  // may be filling is done. Every buffer says so, since the reader thread
  // may be waiting for any of them.
  void Abandon() {
    for (Slot& slot : slots_) sleeper_.Hand(slot.state, State::Abandoned);
  }

  // Read only once the reader thread has ended.
  std::exception_ptr Failure() const { return failure_; }

 private:
  struct Slot {
    std::atomic<State> state = State::Free;
    std::size_t size = 0;
  };

  const FillBlock& fill_;
  Blocks blocks_;
  std::array<Slot, BufferCount> slots_;
  Sleeper sleeper_;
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
  if (size < PipelinedFrom) return CopyThreads::InTurns;
  // With one processor the two threads could only take turns. The count is
  // asked once: the system reads it from a file each time.
  static const bool twoProcessors = std::thread::hardware_concurrency() >= 2;
  return twoProcessors ? CopyThreads::Pipelined : CopyThreads::InTurns;
}

CopyEnd CopyBlocks(const FillBlock& fill, const WriteBlock& write, CopyThreads threads) {
  if (threads == CopyThreads::Pipelined) return CopyPipelined(fill, write);
  const Blocks block(1);
  return CopyInTurns(block[0], fill, write);
}
