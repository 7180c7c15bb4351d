#pragma once

// The two kinds of control that plain Win32 has no class for: the panels of
// the tool bar, with their raised bevel, and the speed buttons, which never
// take the focus, draw their caption in a colour of their own and may show a
// picture of two halves (the normal look on the left, the disabled look on
// the right). Both pass their children's notifications on to the top-level
// window, as a group box does once ForwardChildNotifications is called on it.

#include <windows.h>

#include <string>

// Registers both classes once for the process; true when they are there.
bool RegisterWindowClasses();

HWND CreatePanel(HWND parent, int id, RECT geometry);
// A click (press and release over the button) reaches the top-level window
// as WM_COMMAND with BN_CLICKED and `id`. A disabled button raises none.
// Screen readers know it as a push button named `spokenName`. Its picture
// is drawn for the button's scale (SpeedButtonSetDpi), from `largePicture`
// (twice the size) where the screen is denser than 96 dots per inch.
HWND CreateSpeedButton(HWND parent, int id, RECT geometry, const wchar_t* caption,
                       COLORREF captionColour, std::wstring spokenName, HBITMAP picture = nullptr,
                       HBITMAP largePicture = nullptr);
// Sends WM_CTLCOLORSTATIC and WM_COMMAND from the children of `window` (a
// group box, whose own procedure would swallow them) on to the top-level
// window.
void ForwardChildNotifications(HWND window);

// Whether a speed button shows the normal half of its picture; for tests,
// which read the look back through the button.
inline constexpr UINT SpeedButtonGetPicture = WM_APP + 40;
// Tells a speed button the dots per inch (wParam) it is drawn at.
inline constexpr UINT SpeedButtonSetDpi = WM_APP + 41;
