/*
 * Registers a container window class whose windows draw a raised inner edge around their client
 * area, and subclasses system group boxes so that both kinds forward their children's
 * notifications and colour requests to their own parent. Forwarding uses SendMessageW, so whatever
 * the parent answers, such as a brush for a colour request, becomes the container's answer. A
 * group box must be passed to PassNotificationsUp after it is created, and the subclass removes
 * itself when the group box is destroyed.
 */
#include "win32/panels.h"

#include <commctrl.h>

#include "win32/window_class.h"

namespace {

constexpr wchar_t ClassName[] = L"TxtcipPanel";
// SetWindowSubclass and RemoveWindowSubclass must be given the same procedure and id, or the
// removal at WM_NCDESTROY finds nothing to remove.
constexpr UINT_PTR SubclassId = 1;

bool IsChildMessage(UINT message) {
  switch (message) {
    case WM_COMMAND:
    case WM_NOTIFY:
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX:
      return true;
    default:
      return false;
  }
}

void PaintPanel(HWND panel) {
  PAINTSTRUCT paint;
  const HDC dc = BeginPaint(panel, &paint);
  RECT area;
  GetClientRect(panel, &area);
  DrawEdge(dc, &area, BDR_RAISEDINNER, BF_RECT);
  EndPaint(panel, &paint);
}

LRESULT CALLBACK PanelProc(HWND panel, UINT message, WPARAM wParam, LPARAM lParam) {
  // The parent's result is returned unchanged, so a brush it gives for a label inside the panel
  // reaches that label.
  if (IsChildMessage(message)) return SendMessageW(GetParent(panel), message, wParam, lParam);
  if (message == WM_PAINT) {
    PaintPanel(panel);
    return 0;
  }
  return DefWindowProcW(panel, message, wParam, lParam);
}

LRESULT CALLBACK GroupBoxProc(HWND group, UINT message, WPARAM wParam, LPARAM lParam,
                              UINT_PTR /*id*/, DWORD_PTR /*data*/) {
  // A message whose lParam is the group box itself goes to the box's own handling, not up;
  // WM_NOTIFY's lParam is a structure pointer and never equals the handle.
  if (IsChildMessage(message) && reinterpret_cast<HWND>(lParam) != group)
    return SendMessageW(GetParent(group), message, wParam, lParam);
  // The system's group box draws its frame and title only; its inside is
  // the window's face, which the window does not draw under a child.
  if (message == WM_ERASEBKGND) {
    RECT area;
    GetClientRect(group, &area);
    FillRect(reinterpret_cast<HDC>(wParam), &area, GetSysColorBrush(COLOR_BTNFACE));
    // Returning nonzero tells the system the background is already erased.
    return 1;
  }
  // WM_NCDESTROY is the last message a window gets, so the subclass is removed there and the
  // message still goes on to DefSubclassProc.
  if (message == WM_NCDESTROY) RemoveWindowSubclass(group, GroupBoxProc, SubclassId);
  return DefSubclassProc(group, message, wParam, lParam);
}

}  // namespace

void RegisterPanelClass(HINSTANCE instance) { RegisterWindowClass(instance, ClassName, PanelProc); }

HWND CreatePanel(HWND parent, int id, const RECT& bounds) {
  // WS_CLIPCHILDREN keeps the panel's edge drawing from painting over its children; the id travels
  // in the menu parameter, as child windows take it.
  return CreateWindowExW(0, ClassName, L"", WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN, bounds.left,
                         bounds.top, bounds.right - bounds.left, bounds.bottom - bounds.top, parent,
                         reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)),
                         reinterpret_cast<HINSTANCE>(GetWindowLongPtrW(parent, GWLP_HINSTANCE)),
                         nullptr);
}

void PassNotificationsUp(HWND groupBox) {
  SetWindowSubclass(groupBox, GroupBoxProc, SubclassId, 0);
}
