#pragma once

// How wide and tall a control's own font draws its text, for the tests of
// the places and sizes of the labels: a label whose text is wider than its
// design grows to that width, and one on the window's ground to its height.

#include <windows.h>

#include <string>

inline SIZE TextSize(HWND control) {
  std::wstring text(static_cast<std::size_t>(GetWindowTextLengthW(control)) + 1, L'\0');
  text.resize(static_cast<std::size_t>(
      GetWindowTextW(control, text.data(), static_cast<int>(text.size()))));
  HDC dc = GetDC(control);
  HGDIOBJ old =
      SelectObject(dc, reinterpret_cast<HGDIOBJ>(SendMessageW(control, WM_GETFONT, 0, 0)));
  SIZE size{};
  GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &size);
  SelectObject(dc, old);
  ReleaseDC(control, dc);
  return size;
}

inline int TextWidth(HWND control) { return TextSize(control).cx; }
inline int TextHeight(HWND control) { return TextSize(control).cy; }
