#include <windows.h>

#include <climits>

#include "platform/text_encoding.h"

namespace {

constexpr UINT Cp932 = 932;

// The system's conversions take their lengths as int.
bool FitsInt(std::size_t size) { return size <= static_cast<std::size_t>(INT_MAX); }

// Bytes of code page `codePage` to UTF-16, refusing any byte sequence that
// the code page does not define.
std::optional<std::wstring> ToWide(UINT codePage, std::string_view bytes) {
  if (bytes.empty()) return std::wstring();
  if (!FitsInt(bytes.size())) return std::nullopt;
  const int inSize = static_cast<int>(bytes.size());
  const int size =
      MultiByteToWideChar(codePage, MB_ERR_INVALID_CHARS, bytes.data(), inSize, nullptr, 0);
  if (size <= 0) return std::nullopt;
  std::wstring wide(static_cast<std::size_t>(size), L'\0');
  if (MultiByteToWideChar(codePage, MB_ERR_INVALID_CHARS, bytes.data(), inSize, wide.data(),
                          size) != size)
    return std::nullopt;
  return wide;
}

}  // namespace

std::optional<std::wstring> Utf8ToWide(std::string_view text) { return ToWide(CP_UTF8, text); }

std::optional<std::string> WideToUtf8(std::wstring_view text) {
  if (text.empty()) return std::string();
  if (!FitsInt(text.size())) return std::nullopt;
  const int inSize = static_cast<int>(text.size());
  const int size = WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, text.data(), inSize, nullptr,
                                       0, nullptr, nullptr);
  if (size <= 0) return std::nullopt;
  std::string bytes(static_cast<std::size_t>(size), '\0');
  if (WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, text.data(), inSize, bytes.data(), size,
                          nullptr, nullptr) != size)
    return std::nullopt;
  return bytes;
}

// Both encodings hold the ASCII bytes as themselves, so text of those alone
// goes through as it is.
std::optional<std::string> HostToCp932(std::string_view text) {
  if (IsAsciiText(text)) return std::string(text);
  const std::optional<std::wstring> wide = Utf8ToWide(text);
  if (!wide) return std::nullopt;
  if (wide->empty()) return std::string();
  if (!FitsInt(wide->size())) return std::nullopt;
  // Code page 932 has no strict flag of its own: a character it cannot hold
  // becomes the default character, which the system then reports, and no
  // best fit may stand in for it.
  const int inSize = static_cast<int>(wide->size());
  BOOL defaulted = FALSE;
  const int size = WideCharToMultiByte(Cp932, WC_NO_BEST_FIT_CHARS, wide->data(), inSize, nullptr,
                                       0, nullptr, &defaulted);
  if (size <= 0 || defaulted) return std::nullopt;
  std::string bytes(static_cast<std::size_t>(size), '\0');
  if (WideCharToMultiByte(Cp932, WC_NO_BEST_FIT_CHARS, wide->data(), inSize, bytes.data(), size,
                          nullptr, &defaulted) != size ||
      defaulted)
    return std::nullopt;
  return bytes;
}

std::optional<std::string> Cp932ToHost(std::string_view bytes) {
  if (IsAsciiText(bytes)) return std::string(bytes);
  const std::optional<std::wstring> wide = ToWide(Cp932, bytes);
  if (!wide) return std::nullopt;
  return WideToUtf8(*wide);
}
