#include "win32/password_field.h"

#include <commctrl.h>

#include <optional>
#include <string>

#include "app/shared_state.h"
#include "platform/text_encoding.h"

namespace {

constexpr UINT_PTR SubclassId = 1;

std::wstring TextOf(HWND edit) {
  std::wstring text(static_cast<std::size_t>(GetWindowTextLengthW(edit)) + 1, L'\0');
  text.resize(
      static_cast<std::size_t>(GetWindowTextW(edit, text.data(), static_cast<int>(text.size()))));
  return text;
}

// The field's text with its selection replaced by `inserted`.
std::wstring WithSelectionReplaced(HWND edit, std::wstring_view inserted) {
  DWORD start = 0;
  DWORD end = 0;
  SendMessageW(edit, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
  std::wstring text = TextOf(edit);
  start = std::min<DWORD>(start, static_cast<DWORD>(text.size()));
  end = std::min<DWORD>(std::max(start, end), static_cast<DWORD>(text.size()));
  text.replace(start, end - start, inserted);
  return text;
}

std::wstring ClipboardText(HWND owner) {
  std::wstring text;
  if (!IsClipboardFormatAvailable(CF_UNICODETEXT) || !OpenClipboard(owner)) return text;
  if (const HANDLE data = GetClipboardData(CF_UNICODETEXT)) {
    if (const auto* chars = static_cast<const wchar_t*>(GlobalLock(data))) {
      text = chars;
      GlobalUnlock(data);
    }
  }
  CloseClipboard();
  return text;
}

// The longest start of `pasted` that still fits in the field. A one-line
// field takes a paste up to its first line break.
std::wstring FittingPart(HWND edit, std::wstring_view pasted) {
  pasted = pasted.substr(0, pasted.find_first_of(L"\r\n"));
  std::wstring kept;
  for (std::size_t i = 0; i < pasted.size(); ++i) {
    // A character beyond the basic plane comes as two units, which only
    // fit together (and never do in CP932).
    const std::size_t units = IS_HIGH_SURROGATE(pasted[i]) && i + 1 < pasted.size() ? 2 : 1;
    const std::wstring candidate = kept + std::wstring(pasted.substr(i, units));
    if (!FitsPasswordField(WithSelectionReplaced(edit, candidate))) break;
    kept = candidate;
    i += units - 1;
  }
  return kept;
}

LRESULT CALLBACK PasswordFieldProc(HWND edit, UINT message, WPARAM wParam, LPARAM lParam,
                                   UINT_PTR /*id*/, DWORD_PTR /*data*/) {
  switch (message) {
    case WM_CHAR: {
      // Control characters (backspace, the shortcuts) are the control's own.
      const auto typed = static_cast<wchar_t>(wParam);
      if (typed >= L' ' && !FitsPasswordField(WithSelectionReplaced(edit, {&typed, 1}))) return 0;
      break;
    }
    case WM_PASTE: {
      const std::wstring kept = FittingPart(edit, ClipboardText(edit));
      SendMessageW(edit, EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(kept.c_str()));
      return 0;
    }
    case WM_NCDESTROY:
      RemoveWindowSubclass(edit, PasswordFieldProc, SubclassId);
      break;
    default:
      break;
  }
  return DefSubclassProc(edit, message, wParam, lParam);
}

}  // namespace

bool FitsPasswordField(std::wstring_view text) {
  const std::optional<std::string> utf8 = WideToUtf8(text);
  if (!utf8) return false;
  const std::optional<std::string> bytes = HostToCp932(*utf8);
  return bytes && bytes->size() <= static_cast<std::size_t>(PasswordLength);
}

void MakePasswordField(HWND edit) {
  SendMessageW(edit, EM_SETPASSWORDCHAR, L'*', 0);
  // No password of 7 bytes has more than 7 characters: a backstop for any
  // way in that does not pass the filter below.
  SendMessageW(edit, EM_LIMITTEXT, PasswordLength, 0);
  SetWindowSubclass(edit, PasswordFieldProc, SubclassId, 0);
}
