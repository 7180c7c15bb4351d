#pragma once

// Where the main window goes when it is created, whatever its design
// position: centred across the screen, a fixed distance below its top. Both
// windows place themselves by it.

// The left edge that centres a window of `windowOuterWidth` on a screen of
// `screenWidth`, rounded toward zero: negative on a screen narrower than the
// window. Integer division in C++ rounds toward zero, as the placement asks.
constexpr int WindowLeft(int screenWidth, int windowOuterWidth) {
  return (screenWidth - windowOuterWidth) / 2;
}

// The distance of the window's top edge from the top of the screen.
inline constexpr int WindowTop = 50;
