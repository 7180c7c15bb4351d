#include "platform/win32_user_path.h"

#include <windows.h>

#include <optional>

#include "platform/win32_path_entries.h"

namespace {

// One environment variable holds 32767 characters, its terminating NUL
// among them.
constexpr std::size_t LongestVariable = 32766;

enum class Found { Absent, OneString, NotOneString, Failed };

struct StoredPath {
  Found found = Found::Failed;
  DWORD type = REG_EXPAND_SZ;
  std::wstring text;
  LSTATUS error = ERROR_SUCCESS;
};

// A value that was not read, and why.
StoredPath Unread(Found found, LSTATUS error = ERROR_SUCCESS) {
  StoredPath stored;
  stored.found = found;
  stored.error = error;
  return stored;
}

// The value whole, however long: its size is asked first, and asked again
// should it have grown in between. RRF_NOEXPAND keeps its %VARIABLES% as
// they are written.
StoredPath ReadValue(HKEY key, const std::wstring& name) {
  constexpr DWORD Strings = RRF_RT_REG_SZ | RRF_RT_REG_EXPAND_SZ | RRF_NOEXPAND;
  StoredPath stored;
  for (;;) {
    DWORD size = 0;
    LSTATUS status = RegGetValueW(key, nullptr, name.c_str(), Strings, nullptr, nullptr, &size);
    if (status == ERROR_FILE_NOT_FOUND) return Unread(Found::Absent);
    if (status == ERROR_UNSUPPORTED_TYPE) return Unread(Found::NotOneString);
    if (status != ERROR_SUCCESS) return Unread(Found::Failed, status);
    // Room for a NUL the system adds to a string stored without one.
    std::wstring buffer(size / sizeof(wchar_t) + 2, L'\0');
    DWORD got = static_cast<DWORD>(buffer.size() * sizeof(wchar_t));
    status = RegGetValueW(key, nullptr, name.c_str(), Strings, &stored.type, buffer.data(), &got);
    if (status == ERROR_MORE_DATA) continue;
    if (status == ERROR_UNSUPPORTED_TYPE) return Unread(Found::NotOneString);
    if (status != ERROR_SUCCESS) return Unread(Found::Failed, status);
    if (got % sizeof(wchar_t) != 0) return Unread(Found::NotOneString);
    buffer.resize(got / sizeof(wchar_t));
    if (!buffer.empty() && buffer.back() == L'\0') buffer.pop_back();
    // A NUL inside would end the string for every program that reads it,
    // and what follows could not be written back as one string.
    if (buffer.find(L'\0') != std::wstring::npos) return Unread(Found::NotOneString);
    stored.found = Found::OneString;
    stored.text = std::move(buffer);
    return stored;
  }
}

PathChange Failure(LSTATUS status) {
  return {PathChangeKind::Failed, static_cast<unsigned long>(status)};
}

PathChange WriteValue(HKEY key, const std::wstring& name, DWORD type, const std::wstring& text) {
  const auto bytes = static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t));
  const LSTATUS status = RegSetValueExW(key, name.c_str(), 0, type,
                                        reinterpret_cast<const BYTE*>(text.c_str()), bytes);
  if (status != ERROR_SUCCESS) return Failure(status);
  return {PathChangeKind::Changed};
}

// Closes the key however the change ends.
class OpenKey {
 public:
  OpenKey() = default;
  ~OpenKey() {
    if (key_ != nullptr) RegCloseKey(key_);
  }
  OpenKey(const OpenKey&) = delete;
  OpenKey& operator=(const OpenKey&) = delete;
  HKEY* Receive() { return &key_; }
  HKEY Get() const { return key_; }

 private:
  HKEY key_ = nullptr;
};

constexpr REGSAM ReadAndWrite = KEY_QUERY_VALUE | KEY_SET_VALUE;

}  // namespace

PathChange AddToUserPath(const UserRegistryValue& where, std::wstring_view folder) {
  if (!CanBePathEntry(folder)) return {PathChangeKind::FolderUnfit};
  OpenKey key;
  const LSTATUS opened = RegCreateKeyExW(HKEY_CURRENT_USER, where.key.c_str(), 0, nullptr, 0,
                                         ReadAndWrite, nullptr, key.Receive(), nullptr);
  if (opened != ERROR_SUCCESS) return Failure(opened);
  const StoredPath stored = ReadValue(key.Get(), where.name);
  switch (stored.found) {
    case Found::Failed:
      return Failure(stored.error);
    case Found::NotOneString:
      return {PathChangeKind::NotOneString};
    case Found::Absent:
      return WriteValue(key.Get(), where.name, REG_EXPAND_SZ, std::wstring(folder));
    case Found::OneString:
      break;
  }
  const std::optional<std::wstring> changed = PathWithFolder(stored.text, folder);
  if (!changed) return {PathChangeKind::AlreadySo};
  if (changed->size() > LongestVariable) return {PathChangeKind::TooLong};
  return WriteValue(key.Get(), where.name, stored.type, *changed);
}

PathChange RemoveFromUserPath(const UserRegistryValue& where, std::wstring_view folder) {
  if (!CanBePathEntry(folder)) return {PathChangeKind::FolderUnfit};
  OpenKey key;
  const LSTATUS opened =
      RegOpenKeyExW(HKEY_CURRENT_USER, where.key.c_str(), 0, ReadAndWrite, key.Receive());
  if (opened == ERROR_FILE_NOT_FOUND) return {PathChangeKind::AlreadySo};
  if (opened != ERROR_SUCCESS) return Failure(opened);
  const StoredPath stored = ReadValue(key.Get(), where.name);
  switch (stored.found) {
    case Found::Failed:
      return Failure(stored.error);
    case Found::NotOneString:
      return {PathChangeKind::NotOneString};
    case Found::Absent:
      return {PathChangeKind::AlreadySo};
    case Found::OneString:
      break;
  }
  const std::optional<std::wstring> changed = PathWithoutFolder(stored.text, folder);
  if (!changed) return {PathChangeKind::AlreadySo};
  if (changed->empty()) {
    const LSTATUS deleted = RegDeleteValueW(key.Get(), where.name.c_str());
    if (deleted != ERROR_SUCCESS) return Failure(deleted);
    return {PathChangeKind::Changed};
  }
  return WriteValue(key.Get(), where.name, stored.type, *changed);
}

void TellEnvironmentChanged() {
  // A program that does not answer within the time is not waited for.
  SendMessageTimeoutW(HWND_BROADCAST, WM_SETTINGCHANGE, 0, reinterpret_cast<LPARAM>(L"Environment"),
                      SMTO_ABORTIFHUNG, 5000, nullptr);
}
