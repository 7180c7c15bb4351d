/*
 * Implements the two window classes declared in window_classes.h. Both are registered together
 * once, and windows are created by class name, so RegisterWindowClasses must succeed before
 * CreatePanel or CreateSpeedButton. PanelProc paints a raised bevel and passes child notifications
 * to the root window; ForwardingProc does the same for an existing window through a subclass. Each
 * speed button owns a heap SpeedButton record, which travels in the creation data, sits in
 * GWLP_USERDATA from WM_NCCREATE and is deleted at WM_NCDESTROY. A press captures the mouse and
 * tracks whether the pointer is inside; a release inside sends BN_CLICKED to the root window.
 */
#include "win32/window_classes.h"

#include <commctrl.h>
#include <oleacc.h>

#include <memory>
#include <utility>

#include "win32/control_accessible.h"

namespace {

constexpr wchar_t PanelClass[] = L"TxtcipPanel";
constexpr wchar_t SpeedButtonClass[] = L"TxtcipSpeedButton";

// GA_ROOT skips every intermediate parent, so a control nested in a panel inside a group box still
// reaches the top-level window.
HWND TopLevel(HWND window) { return GetAncestor(window, GA_ROOT); }

// Messages by which children ask their parent for colours or tell it of an
// event; the top-level window answers them all.
bool IsChildNotification(UINT message) {
  return message == WM_COMMAND || message == WM_CTLCOLORSTATIC || message == WM_NOTIFY;
}

LRESULT CALLBACK PanelProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  // SendMessageW hands back the root window's answer, so a WM_CTLCOLORSTATIC brush reaches the
  // child that asked.
  if (IsChildNotification(message)) return SendMessageW(TopLevel(window), message, wParam, lParam);
  if (message == WM_PAINT) {
    PAINTSTRUCT paint;
    HDC dc = BeginPaint(window, &paint);
    RECT area;
    GetClientRect(window, &area);
    FillRect(dc, &area, GetSysColorBrush(COLOR_BTNFACE));
    DrawEdge(dc, &area, BDR_RAISEDINNER, BF_RECT);
    EndPaint(window, &paint);
    return 0;
  }
  return DefWindowProcW(window, message, wParam, lParam);
}

// The record behind one speed button. The picture holds the normal look in its left half and the
// disabled look in its right half. tracking is true from a press until release or lost capture,
// and pressed is whether the face is drawn sunken now.
struct SpeedButton {
  COLORREF captionColour;
  std::wstring spokenName;
  HBITMAP picture;
  HBITMAP largePicture;
  UINT dpi = 96;
  HFONT font = nullptr;
  bool pressed = false;
  bool tracking = false;
};

SpeedButton* ButtonOf(HWND window) {
  return reinterpret_cast<SpeedButton*>(GetWindowLongPtrW(window, GWLP_USERDATA));
}

bool Inside(HWND window, LPARAM lParam) {
  RECT area;
  GetClientRect(window, &area);
  // The short casts keep coordinates left of or above the button negative while the mouse is
  // captured, instead of reading them as large positive values.
  const POINT point{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
  return PtInRect(&area, point) != FALSE;
}

void PaintSpeedButton(HWND window, const SpeedButton& button) {
  PAINTSTRUCT paint;
  HDC dc = BeginPaint(window, &paint);
  RECT area;
  GetClientRect(window, &area);
  FillRect(dc, &area, GetSysColorBrush(COLOR_BTNFACE));
  DrawEdge(dc, &area, button.pressed ? EDGE_SUNKEN : EDGE_RAISED, BF_RECT);
  const bool enabled = IsWindowEnabled(window) != FALSE;
  // A pressed button's face moves by a pixel, as a pushed key would.
  const int shift = button.pressed ? 1 : 0;
  if (button.picture != nullptr) {
    BITMAP size;
    GetObjectW(button.picture, sizeof size, &size);
    // A 32×16 picture gives half = 16: columns 0–15 are the normal look and 16–31 the disabled
    // one.
    const int half = size.bmWidth / 2;
    // At 96 dots per inch the small picture is copied as it is; on a denser
    // screen the large one is drawn at the button's scale.
    const int shown = MulDiv(half, static_cast<int>(button.dpi), 96);
    // The picture is centred and then shifted. For example, a 28-pixel-wide area and shown = 24
    // give left = 2, or 3 when pressed.
    const int left = (area.right - shown) / 2 + shift;
    const int top =
        (area.bottom - MulDiv(size.bmHeight, static_cast<int>(button.dpi), 96)) / 2 + shift;
    HDC source = CreateCompatibleDC(dc);
    if (button.dpi == 96 || button.largePicture == nullptr) {
      HGDIOBJ old = SelectObject(source, button.picture);
      if (button.dpi == 96) {
        // The source x picks the half: 0 for the normal look, half for the disabled one.
        BitBlt(dc, left, top, half, size.bmHeight, source, enabled ? 0 : half, 0, SRCCOPY);
      } else {
        SetStretchBltMode(dc, HALFTONE);
        StretchBlt(dc, left, top, shown, shown, source, enabled ? 0 : half, 0, half, size.bmHeight,
                   SRCCOPY);
      }
      SelectObject(source, old);
    } else {
      BITMAP large;
      GetObjectW(button.largePicture, sizeof large, &large);
      const int largeHalf = large.bmWidth / 2;
      HGDIOBJ old = SelectObject(source, button.largePicture);
      SetStretchBltMode(dc, HALFTONE);
      // In HALFTONE stretching mode, GDI expects the brush origin to be set after the mode.
      SetBrushOrgEx(dc, 0, 0, nullptr);
      StretchBlt(dc, left, top, shown, shown, source, enabled ? 0 : largeHalf, 0, largeHalf,
                 large.bmHeight, SRCCOPY);
      SelectObject(source, old);
    }
    DeleteDC(source);
  }
  wchar_t caption[64];
  // At most 63 characters plus the terminator are read, so a longer caption is cut.
  const int length = GetWindowTextW(window, caption, 64);
  if (length > 0) {
    HGDIOBJ oldFont = SelectObject(dc, button.font);
    SetBkMode(dc, TRANSPARENT);
    RECT text = area;
    OffsetRect(&text, shift, shift);
    // DT_VCENTER only acts together with DT_SINGLELINE; DT_NOPREFIX shows an ampersand as itself.
    constexpr UINT Format = DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX;
    if (enabled) {
      SetTextColor(dc, button.captionColour);
      DrawTextW(dc, caption, length, &text, Format);
    } else {
      // The engraved grey of a disabled caption: a light copy below right,
      // the grey text over it.
      RECT light = text;
      OffsetRect(&light, 1, 1);
      SetTextColor(dc, GetSysColor(COLOR_BTNHIGHLIGHT));
      DrawTextW(dc, caption, length, &light, Format);
      SetTextColor(dc, GetSysColor(COLOR_GRAYTEXT));
      DrawTextW(dc, caption, length, &text, Format);
    }
    SelectObject(dc, oldFont);
  }
  EndPaint(window, &paint);
}

LRESULT CALLBACK SpeedButtonProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  // The button's own record comes with its creation, so that every message
  // after it finds the record.
  if (message == WM_NCCREATE) {
    const auto* creation = reinterpret_cast<const CREATESTRUCTW*>(lParam);
    // lpCreateParams is the record that CreateSpeedButton released. Messages sent before
    // WM_NCCREATE find no record and take the default path below.
    SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(creation->lpCreateParams));
  }
  SpeedButton* button = ButtonOf(window);
  if (button == nullptr) return DefWindowProcW(window, message, wParam, lParam);
  switch (message) {
    case WM_PAINT:
      PaintSpeedButton(window, *button);
      return 0;
    case WM_SETFONT:
      button->font = reinterpret_cast<HFONT>(wParam);
      // The low word of lParam is the sender's request to redraw now.
      if (LOWORD(lParam) != 0) InvalidateRect(window, nullptr, TRUE);
      return 0;
    case WM_GETFONT:
      return reinterpret_cast<LRESULT>(button->font);
    case WM_ENABLE:
      InvalidateRect(window, nullptr, TRUE);
      return 0;
    case WM_SETTEXT: {
      // The default procedure stores the text; the repaint follows because painting reads the
      // caption back.
      const LRESULT result = DefWindowProcW(window, message, wParam, lParam);
      InvalidateRect(window, nullptr, TRUE);
      return result;
    }
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
      // The press takes the mouse but never the focus, which stays in the
      // password field.
      SetCapture(window);
      button->tracking = true;
      button->pressed = true;
      InvalidateRect(window, nullptr, TRUE);
      return 0;
    case WM_MOUSEMOVE:
      // The flag flips only as the pointer crosses the edge, so moving within or outside the
      // button causes no repaint.
      if (button->tracking && button->pressed != Inside(window, lParam)) {
        button->pressed = !button->pressed;
        InvalidateRect(window, nullptr, TRUE);
      }
      return 0;
    case WM_LBUTTONUP: {
      // A release that did not follow a press on this button is ignored.
      if (!button->tracking) return 0;
      const bool clicked = Inside(window, lParam);
      // State is cleared before ReleaseCapture. The WM_CAPTURECHANGED it triggers then finds
      // tracking false and does nothing.
      button->tracking = false;
      button->pressed = false;
      ReleaseCapture();
      InvalidateRect(window, nullptr, TRUE);
      if (clicked) {
        // WM_COMMAND carries the control id in a WORD, so larger ids are cut to their low 16 bits.
        const auto id = static_cast<WORD>(GetDlgCtrlID(window));
        SendMessageW(TopLevel(window), WM_COMMAND, MAKEWPARAM(id, BN_CLICKED),
                     reinterpret_cast<LPARAM>(window));
      }
      return 0;
    }
    case WM_CAPTURECHANGED:
      // Capture taken by another window cancels the press without a click; this button's own
      // capture calls are skipped.
      if (button->tracking && reinterpret_cast<HWND>(lParam) != window) {
        button->tracking = false;
        button->pressed = false;
        InvalidateRect(window, nullptr, TRUE);
      }
      return 0;
    case SpeedButtonGetPicture:
      return reinterpret_cast<LRESULT>(button->picture);
    case SpeedButtonSetDpi:
      button->dpi = static_cast<UINT>(wParam);
      InvalidateRect(window, nullptr, TRUE);
      return 0;
    case WM_GETOBJECT: {
      AccessibleFacts facts;
      // The lambda holds its own copy of the spoken name.
      facts.name = [name = button->spokenName] { return name; };
      facts.role = ROLE_SYSTEM_PUSHBUTTON;
      return AnswerGetObject(window, wParam, lParam, facts);
    }
    case WM_NCDESTROY:
      // Clearing the pointer first sends any later message to the default path instead of the
      // deleted record.
      SetWindowLongPtrW(window, GWLP_USERDATA, 0);
      delete button;
      return DefWindowProcW(window, message, wParam, lParam);
    default:
      return DefWindowProcW(window, message, wParam, lParam);
  }
}

LRESULT CALLBACK ForwardingProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam,
                                UINT_PTR id, DWORD_PTR /*data*/) {
  // A message naming the subclassed window itself is left to that window's own procedure.
  if (IsChildNotification(message) && reinterpret_cast<HWND>(lParam) != window)
    return SendMessageW(TopLevel(window), message, wParam, lParam);
  // The subclass is removed at the window's last message, before the default handling.
  if (message == WM_NCDESTROY) RemoveWindowSubclass(window, ForwardingProc, id);
  return DefSubclassProc(window, message, wParam, lParam);
}

HWND CreateChild(const wchar_t* className, HWND parent, int id, RECT geometry,
                 void* creationData = nullptr) {
  // right and bottom are passed as width and height, so geometry holds left, top, width, height.
  // For example, {10, 5, 80, 24} makes a child 80 wide and 24 high.
  return CreateWindowExW(0, className, L"", WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS, geometry.left,
                         geometry.top, geometry.right, geometry.bottom, parent,
                         reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)),
                         GetModuleHandleW(nullptr), creationData);
}

}  // namespace

bool RegisterWindowClasses() {
  // The static is initialised once, so the outcome, including a failure, is kept for the process
  // and never retried.
  static const bool registered = [] {
    WNDCLASSEXW panel{};
    panel.cbSize = sizeof panel;
    panel.lpfnWndProc = PanelProc;
    panel.hInstance = GetModuleHandleW(nullptr);
    panel.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    panel.lpszClassName = PanelClass;
    // The button class copies the panel's fields and overrides three. CS_DBLCLKS delivers a second
    // quick press as WM_LBUTTONDBLCLK, which the procedure treats as a press.
    WNDCLASSEXW button = panel;
    button.lpfnWndProc = SpeedButtonProc;
    button.style = CS_DBLCLKS;
    button.lpszClassName = SpeedButtonClass;
    // If the panel class fails to register, the button class is not tried.
    return RegisterClassExW(&panel) != 0 && RegisterClassExW(&button) != 0;
  }();
  return registered;
}

HWND CreatePanel(HWND parent, int id, RECT geometry) {
  return CreateChild(PanelClass, parent, id, geometry);
}

HWND CreateSpeedButton(HWND parent, int id, RECT geometry, const wchar_t* caption,
                       COLORREF captionColour, std::wstring spokenName, HBITMAP picture,
                       HBITMAP largePicture) {
  auto button = std::make_unique<SpeedButton>();
  button->captionColour = captionColour;
  button->spokenName = std::move(spokenName);
  button->picture = picture;
  button->largePicture = largePicture;
  // The window takes its record as it is created and deletes it as it goes.
  HWND window = CreateChild(SpeedButtonClass, parent, id, geometry, button.release());
  if (window == nullptr) return nullptr;
  // Setting the caption goes through WM_SETTEXT, which also queues a repaint.
  SetWindowTextW(window, caption);
  return window;
}

// A subclass id and data of 0 suffice because ForwardingProc uses neither beyond removing itself.
void ForwardChildNotifications(HWND window) { SetWindowSubclass(window, ForwardingProc, 0, 0); }
