#include "platform/win32_path_entries.h"

#include <windows.h>

#include <climits>
#include <vector>

namespace {

constexpr wchar_t Separator = L';';

// The entries between the separators, empty ones included: "a;;b;" has
// four, the last of them empty.
std::vector<std::wstring_view> Entries(std::wstring_view path) {
  std::vector<std::wstring_view> entries;
  for (;;) {
    const std::size_t end = path.find(Separator);
    entries.push_back(path.substr(0, end));
    if (end == std::wstring_view::npos) return entries;
    path.remove_prefix(end + 1);
  }
}

bool SameName(std::wstring_view a, std::wstring_view b) {
  if (a.size() != b.size() || a.size() > static_cast<std::size_t>(INT_MAX)) return false;
  return CompareStringOrdinal(a.data(), static_cast<int>(a.size()), b.data(),
                              static_cast<int>(b.size()), TRUE) == CSTR_EQUAL;
}

// The forms in which a user may have written the folder already.
bool NamesFolder(std::wstring_view entry, std::wstring_view folder) {
  if (entry.size() >= 2 && entry.front() == L'"' && entry.back() == L'"')
    entry = entry.substr(1, entry.size() - 2);
  if (entry.size() > folder.size() && entry.back() == L'\\') entry.remove_suffix(1);
  return SameName(entry, folder);
}

}  // namespace

bool CanBePathEntry(std::wstring_view folder) {
  return !folder.empty() && folder.find_first_of(L";\"") == std::wstring_view::npos;
}

std::optional<std::wstring> PathWithFolder(std::wstring_view path, std::wstring_view folder) {
  for (std::wstring_view entry : Entries(path))
    if (NamesFolder(entry, folder)) return std::nullopt;
  std::wstring changed(path);
  if (changed.empty()) return std::wstring(folder);
  // The user's trailing separator stays the last character, so that taking
  // the folder off again gives the value back as it was.
  if (changed.back() == Separator) return changed.append(folder).append(1, Separator);
  return changed.append(1, Separator).append(folder);
}

std::optional<std::wstring> PathWithoutFolder(std::wstring_view path, std::wstring_view folder) {
  // Joining the entries that stay takes each one that goes off with the
  // separator before it, or after it when it is the first.
  std::wstring kept;
  bool removed = false;
  bool first = true;
  for (std::wstring_view entry : Entries(path)) {
    if (SameName(entry, folder)) {
      removed = true;
      continue;
    }
    if (!first) kept.push_back(Separator);
    kept.append(entry);
    first = false;
  }
  if (!removed) return std::nullopt;
  return kept;
}
