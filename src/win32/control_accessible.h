#pragma once

// What a screen reader learns of a control that Active Accessibility cannot
// describe well by itself: a speed button (a window class of our own, which
// the system would report as a bare client area), the password field (named
// "Password", its text never handed out), the folder field and the file
// list (named by their captions, each row read as its file name and mark).
// The object answers for the control's name, role and state, and for the
// list's rows and selection; everything else (place, navigation) is the
// system's standard object for the control.
//
// The list is one of many choices whose selection is its marks: a marked
// row is a selected one, and the current row is the focused one, as in the
// Qt window.

#include <windows.h>

#include <functional>
#include <string>

struct AccessibleFacts {
  // The control's name, asked for each time, since a caption may change.
  std::function<std::wstring()> name;
  LONG role = 0;
  // What a reader tells after the name when asked (the password's rules,
  // the list's keys); none when empty.
  std::function<std::wstring()> description;
  // A password field: its value is never told, and its state says so.
  bool protectedText = false;
  // A field the user reads but does not edit.
  bool readOnly = false;
  // The rows of a list: how many, what each reads as (0-based), whether it
  // is the current row and whether it is marked. Left empty for a control
  // without rows.
  std::function<int()> rowCount;
  std::function<std::wstring(int)> rowReading;
  std::function<bool(int)> rowCurrent;
  std::function<bool(int)> rowMarked;
};

// The answer to WM_GETOBJECT for `window`: an object built from `facts`
// for the client area, the system's own answer (0) for anything else.
LRESULT AnswerGetObject(HWND window, WPARAM wParam, LPARAM lParam, const AccessibleFacts& facts);
