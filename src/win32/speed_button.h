#pragma once

// A speed button: a small push button the program draws itself. It never
// takes the focus, shows a caption in a colour of its own or a picture of
// two images side by side (its normal look on the left, its disabled look on
// the right), and sends WM_COMMAND with BN_CLICKED and its identifier to
// its top-level window when the left button is pressed and released on it.
// A disabled button sends nothing. It does not show its hint itself; the
// window gives the hints that are shown to a tooltip.

#include <windows.h>

#include <optional>
#include <string>

// Registers the window class once for the module that holds this code.
void RegisterSpeedButtonClass(HINSTANCE instance);

struct SpeedButtonLook {
  std::wstring caption;
  std::optional<COLORREF> captionColour;  // the button-text colour when none
  HBITMAP picture = nullptr;              // shown instead of the caption; not owned
  std::wstring hint;
};

HWND CreateSpeedButton(HWND parent, int id, const RECT& bounds, const SpeedButtonLook& look);
// The hint the button carries, shown or not.
std::wstring SpeedButtonHint(HWND button);
