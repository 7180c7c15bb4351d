#include "win32/message_boxes.h"

#include "app/messages.h"
#include "win32/shown_text.h"

namespace {

// The system's OK and Cancel box, with its two buttons renamed as the box
// opens: the system's message box has no buttons of the program's own
// wording, and TaskDialog needs a version of the common controls that not
// every system loads.
HHOOK renamingHook = nullptr;

LRESULT CALLBACK RenameButtons(int code, WPARAM wParam, LPARAM lParam) {
  if (code == HCBT_ACTIVATE) {
    const HWND box = reinterpret_cast<HWND>(wParam);
    const HWND yes = GetDlgItem(box, IDOK);
    const HWND cancel = GetDlgItem(box, IDCANCEL);
    if (yes != nullptr && cancel != nullptr) {
      SetWindowTextW(yes, L"はい(&Y)");
      SetWindowTextW(cancel, L"ｷｬﾝｾﾙ");
    }
  }
  return CallNextHookEx(renamingHook, code, wParam, lParam);
}

int ShowBox(HWND owner, const std::string& text, const std::wstring& caption, UINT style) {
  MessageBeep(MB_OK);
  return MessageBoxW(owner, ShownText(text).c_str(), caption.c_str(), style | MB_APPLMODAL);
}

std::wstring Title() { return ShownText(Messages::AppTitle); }

}  // namespace

void ShowInformationBox(HWND owner, const std::string& text) {
  ShowBox(owner, text, Title(), MB_OK);
}

bool ShowConfirmationBox(HWND owner, const std::string& text) {
  renamingHook = SetWindowsHookExW(WH_CBT, RenameButtons, nullptr, GetCurrentThreadId());
  const int answer = ShowBox(owner, text, L"確認", MB_OKCANCEL | MB_ICONQUESTION);
  if (renamingHook != nullptr) UnhookWindowsHookEx(renamingHook);
  renamingHook = nullptr;
  return answer == IDOK;
}

void ShowErrorBox(HWND owner, const std::string& text) {
  ShowBox(owner, text, Title(), MB_OK | MB_ICONERROR);
}
