#pragma once

// The window's containers: raised panels of the program's own class, and the
// system's group boxes. Both pass their children's notifications and colour
// questions (WM_COMMAND, WM_CTLCOLORSTATIC and their kind) up to the window
// that holds them, since a label inside a group still takes its colours from
// the window.

#include <windows.h>

void RegisterPanelClass(HINSTANCE instance);
HWND CreatePanel(HWND parent, int id, const RECT& bounds);
// Makes a group box (a BS_GROUPBOX button) pass its children's messages up.
void PassNotificationsUp(HWND groupBox);
