/*
 * Finds a control by identifier through EnumChildWindows, stopping at the first match. Controls
 * are driven by sending mouse and character messages straight to them, so each click or keystroke
 * is handled before the call returns, without going through the input queue.
 */
#include "support/window_driver.h"

namespace {

struct Search {
  int id;
  HWND found;
};

BOOL CALLBACK MatchId(HWND window, LPARAM search) {
  auto* wanted = reinterpret_cast<Search*>(search);
  // Returning FALSE stops the enumeration, so the first matching descendant in enumeration order
  // is the one found.
  if (GetDlgCtrlID(window) != wanted->id) return TRUE;
  wanted->found = window;
  return FALSE;
}

LPARAM At(POINT point) { return MAKELPARAM(point.x, point.y); }

}  // namespace

HWND FindControl(HWND window, int id) {
  Search search{id, nullptr};
  EnumChildWindows(window, MatchId, reinterpret_cast<LPARAM>(&search));
  return search.found;
}

void Click(HWND control, POINT at) {
  SendMessageW(control, WM_LBUTTONDOWN, MK_LBUTTON, At(at));
  SendMessageW(control, WM_LBUTTONUP, 0, At(at));
}

void Click(HWND control) {
  RECT area;
  GetClientRect(control, &area);
  Click(control, POINT{area.right / 2, area.bottom / 2});
}

void ClickRow(HWND list, int row) {
  RECT area{};
  SendMessageW(list, LB_GETITEMRECT, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&area));
  Click(list, POINT{(area.left + area.right) / 2, (area.top + area.bottom) / 2});
}

void Type(HWND control, std::wstring_view text) {
  for (wchar_t unit : text) SendMessageW(control, WM_CHAR, unit, 0);
}
