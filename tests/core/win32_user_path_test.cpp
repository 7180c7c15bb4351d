// The user's PATH as the installer and the uninstaller change it: its
// folder added once and taken off again, every other character kept, at
// any length and with the type it had; a value that cannot be changed whole
// is left as it is. The PATH is a value under a registry key of the test's
// own, so that the prefix's own PATH is never touched.

#ifdef _WIN32

#include <windows.h>
// After windows.h, which they need.
#include <gtest/gtest.h>

#include <cstring>
#include <ostream>
#include <string>
#include <vector>

#include "platform/text_encoding.h"
#include "platform/win32_path_entries.h"
#include "platform/win32_user_path.h"

// Said by name when a test fails.
static void PrintTo(PathChangeKind kind, std::ostream* out) {
  constexpr const char* names[] = {"Changed", "AlreadySo",   "NotOneString",
                                   "TooLong", "FolderUnfit", "Failed"};
  *out << names[static_cast<int>(kind)];
}

namespace {

const std::wstring Folder = L"C:\\Users\\利用者\\AppData\\Local\\Programs\\txtcip";

std::string Show(std::wstring_view text) {
  if (text.size() > 60) return WideToUtf8(text.substr(0, 60)).value_or("?") + "...";
  return WideToUtf8(text).value_or("?");
}

TEST(Win32PathEntries, FolderGoesOnOnceAndComesOffToTheCharacter) {
  const std::wstring f = Folder;
  const struct {
    std::wstring path;
    std::wstring with;
  } cases[] = {
      {L"", f},
      {L"C:\\a", L"C:\\a;" + f},
      {L"C:\\a;", L"C:\\a;" + f + L";"},
      {L";", L";" + f + L";"},
      {L"C:\\a;;C:\\b", L"C:\\a;;C:\\b;" + f},
      {L";C:\\a", L";C:\\a;" + f},
      {L"%USERPROFILE%\\bin;C:\\a;;", L"%USERPROFILE%\\bin;C:\\a;;" + f + L";"},
      {L"C:\\txtcip;C:\\Programs\\txtcip2", L"C:\\txtcip;C:\\Programs\\txtcip2;" + f},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(Show(c.path));
    EXPECT_EQ(PathWithFolder(c.path, f), c.with);
    EXPECT_EQ(PathWithoutFolder(c.with, f), c.path);
    EXPECT_EQ(PathWithoutFolder(c.path, f), std::nullopt);
  }
}

TEST(Win32PathEntries, FolderWrittenOtherwiseIsOnAlreadyAndStaysTheUsers) {
  std::wstring upper = Folder;
  for (wchar_t& c : upper) c = static_cast<wchar_t>(towupper(c));
  for (const std::wstring& path :
       {L"C:\\a;\"" + Folder + L"\";C:\\b", L"C:\\a;" + Folder + L"\\", L"\"" + Folder + L"\\\""}) {
    SCOPED_TRACE(Show(path));
    EXPECT_EQ(PathWithFolder(path, Folder), std::nullopt);
    EXPECT_EQ(PathWithoutFolder(path, Folder), std::nullopt);
  }
  // In another letter case the entry is the folder itself.
  EXPECT_EQ(PathWithFolder(L"C:\\a;" + upper, Folder), std::nullopt);
  EXPECT_EQ(PathWithoutFolder(L"C:\\a;" + upper, Folder), L"C:\\a");
}

TEST(Win32PathEntries, EveryEntryOfTheFolderComesOff) {
  EXPECT_EQ(PathWithoutFolder(Folder + L";C:\\a;" + Folder + L";C:\\b;" + Folder, Folder),
            L"C:\\a;C:\\b");
  EXPECT_EQ(PathWithoutFolder(Folder, Folder), L"");
  EXPECT_FALSE(CanBePathEntry(L"C:\\a;b"));
  EXPECT_FALSE(CanBePathEntry(L"C:\\\"a\""));
  EXPECT_TRUE(CanBePathEntry(Folder));
}

// A registry key of the test's own, removed with its values at the end.
class TestKey {
 public:
  TestKey()
      : where_{L"Software\\txtcip-tests\\user-path-" + std::to_wstring(GetCurrentProcessId()),
               L"Path"} {
    RegDeleteTreeW(HKEY_CURRENT_USER, where_.key.c_str());
  }
  ~TestKey() { RegDeleteTreeW(HKEY_CURRENT_USER, where_.key.c_str()); }
  TestKey(const TestKey&) = delete;
  TestKey& operator=(const TestKey&) = delete;

  const UserRegistryValue& Where() const { return where_; }

  struct Raw {
    DWORD type = REG_NONE;
    std::vector<BYTE> bytes;
    bool operator==(const Raw&) const = default;
    // Its type, its length and its text's two ends.
    friend void PrintTo(const Raw& raw, std::ostream* out) {
      std::wstring text(raw.bytes.size() / sizeof(wchar_t), L'\0');
      std::memcpy(text.data(), raw.bytes.data(), text.size() * sizeof(wchar_t));
      *out << "type " << raw.type << ", " << raw.bytes.size() << " bytes: " << Show(text);
      if (text.size() > 60) *out << WideToUtf8(text.substr(text.size() - 20)).value_or("?");
    }
  };

  void Put(const Raw& raw) const {
    ASSERT_EQ(RegSetKeyValueW(HKEY_CURRENT_USER, where_.key.c_str(), where_.name.c_str(), raw.type,
                              raw.bytes.data(), static_cast<DWORD>(raw.bytes.size())),
              ERROR_SUCCESS);
  }
  // The value as it is stored, byte for byte; nullopt when there is none.
  std::optional<Raw> Get() const {
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, where_.key.c_str(), 0, KEY_QUERY_VALUE, &key) !=
        ERROR_SUCCESS)
      return std::nullopt;
    Raw raw;
    DWORD size = 0;
    std::optional<Raw> got;
    if (RegQueryValueExW(key, where_.name.c_str(), nullptr, &raw.type, nullptr, &size) ==
        ERROR_SUCCESS) {
      raw.bytes.resize(size);
      if (RegQueryValueExW(key, where_.name.c_str(), nullptr, &raw.type, raw.bytes.data(), &size) ==
          ERROR_SUCCESS) {
        raw.bytes.resize(size);
        got = raw;
      }
    }
    RegCloseKey(key);
    return got;
  }

 private:
  UserRegistryValue where_;
};

// A string value as Windows stores one: UTF-16 with its terminating NUL.
TestKey::Raw StringValue(DWORD type, const std::wstring& text) {
  TestKey::Raw raw{type, {}};
  const auto* bytes = reinterpret_cast<const BYTE*>(text.c_str());
  raw.bytes.assign(bytes, bytes + (text.size() + 1) * sizeof(wchar_t));
  return raw;
}

// A PATH of exactly `length` characters, of entries as users have them:
// folders of their own, Japanese names, %VARIABLES%, an empty entry.
std::wstring PathOfLength(std::size_t length, bool trailingSeparator) {
  const std::wstring parts[] = {L"C:\\Windows\\system32", L"%USERPROFILE%\\bin", L"",
                                L"D:\\ツール\\日本語", L"C:\\Program Files\\Tool"};
  std::wstring path;
  for (std::size_t i = 0; path.size() < length; ++i) {
    if (i > 0) path += L';';
    path += parts[i % std::size(parts)] + std::to_wstring(i);
  }
  path.resize(length);
  // The end is cut anywhere: it must be neither a separator nor the start
  // of one the case does not ask for.
  path.back() = L'x';
  if (trailingSeparator) path.back() = L';';
  if (path.size() >= 2 && path[path.size() - 2] == L';') path[path.size() - 2] = L'y';
  return path;
}

TEST(Win32UserPath, FolderGoesOnAndComesOffAtAnyLengthEveryEntryKept) {
  for (std::size_t length :
       {100, 500, 975, 976, 977, 1000, 1022, 1023, 1024, 1025, 1100, 2000, 4000, 32000}) {
    for (DWORD type : {REG_SZ, REG_EXPAND_SZ}) {
      for (bool trailing : {false, true}) {
        SCOPED_TRACE(std::to_string(length) + (type == REG_SZ ? " REG_SZ" : " REG_EXPAND_SZ") +
                     (trailing ? " ending with ;" : ""));
        TestKey key;
        const std::wstring before = PathOfLength(length, trailing);
        ASSERT_EQ(before.size(), length);
        key.Put(StringValue(type, before));

        EXPECT_EQ(AddToUserPath(key.Where(), Folder).kind, PathChangeKind::Changed);
        const std::wstring added = trailing ? before + Folder + L";" : before + L";" + Folder;
        EXPECT_EQ(key.Get(), StringValue(type, added));
        EXPECT_EQ(AddToUserPath(key.Where(), Folder).kind, PathChangeKind::AlreadySo);
        EXPECT_EQ(key.Get(), StringValue(type, added));

        EXPECT_EQ(RemoveFromUserPath(key.Where(), Folder).kind, PathChangeKind::Changed);
        EXPECT_EQ(key.Get(), StringValue(type, before));
        EXPECT_EQ(RemoveFromUserPath(key.Where(), Folder).kind, PathChangeKind::AlreadySo);
        EXPECT_EQ(key.Get(), StringValue(type, before));
      }
    }
  }
}

TEST(Win32UserPath, UserWithoutAPathGetsOneThatGoesAgain) {
  TestKey key;
  EXPECT_EQ(RemoveFromUserPath(key.Where(), Folder).kind, PathChangeKind::AlreadySo);
  EXPECT_EQ(AddToUserPath(key.Where(), Folder).kind, PathChangeKind::Changed);
  EXPECT_EQ(key.Get(), StringValue(REG_EXPAND_SZ, Folder));
  EXPECT_EQ(RemoveFromUserPath(key.Where(), Folder).kind, PathChangeKind::Changed);
  EXPECT_EQ(key.Get(), std::nullopt);
}

TEST(Win32UserPath, ValueThatIsNoOneStringIsLeftAsItIs) {
  const std::wstring text = L"C:\\a;C:\\b";
  TestKey::Raw withNul = StringValue(REG_SZ, text);
  withNul.bytes[2] = 0;
  withNul.bytes[3] = 0;
  TestKey::Raw halfACharacter = StringValue(REG_EXPAND_SZ, text);
  halfACharacter.bytes.pop_back();
  halfACharacter.bytes.pop_back();
  halfACharacter.bytes.pop_back();
  const TestKey::Raw values[] = {
      {REG_BINARY, {1, 2, 3}},
      {REG_DWORD, {1, 0, 0, 0}},
      StringValue(REG_MULTI_SZ, text + L'\0' + L"C:\\c"),
      withNul,
      halfACharacter,
  };
  for (const TestKey::Raw& value : values) {
    SCOPED_TRACE("type " + std::to_string(value.type) + ", " + std::to_string(value.bytes.size()) +
                 " bytes");
    TestKey key;
    key.Put(value);
    EXPECT_EQ(AddToUserPath(key.Where(), Folder).kind, PathChangeKind::NotOneString);
    EXPECT_EQ(key.Get(), value);
    EXPECT_EQ(RemoveFromUserPath(key.Where(), Folder).kind, PathChangeKind::NotOneString);
    EXPECT_EQ(key.Get(), value);
  }
}

// One environment variable holds 32767 characters with its NUL.
TEST(Win32UserPath, PathThatWouldGrowPastOneVariableIsLeftAsItIs) {
  TestKey key;
  const std::wstring fits = PathOfLength(32766 - Folder.size() - 1, false);
  key.Put(StringValue(REG_EXPAND_SZ, fits));
  EXPECT_EQ(AddToUserPath(key.Where(), Folder).kind, PathChangeKind::Changed);
  EXPECT_EQ(key.Get(), StringValue(REG_EXPAND_SZ, fits + L";" + Folder));

  const std::wstring tooLong = PathOfLength(32766 - Folder.size(), false);
  key.Put(StringValue(REG_EXPAND_SZ, tooLong));
  EXPECT_EQ(AddToUserPath(key.Where(), Folder).kind, PathChangeKind::TooLong);
  EXPECT_EQ(key.Get(), StringValue(REG_EXPAND_SZ, tooLong));
}

TEST(Win32UserPath, FolderThatCannotBeAnEntryIsNotWritten) {
  TestKey key;
  key.Put(StringValue(REG_SZ, L"C:\\a"));
  EXPECT_EQ(AddToUserPath(key.Where(), L"C:\\a;b").kind, PathChangeKind::FolderUnfit);
  EXPECT_EQ(RemoveFromUserPath(key.Where(), L"C:\\a;b").kind, PathChangeKind::FolderUnfit);
  EXPECT_EQ(key.Get(), StringValue(REG_SZ, L"C:\\a"));
}

}  // namespace

#endif
