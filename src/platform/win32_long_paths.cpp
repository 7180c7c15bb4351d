#include "platform/win32_long_paths.h"

#include <windows.h>

namespace {

bool StartsWith(std::wstring_view text, std::wstring_view start) {
  return text.substr(0, start.size()) == start;
}

}  // namespace

std::optional<std::wstring> LongPathForm(std::wstring_view path) {
  // The "\\?\" and "\\.\" forms are not touched by the system, and neither
  // are they here: "/" or ".." in them is part of a name.
  if (StartsWith(path, L"\\\\?\\") || StartsWith(path, L"\\\\.\\")) return std::wstring(path);

  const std::wstring given(path);
  std::wstring full(MAX_PATH, L'\0');
  for (;;) {
    const DWORD size =
        GetFullPathNameW(given.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr);
    if (size == 0) return std::nullopt;
    if (size < full.size()) {
      full.resize(size);
      break;
    }
    // Too small: the size asked for counts the terminating NUL.
    full.resize(size);
  }

  // A device name ("CON") comes back as a device path, which stays one.
  if (StartsWith(full, L"\\\\?\\") || StartsWith(full, L"\\\\.\\")) return full;
  if (StartsWith(full, L"\\\\")) return L"\\\\?\\UNC\\" + full.substr(2);
  return L"\\\\?\\" + full;
}
