#pragma once

// Where the main window goes when it is created, whatever its design
// position: centred across the screen's work area, a fixed distance below
// its top, and drawn smaller than its design where it would not fit there
// whole. Both windows place and fit themselves by it.

#include <algorithm>

// The left edge that centres a window of `windowOuterWidth` on a screen of
// `screenWidth`, rounded toward zero: negative on a screen narrower than the
// window. Integer division in C++ rounds toward zero, as the placement asks.
constexpr int WindowLeft(int screenWidth, int windowOuterWidth) {
  return (screenWidth - windowOuterWidth) / 2;
}

// The distance of the window's top edge from the top of the screen.
inline constexpr int WindowTop = 50;

// A window and the work area it is to fit, in the screen's pixels: the
// area's size, the distance of the window's top below the area's top, the
// client area at the window's full scale, and what its frame adds around
// that, which does not shrink with it.
struct WindowFit {
  int areaWidth;
  int areaHeight;
  int top;
  int clientWidth;
  int clientHeight;
  int frameWidth;
  int frameHeight;
};

// The smallest factor the window is ever drawn at: below it its texts
// could not be read at all, and a window cut off at the screen's edge is
// the better of the two.
inline constexpr double SmallestFit = 0.5;

// The factor, at most 1, by which the window's client area shrinks so that
// the whole window, placed as above, stays inside the work area: a window
// at 200 % on a small screen would otherwise hang below its bottom edge.
constexpr double FitScale(const WindowFit& fit) {
  if (fit.clientWidth <= 0 || fit.clientHeight <= 0) return 1;
  const double across = double(fit.areaWidth - fit.frameWidth) / fit.clientWidth;
  const double down = double(fit.areaHeight - fit.top - fit.frameHeight) / fit.clientHeight;
  return std::clamp(std::min(across, down), SmallestFit, 1.0);
}

// A design length at `scale`, rounded down, for the lengths that must still
// add up inside a scaled container (the font in its row, twenty rows in the
// list).
constexpr int ScaledDown(int length, double scale) {
  return std::max(1, static_cast<int>(length * scale));
}
