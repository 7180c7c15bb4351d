#include "win32/file_list_box.h"

#include <commctrl.h>

namespace {

constexpr UINT_PTR SubclassId = 1;

struct ListState {
  std::function<void()> onClick;
  bool pressedOnRow = false;  // from a left press on a row until its release
};

bool OnRow(HWND list, LPARAM position) {
  const LRESULT hit = SendMessageW(list, LB_ITEMFROMPOINT, 0, position);
  return HIWORD(hit) == 0 && LOWORD(hit) < SendMessageW(list, LB_GETCOUNT, 0, 0);
}

LRESULT CALLBACK FileListProc(HWND list, UINT message, WPARAM wParam, LPARAM lParam,
                              UINT_PTR /*id*/, DWORD_PTR data) {
  auto* state = reinterpret_cast<ListState*>(data);
  switch (message) {
    // The second press of a double click counts as a press of its own.
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
      if (!OnRow(list, lParam)) return 0;
      state->pressedOnRow = true;
      break;
    case WM_LBUTTONUP: {
      const LRESULT result = DefSubclassProc(list, message, wParam, lParam);
      if (state->pressedOnRow) {
        state->pressedOnRow = false;
        state->onClick();
      }
      return result;
    }
    case WM_KEYDOWN:
    case WM_CHAR: {
      // A key moves the current row (an arrow, a page key, or a letter that
      // finds a row); the notification follows the move.
      const LRESULT before = SendMessageW(list, LB_GETCURSEL, 0, 0);
      const LRESULT result = DefSubclassProc(list, message, wParam, lParam);
      if (SendMessageW(list, LB_GETCURSEL, 0, 0) != before) state->onClick();
      return result;
    }
    case WM_NCDESTROY:
      RemoveWindowSubclass(list, FileListProc, SubclassId);
      delete state;
      return DefSubclassProc(list, message, wParam, lParam);
    default:
      break;
  }
  return DefSubclassProc(list, message, wParam, lParam);
}

}  // namespace

void MakeFileListBox(HWND list, std::function<void()> onClick) {
  auto* state = new ListState{std::move(onClick)};
  SetWindowSubclass(list, FileListProc, SubclassId, reinterpret_cast<DWORD_PTR>(state));
}
