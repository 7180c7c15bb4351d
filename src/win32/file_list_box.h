#pragma once

// The file list's click notification: one for each left press on a row,
// when its button comes up, for the row then current, a repeat press on the
// current row included; and one for every key that moves the current row.
// The list box's own LBN_SELCHANGE does not line up with that: it does not
// come for a press on the current row.

#include <windows.h>

#include <functional>

// Makes a list box raise `onClick` as above. A press below the rows leaves
// the current row alone and raises nothing.
void MakeFileListBox(HWND list, std::function<void()> onClick);
