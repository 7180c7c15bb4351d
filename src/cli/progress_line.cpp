/*
 * Formats byte counts in decimal units and keeps one progress line on standard error. The line is
 * redrawn in place after finished files, at most every 100 ms. Clear blanks it and resets the
 * drawn width, so the next FileDone draws at once.
 */
#include "cli/progress_line.h"

#include <cstdio>

#include "platform/console.h"

std::string ByteText(std::uint64_t bytes) {
  if (bytes < 1000) return std::to_string(bytes) + " B";
  const char* const units[] = {"kB", "MB", "GB", "TB"};
  // Divides by 1000, not 1024: 1234567 bytes gives 1234.567 kB, then 1.234567 MB, printed "1.2
  // MB". Past TB the value simply grows.
  double value = static_cast<double>(bytes) / 1000.0;
  std::size_t unit = 0;
  while (value >= 1000.0 && unit + 1 < std::size(units)) {
    value /= 1000.0;
    ++unit;
  }
  char text[32];
  std::snprintf(text, sizeof text, "%.1f %s", value, units[unit]);
  return text;
}

ProgressLine::ProgressLine(bool shown, std::size_t total)
    : shown_(shown), total_(total), start_(std::chrono::steady_clock::now()) {}

void ProgressLine::FileDone(std::uint64_t bytes) {
  ++done_;
  bytes_ += bytes;
  if (!shown_) return;
  // Drawing every one of ten thousand small files would cost more than
  // writing them.
  const auto now = std::chrono::steady_clock::now();
  // The first draw (width 0, also right after Clear) and the draw for the last file are never
  // skipped; only the draws in between are throttled.
  if (done_ < total_ && drawnWidth_ > 0 && now - lastDrawn_ < std::chrono::milliseconds(100))
    return;
  lastDrawn_ = now;
  Draw();
}

void ProgressLine::Draw() {
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
  std::string line =
      std::to_string(done_) + "/" + std::to_string(total_) + " files, " + ByteText(bytes_);
  if (seconds > 0.0) {
    line +=
        ", " + ByteText(static_cast<std::uint64_t>(static_cast<double>(bytes_) / seconds)) + "/s";
  }
  // Spaces cover what a longer line before left, on any terminal.
  const std::size_t width = line.size();
  if (width < drawnWidth_) line.append(drawnWidth_ - width, ' ');
  drawnWidth_ = width;
  Console::WriteErr("\r" + line);
}

void ProgressLine::Clear() {
  if (!shown_ || drawnWidth_ == 0) return;
  Console::WriteErr("\r" + std::string(drawnWidth_, ' ') + "\r");
  drawnWidth_ = 0;
}
