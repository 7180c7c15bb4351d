#include "platform/file_names.h"

#ifdef _WIN32
#include <windows.h>

#include <array>
#include <optional>

#include "platform/text_encoding.h"
#endif

bool IsPathSeparator(char c) {
#ifdef _WIN32
  return c == '\\' || c == '/' || c == ':';
#else
  return c == '/';
#endif
}

bool HoldsPathSeparator(std::string_view name) {
  for (char c : name)
    if (IsPathSeparator(c)) return true;
  return false;
}

namespace {

// The index just past the last separator, 0 when there is none.
std::size_t NameStart(std::string_view path) {
  for (std::size_t i = path.size(); i > 0; --i)
    if (IsPathSeparator(path[i - 1])) return i;
  return 0;
}

// The index of the extension's dot, or npos when the name has none.
std::size_t ExtensionStart(std::string_view path) {
  std::size_t dot = path.rfind('.');
  if (dot == std::string_view::npos || dot < NameStart(path)) return std::string_view::npos;
  return dot;
}

}  // namespace

std::string FileExtension(std::string_view path) {
  std::size_t dot = ExtensionStart(path);
  if (dot == std::string_view::npos) return {};
  return std::string(path.substr(dot));
}

std::string FileNamePart(std::string_view path) {
  return std::string(path.substr(NameStart(path)));
}

std::string FolderPart(std::string_view path) {
  return std::string(path.substr(0, NameStart(path)));
}

std::string ReplaceExtension(std::string_view path, std::string_view extension) {
  std::size_t dot = ExtensionStart(path);
  std::string result(dot == std::string_view::npos ? path : path.substr(0, dot));
  result += extension;
  return result;
}

std::string JoinPath(std::string_view folder, std::string_view name) {
  std::string result(folder);
  if (result.empty() || !IsPathSeparator(result.back())) result += PathSeparator;
  result += name;
  return result;
}

std::string AsciiUpper(std::string_view text) {
  std::string result(text);
  for (char& c : result)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return result;
}

bool NameBefore(std::string_view a, std::string_view b) {
  const std::string upperA = AsciiUpper(a);
  const std::string upperB = AsciiUpper(b);
  if (upperA != upperB) return upperA < upperB;
  return a < b;
}

#ifdef _WIN32

// NTFS compares names through its table of upper-case letters, which the
// invariant locale's upper-casing follows; a name that is not valid UTF-8
// cannot be a name on Windows and keeps its bytes.
std::string NameKey(std::string_view name) {
  const std::optional<std::wstring> wide = Utf8ToWide(name);
  if (!wide || wide->empty()) return AsciiUpper(name);
  const int size = static_cast<int>(wide->size());
  std::wstring upper(wide->size(), L'\0');
  if (LCMapStringEx(LOCALE_NAME_INVARIANT, LCMAP_UPPERCASE, wide->data(), size, upper.data(), size,
                    nullptr, nullptr, 0) != size)
    return AsciiUpper(name);
  return WideToUtf8(upper).value_or(AsciiUpper(name));
}

namespace {

bool IsReservedDeviceName(std::string_view name) {
  // The device is reached by the part before the first dot, with any spaces
  // at its end dropped: "nul.txt" and "NUL .c" are both the null device.
  std::string base = AsciiUpper(name.substr(0, name.find('.')));
  while (!base.empty() && base.back() == ' ') base.pop_back();
  static constexpr std::array<std::string_view, 4> Devices = {"CON", "PRN", "AUX", "NUL"};
  for (std::string_view device : Devices)
    if (base == device) return true;
  if (base == "CONIN$" || base == "CONOUT$") return true;
  // COM1 to COM9 and LPT1 to LPT9, and the superscript digits Windows
  // counts among them.
  if (base.size() < 4 || (base.rfind("COM", 0) != 0 && base.rfind("LPT", 0) != 0)) return false;
  const std::string_view number = std::string_view(base).substr(3);
  return (number.size() == 1 && number[0] >= '1' && number[0] <= '9') || number == "\u00B9" ||
         number == "\u00B2" || number == "\u00B3";
}

}  // namespace

bool HostKeepsName(std::string_view name) {
  if (name.empty() || name == "." || name == "..") return false;
  for (char c : name) {
    const auto code = static_cast<unsigned char>(c);
    if (code < 32 || std::string_view("<>:\"/\\|?*").find(c) != std::string_view::npos)
      return false;
  }
  if (name.back() == '.' || name.back() == ' ') return false;
  return !IsReservedDeviceName(name);
}

#else

std::string NameKey(std::string_view name) { return AsciiUpper(name); }

bool HostKeepsName(std::string_view name) {
  return !name.empty() && name != "." && name != ".." && !HoldsPathSeparator(name);
}

#endif
