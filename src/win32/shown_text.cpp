/*
 * Converts between the program's UTF-8 strings and the UTF-16 the wide Win32 calls use. Each
 * conversion first asks the system for the needed length with a null buffer, then converts into a
 * string of exactly that size.
 */
#include "win32/shown_text.h"

#include <climits>

std::wstring ShownText(std::string_view utf8) {
  // The API takes an int length, so input longer than INT_MAX cannot be passed and yields an empty
  // string, as empty input does.
  if (utf8.empty() || utf8.size() > static_cast<std::size_t>(INT_MAX)) return {};
  const int inSize = static_cast<int>(utf8.size());
  const int size = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), inSize, nullptr, 0);
  std::wstring text(static_cast<std::size_t>(size > 0 ? size : 0), L'\0');
  if (size > 0) MultiByteToWideChar(CP_UTF8, 0, utf8.data(), inSize, text.data(), size);
  return text;
}

std::string ControlText(HWND control) {
  // One extra unit leaves room for the terminator GetWindowTextW writes; resizing to the count it
  // returns drops it again.
  std::wstring text(static_cast<std::size_t>(GetWindowTextLengthW(control)) + 1, L'\0');
  text.resize(static_cast<std::size_t>(
      GetWindowTextW(control, text.data(), static_cast<int>(text.size()))));
  if (text.empty()) return {};
  const int inSize = static_cast<int>(text.size());
  const int size =
      WideCharToMultiByte(CP_UTF8, 0, text.data(), inSize, nullptr, 0, nullptr, nullptr);
  std::string bytes(static_cast<std::size_t>(size > 0 ? size : 0), '\0');
  if (size > 0)
    WideCharToMultiByte(CP_UTF8, 0, text.data(), inSize, bytes.data(), size, nullptr, nullptr);
  return bytes;
}
