#include "platform/file_names.h"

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
  if (result.empty() || !IsPathSeparator(result.back())) result += '/';
  result += name;
  return result;
}

std::string AsciiUpper(std::string_view text) {
  std::string result(text);
  for (char& c : result)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return result;
}
