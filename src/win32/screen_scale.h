#pragma once

// How the Windows program learns the scale of the screen its window is on:
// the window's dots per inch (96 at 100 %), the design's pixels scaled to
// them, and the declaration at start-up that the program draws itself at
// each monitor's scale, so that Windows does not stretch it as a picture.
// The calls are looked up when the program runs, since older Windows lack
// them; each falls back to the older call, and at last to 96.

#include <windows.h>

// Declares per-monitor awareness (version 2, else version 1, else the
// system's scale), unless the program's manifest already has.
void DeclareDpiAwareness();

// The dots per inch of the monitor `window` is on, as the window sees them.
UINT DpiOf(HWND window);

// `value` design pixels at `dpi`, rounded to the nearest pixel.
inline int Scaled(int value, UINT dpi) { return MulDiv(value, static_cast<int>(dpi), 96); }

// The outer size of a window of `style` whose client area is
// `clientWidth` x `clientHeight` at `dpi`.
SIZE OuterSize(int clientWidth, int clientHeight, DWORD style, UINT dpi);
