#pragma once

// Registers one of the program's window classes, once for the module:
// the arrow cursor and the face colour of buttons as background.

#include <windows.h>

inline void RegisterWindowClass(HINSTANCE instance, const wchar_t* name, WNDPROC procedure,
                                HICON icon = nullptr) {
  WNDCLASSW windowClass{};
  if (GetClassInfoW(instance, name, &windowClass)) return;
  windowClass.lpfnWndProc = procedure;
  windowClass.hInstance = instance;
  windowClass.hIcon = icon;
  windowClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  windowClass.hbrBackground = GetSysColorBrush(COLOR_BTNFACE);
  windowClass.lpszClassName = name;
  RegisterClassW(&windowClass);
}
