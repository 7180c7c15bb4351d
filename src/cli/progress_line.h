#pragma once

// The one line on a terminal that tells how far a run has come: files done
// of all, bytes, and speed. It is rewritten in place, at most a few times a
// second, and cleared before any other text goes to the terminal.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>

class ProgressLine {
 public:
  // Shows nothing at all unless `shown`.
  ProgressLine(bool shown, std::size_t total);

  void FileDone(std::uint64_t bytes);
  // Removes the line, so that a message can take its place.
  void Clear();

 private:
  void Draw();

  bool shown_;
  std::size_t total_;
  std::size_t done_ = 0;
  std::uint64_t bytes_ = 0;
  std::size_t drawnWidth_ = 0;
  std::chrono::steady_clock::time_point start_;
  std::chrono::steady_clock::time_point lastDrawn_;
};

// "12.3 MB" for a byte count, "1234 B" below a kilobyte.
std::string ByteText(std::uint64_t bytes);
