/*
 * A self-drawn push button window class. CreateSpeedButton copies the look into a heap ButtonState
 * and stores its pointer in GWLP_USERDATA once the window exists; SpeedButtonProc reads it back on
 * every message and deletes it at WM_NCDESTROY. A left press marks the button pressed and captures
 * the mouse, moves toggle whether the pointer is inside, and a release inside an enabled button
 * sends the click to the top-level window; losing the capture cancels the press. Painting draws
 * the system push-button frame, pushed only while pressed with the pointer inside, then the
 * picture or the caption.
 */
#include "win32/speed_button.h"

#include <memory>

#include "win32/window_class.h"

namespace {

constexpr wchar_t ClassName[] = L"TxtcipSpeedButton";

struct ButtonState {
  SpeedButtonLook look;
  // Null means DEFAULT_GUI_FONT is used; the font set through WM_SETFONT is never deleted by the
  // button.
  HFONT font = nullptr;
  bool pressed = false;  // the left button went down here and is still down
  bool inside = false;   // the mouse is over the button while pressed
};

ButtonState* StateOf(HWND button) {
  return reinterpret_cast<ButtonState*>(GetWindowLongPtrW(button, GWLP_USERDATA));
}

void DrawCaption(HDC dc, const ButtonState& state, RECT area, bool enabled) {
  // The previously selected font is kept and put back at the end, so the caller's device context
  // is left as it was.
  const HGDIOBJ oldFont =
      SelectObject(dc, state.font ? state.font : GetStockObject(DEFAULT_GUI_FONT));
  SetBkMode(dc, TRANSPARENT);
  constexpr UINT format = DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX;
  const std::wstring& text = state.look.caption;
  if (enabled) {
    SetTextColor(dc, state.look.captionColour.value_or(GetSysColor(COLOR_BTNTEXT)));
    DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &area, format);
  } else {
    // The usual disabled look: a light copy under a shaded one.
    RECT light = area;
    OffsetRect(&light, 1, 1);
    SetTextColor(dc, GetSysColor(COLOR_BTNHIGHLIGHT));
    DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &light, format);
    SetTextColor(dc, GetSysColor(COLOR_BTNSHADOW));
    DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &area, format);
  }
  SelectObject(dc, oldFont);
}

void DrawPicture(HDC dc, HBITMAP picture, const RECT& area, bool enabled) {
  BITMAP info{};
  if (GetObjectW(picture, sizeof info, &info) == 0) return;
  // The bitmap holds two images side by side: a 32x16 bitmap gives a 16x16 image, the enabled one
  // from x 0 and the disabled one from x 16.
  const int width = info.bmWidth / 2;
  const int height = info.bmHeight;
  const HDC source = CreateCompatibleDC(dc);
  const HGDIOBJ old = SelectObject(source, picture);
  // Centred in the area: for an area from 0 to 24 and an image 16 wide, the left edge is (0 + 24 -
  // 16) / 2 = 4.
  BitBlt(dc, (area.left + area.right - width) / 2, (area.top + area.bottom - height) / 2, width,
         height, source, enabled ? 0 : width, 0, SRCCOPY);
  SelectObject(source, old);
  DeleteDC(source);
}

void Paint(HWND button, const ButtonState& state, HDC dc) {
  RECT area;
  GetClientRect(button, &area);
  // Dragging out of a pressed button shows it raised again, while the press stays pending until
  // release.
  const bool down = state.pressed && state.inside;
  DrawFrameControl(dc, &area, DFC_BUTTON, DFCS_BUTTONPUSH | (down ? DFCS_PUSHED : 0));
  // A pressed button's face moves a pixel down and to the right.
  if (down) OffsetRect(&area, 1, 1);
  const bool enabled = IsWindowEnabled(button) != 0;
  if (state.look.picture != nullptr) {
    DrawPicture(dc, state.look.picture, area, enabled);
  } else {
    DrawCaption(dc, state, area, enabled);
  }
}

void Click(HWND button) {
  // Sent to the root window rather than the direct parent, so a button inside a panel or group box
  // still reaches the window that handles commands.
  SendMessageW(GetAncestor(button, GA_ROOT), WM_COMMAND,
               MAKEWPARAM(GetDlgCtrlID(button), BN_CLICKED), reinterpret_cast<LPARAM>(button));
}

bool Contains(HWND button, LPARAM position) {
  RECT area;
  GetClientRect(button, &area);
  // The coordinates are read as signed shorts because with the mouse captured they can be
  // negative: a pointer 3 pixels left of the button arrives as 0xFFFD and becomes -3, outside the
  // area.
  const POINT point{static_cast<short>(LOWORD(position)), static_cast<short>(HIWORD(position))};
  return PtInRect(&area, point) != 0;
}

LRESULT CALLBACK SpeedButtonProc(HWND button, UINT message, WPARAM wParam, LPARAM lParam) {
  ButtonState* state = StateOf(button);
  // Messages that arrive during CreateWindowExW, before the state pointer is stored, get only the
  // default handling.
  if (state == nullptr) return DefWindowProcW(button, message, wParam, lParam);
  switch (message) {
    case WM_PAINT: {
      PAINTSTRUCT paint;
      Paint(button, *state, BeginPaint(button, &paint));
      EndPaint(button, &paint);
      return 0;
    }
    // Drawing into a device context of the caller's, as PrintWindow asks.
    case WM_PRINTCLIENT:
      Paint(button, *state, reinterpret_cast<HDC>(wParam));
      return 0;
    case WM_SETFONT:
      state->font = reinterpret_cast<HFONT>(wParam);
      // The low word of lParam is WM_SETFONT's redraw flag.
      if (LOWORD(lParam)) InvalidateRect(button, nullptr, TRUE);
      return 0;
    case WM_GETFONT:
      return reinterpret_cast<LRESULT>(state->font);
    case WM_ENABLE:
      InvalidateRect(button, nullptr, TRUE);
      return 0;
    // A press never takes the focus from the control that has it: unlike a
    // button of the system, this one does not ask for it.
    case WM_LBUTTONDOWN:
      if (!IsWindowEnabled(button)) return 0;
      state->pressed = true;
      state->inside = true;
      // With the capture held, moves and the release still arrive here when the pointer leaves the
      // button.
      SetCapture(button);
      InvalidateRect(button, nullptr, TRUE);
      return 0;
    case WM_MOUSEMOVE:
      if (state->pressed && state->inside != Contains(button, lParam)) {
        state->inside = !state->inside;
        InvalidateRect(button, nullptr, TRUE);
      }
      return 0;
    case WM_LBUTTONUP: {
      if (!state->pressed) return 0;
      // Enabled is checked again because the button may have been disabled while held down.
      const bool clicked = Contains(button, lParam) && IsWindowEnabled(button);
      // Cleared before ReleaseCapture, so the WM_CAPTURECHANGED that ReleaseCapture sends finds no
      // press to cancel.
      state->pressed = false;
      if (GetCapture() == button) ReleaseCapture();
      InvalidateRect(button, nullptr, TRUE);
      // The click is sent last, after the state is reset and a redraw is queued.
      if (clicked) Click(button);
      return 0;
    }
    case WM_CAPTURECHANGED:
      // Losing the capture to another window ends the press without a click.
      if (state->pressed) {
        state->pressed = false;
        InvalidateRect(button, nullptr, TRUE);
      }
      return 0;
    case WM_NCDESTROY:
      // The pointer is cleared before the state is deleted, so any later message finds null and
      // gets default handling.
      SetWindowLongPtrW(button, GWLP_USERDATA, 0);
      delete state;
      break;
    default:
      break;
  }
  return DefWindowProcW(button, message, wParam, lParam);
}

}  // namespace

void RegisterSpeedButtonClass(HINSTANCE instance) {
  RegisterWindowClass(instance, ClassName, SpeedButtonProc);
}

HWND CreateSpeedButton(HWND parent, int id, const RECT& bounds, const SpeedButtonLook& look) {
  // Held in a unique_ptr until stored, so the state is freed if CreateWindowExW fails.
  auto state = std::make_unique<ButtonState>();
  state->look = look;
  const HWND button = CreateWindowExW(
      0, ClassName, look.caption.c_str(), WS_CHILD | WS_VISIBLE, bounds.left, bounds.top,
      bounds.right - bounds.left, bounds.bottom - bounds.top, parent,
      reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)),
      reinterpret_cast<HINSTANCE>(GetWindowLongPtrW(parent, GWLP_HINSTANCE)), nullptr);
  if (button == nullptr) return nullptr;
  SetWindowLongPtrW(button, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(state.release()));
  return button;
}

// Returns a copy of the hint, or an empty string for a window that carries no state.
std::wstring SpeedButtonHint(HWND button) {
  const ButtonState* state = StateOf(button);
  return state != nullptr ? state->look.hint : std::wstring();
}
