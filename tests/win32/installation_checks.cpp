// Checks of the installer's work, run by scripts/test-windows inside the Wine
// prefix it installs into, not by CTest: the Installed tests after a silent
// install, the Uninstalled tests after a silent uninstall. The program's
// files, its Start-menu shortcut (its target and working folder), its entry
// in Apps & features, and the program started from the shortcut as the
// shell starts it, which makes Txt, Cip and Dest in its working folder.

#include <windows.h>
// After windows.h, which they need.
#include <gtest/gtest.h>
#include <objbase.h>
#include <shlobj.h>
#include <shobjidl.h>

#include <cwchar>
#include <optional>
#include <string>

#include "platform/running_mark.h"
#include "win32/wide_text.h"

namespace {

const wchar_t* const EntryKey = L"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\txtcip";

std::wstring KnownFolder(REFKNOWNFOLDERID id) {
  wchar_t* path = nullptr;
  std::wstring folder;
  if (SUCCEEDED(SHGetKnownFolderPath(id, 0, nullptr, &path))) folder = path;
  CoTaskMemFree(path);
  return folder;
}

std::wstring InstallFolder() { return KnownFolder(FOLDERID_LocalAppData) + L"\\Programs\\txtcip"; }
std::wstring WorkingFolder() { return KnownFolder(FOLDERID_Documents) + L"\\txtcip"; }
std::wstring Shortcut() { return KnownFolder(FOLDERID_Programs) + L"\\txtcip.lnk"; }
std::wstring CliShortcut() { return KnownFolder(FOLDERID_Programs) + L"\\txtcip-cli.lnk"; }

bool Exists(const std::wstring& path) {
  return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

bool IsFolder(const std::wstring& path) {
  const DWORD attributes = GetFileAttributesW(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

std::optional<std::wstring> EntryText(const wchar_t* name) {
  wchar_t value[2048];
  DWORD size = sizeof value;
  if (RegGetValueW(HKEY_CURRENT_USER, EntryKey, name, RRF_RT_REG_SZ, nullptr, value, &size) !=
      ERROR_SUCCESS)
    return std::nullopt;
  return std::wstring(value);
}

std::optional<DWORD> EntryNumber(const wchar_t* name) {
  DWORD value = 0;
  DWORD size = sizeof value;
  if (RegGetValueW(HKEY_CURRENT_USER, EntryKey, name, RRF_RT_REG_DWORD, nullptr, &value, &size) !=
      ERROR_SUCCESS)
    return std::nullopt;
  return value;
}

std::string Show(const std::optional<std::wstring>& text) {
  return text ? Utf8FromWide(*text) : std::string("(none)");
}

// COM for the shortcut, for one test.
class Com {
 public:
  Com() { CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED); }
  ~Com() { CoUninitialize(); }
  Com(const Com&) = delete;
  Com& operator=(const Com&) = delete;
};

struct ShortcutParts {
  std::wstring target;
  std::wstring workingFolder;
  std::wstring arguments;
};

std::optional<ShortcutParts> ReadShortcut(const std::wstring& path) {
  IShellLinkW* link = nullptr;
  if (FAILED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                              reinterpret_cast<void**>(&link))))
    return std::nullopt;
  std::optional<ShortcutParts> parts;
  IPersistFile* file = nullptr;
  if (SUCCEEDED(link->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&file)))) {
    wchar_t target[MAX_PATH * 4] = {};
    wchar_t folder[MAX_PATH * 4] = {};
    wchar_t arguments[MAX_PATH * 4] = {};
    if (SUCCEEDED(file->Load(path.c_str(), STGM_READ)) &&
        SUCCEEDED(link->GetPath(target, MAX_PATH * 4, nullptr, SLGP_RAWPATH)) &&
        SUCCEEDED(link->GetWorkingDirectory(folder, MAX_PATH * 4)) &&
        SUCCEEDED(link->GetArguments(arguments, MAX_PATH * 4)))
      parts = ShortcutParts{target, folder, arguments};
    file->Release();
  }
  link->Release();
  return parts;
}

// The user's own PATH as scripts/test-windows sets it before the install:
// the installer adds to it and the uninstaller leaves it as it was.
const wchar_t* const PathBefore = L"C:\\existing;C:\\other";

std::optional<std::wstring> UserPath() {
  wchar_t value[8192];
  DWORD size = sizeof value;
  if (RegGetValueW(HKEY_CURRENT_USER, L"Environment", L"Path",
                   RRF_RT_REG_SZ | RRF_RT_REG_EXPAND_SZ | RRF_NOEXPAND, nullptr, value,
                   &size) != ERROR_SUCCESS)
    return std::nullopt;
  return std::wstring(value);
}

// Whether a copy of txtcip or txtcip-cli holds the mark the installer looks
// for, looked at for up to `seconds`: a program just started needs a moment.
bool MarkHeldWithin(int seconds) {
  for (int tries = 0; tries <= seconds * 10; ++tries) {
    const HANDLE mark = OpenMutexW(SYNCHRONIZE, FALSE, RunningMarkName);
    if (mark != nullptr) {
      CloseHandle(mark);
      return true;
    }
    Sleep(100);
  }
  return false;
}

// Names compare without letter case on Windows.
bool SameName(const std::wstring& a, const std::wstring& b) {
  return CompareStringOrdinal(a.c_str(), static_cast<int>(a.size()), b.c_str(),
                              static_cast<int>(b.size()), TRUE) == CSTR_EQUAL;
}

TEST(Installed, ProgramFilesAreInTheUsersProgramsFolder) {
  for (const wchar_t* name :
       {L"txtcip.exe", L"txtcip-cli.exe", L"README.txt", L"LICENSE.txt", L"Uninstall.exe"}) {
    SCOPED_TRACE(Utf8FromWide(name));
    EXPECT_TRUE(Exists(InstallFolder() + L"\\" + name)) << Utf8FromWide(InstallFolder());
  }
}

TEST(Installed, ShortcutStartsTheProgramInItsOwnWorkingFolder) {
  Com com;
  const std::optional<ShortcutParts> parts = ReadShortcut(Shortcut());
  ASSERT_TRUE(parts) << "no shortcut at " << Utf8FromWide(Shortcut());
  EXPECT_TRUE(SameName(parts->target, InstallFolder() + L"\\txtcip.exe"))
      << Utf8FromWide(parts->target);
  EXPECT_TRUE(SameName(parts->workingFolder, WorkingFolder()))
      << Utf8FromWide(parts->workingFolder);
  EXPECT_TRUE(IsFolder(WorkingFolder())) << "the installer makes the working folder";
}

// The command line's entry opens a command prompt in the working folder
// that shows txtcip-cli's help.
TEST(Installed, CommandLineShortcutOpensACommandPromptWithItsHelp) {
  Com com;
  const std::optional<ShortcutParts> parts = ReadShortcut(CliShortcut());
  ASSERT_TRUE(parts) << "no shortcut at " << Utf8FromWide(CliShortcut());
  EXPECT_NE(Utf8FromWide(parts->target).find("cmd.exe"), std::string::npos)
      << Utf8FromWide(parts->target);
  EXPECT_NE(parts->arguments.find(InstallFolder() + L"\\txtcip-cli.exe\" /?"), std::wstring::npos)
      << Utf8FromWide(parts->arguments);
  EXPECT_TRUE(SameName(parts->workingFolder, WorkingFolder()))
      << Utf8FromWide(parts->workingFolder);
}

TEST(Installed, AppsAndFeaturesHaveTheEntry) {
  const std::wstring install = InstallFolder();
  const struct {
    const wchar_t* name;
    std::wstring value;
  } texts[] = {
      {L"DisplayName", L"txtcip"},
      {L"DisplayVersion", WideFromUtf8(TXTCIP_VERSION)},
      {L"Publisher", L"The txtcip developers"},
      {L"InstallLocation", install},
      {L"DisplayIcon", install + L"\\txtcip.exe"},
      {L"UninstallString", L"\"" + install + L"\\Uninstall.exe\""},
      {L"QuietUninstallString", L"\"" + install + L"\\Uninstall.exe\" /S"},
  };
  for (const auto& text : texts) {
    const std::optional<std::wstring> value = EntryText(text.name);
    EXPECT_TRUE(value && SameName(*value, text.value))
        << Utf8FromWide(text.name) << ": " << Show(value) << ", not " << Utf8FromWide(text.value);
  }
  // The size in KiB: at least the program's own.
  WIN32_FILE_ATTRIBUTE_DATA program{};
  ASSERT_TRUE(
      GetFileAttributesExW((install + L"\\txtcip.exe").c_str(), GetFileExInfoStandard, &program));
  const std::optional<DWORD> size = EntryNumber(L"EstimatedSize");
  ASSERT_TRUE(size);
  EXPECT_GE(*size, program.nFileSizeLow / 1024);
  EXPECT_LT(*size, 64u * 1024) << "KiB, not bytes";
  EXPECT_EQ(EntryNumber(L"NoModify"), std::optional<DWORD>(1));
}

// The program started as the shell starts a shortcut: its target, in its
// working folder. It shows its message of an empty folder and waits there,
// so it is ended once the folders are there.
TEST(Installed, ProgramStartedFromTheShortcutMakesItsFolders) {
  Com com;
  const std::optional<ShortcutParts> parts = ReadShortcut(Shortcut());
  ASSERT_TRUE(parts);
  const std::wstring base = WorkingFolder();
  ASSERT_FALSE(Exists(base + L"\\Txt")) << "Txt is there before the program started";
  std::wstring commandLine = L"\"" + parts->target + L"\"";
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION started{};
  ASSERT_TRUE(CreateProcessW(parts->target.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0,
                             nullptr, parts->workingFolder.c_str(), &startup, &started))
      << GetLastError();
  CloseHandle(started.hThread);
  bool made = false;
  for (int tries = 0; tries < 600 && !made; ++tries) {
    made = IsFolder(base + L"\\Txt") && IsFolder(base + L"\\Cip") && IsFolder(base + L"\\Dest");
    if (!made) Sleep(100);
  }
  wchar_t image[MAX_PATH * 4];
  DWORD length = MAX_PATH * 4;
  const bool named = QueryFullProcessImageNameW(started.hProcess, 0, image, &length) != 0;
  TerminateProcess(started.hProcess, 0);
  WaitForSingleObject(started.hProcess, 10000);
  CloseHandle(started.hProcess);

  EXPECT_TRUE(made) << "no Txt, Cip and Dest in " << Utf8FromWide(base);
  ASSERT_TRUE(named);
  EXPECT_TRUE(SameName(image, InstallFolder() + L"\\txtcip.exe")) << Utf8FromWide(image);
  // A file of the user's, which uninstalling must leave.
  const HANDLE memo = CreateFileW((base + L"\\Txt\\memo.txt").c_str(), GENERIC_WRITE, 0, nullptr,
                                  CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(memo, INVALID_HANDLE_VALUE);
  CloseHandle(memo);
}

// The description Explorer shows for a file, from its version information.
std::optional<std::wstring> FileDescription(const std::wstring& path) {
  DWORD handle = 0;
  const DWORD size = GetFileVersionInfoSizeW(path.c_str(), &handle);
  if (size == 0) return std::nullopt;
  std::wstring block(size / sizeof(wchar_t) + 1, L'\0');
  if (!GetFileVersionInfoW(path.c_str(), 0, size, block.data())) return std::nullopt;
  struct Translation {
    WORD language, codePage;
  }* translations = nullptr;
  UINT length = 0;
  if (!VerQueryValueW(block.data(), L"\\VarFileInfo\\Translation",
                      reinterpret_cast<void**>(&translations), &length) ||
      length < sizeof(Translation))
    return std::nullopt;
  wchar_t key[64];
  swprintf(key, 64, L"\\StringFileInfo\\%04x%04x\\FileDescription", translations->language,
           translations->codePage);
  wchar_t* text = nullptr;
  if (!VerQueryValueW(block.data(), key, reinterpret_cast<void**>(&text), &length) || length == 0)
    return std::nullopt;
  return std::wstring(text);
}

// The language chosen at the first install is kept, so that an upgrade and
// the uninstaller ask no more: a Japanese system's, since none was asked.
TEST(Installed, LanguageIsKeptForUpgradesAndTheUninstaller) {
  DWORD size = 0;
  wchar_t language[32];
  size = sizeof language;
  ASSERT_EQ(RegGetValueW(HKEY_CURRENT_USER, L"Software\\txtcip", L"Installer Language",
                         RRF_RT_REG_SZ, nullptr, language, &size),
            ERROR_SUCCESS);
  EXPECT_STREQ(language, L"1041");
}

// Explorer and Task Manager tell the uninstaller for what it is.
TEST(Installed, UninstallerDescribesItselfAsTheUninstaller) {
  EXPECT_EQ(Show(FileDescription(InstallFolder() + L"\\Uninstall.exe")),
            "txtcip " TXTCIP_VERSION " uninstaller");
}

// txtcip-cli is found in a command prompt: its folder is on the user's own
// PATH, once, after what was there.
TEST(Installed, CommandLineFolderIsOnTheUsersPath) {
  const std::optional<std::wstring> path = UserPath();
  ASSERT_TRUE(path);
  EXPECT_TRUE(SameName(*path, std::wstring(PathBefore) + L";" + InstallFolder()))
      << Utf8FromWide(*path);
}

// Run by scripts/test-windows while it keeps a copy of the program running,
// and once it has ended it.
TEST(Running, ProgramHoldsItsMark) { EXPECT_TRUE(MarkHeldWithin(60)); }
TEST(Running, NoProgramHoldsTheMark) { EXPECT_FALSE(MarkHeldWithin(0)); }

TEST(Uninstalled, ProgramShortcutAndEntryAreGoneAndTheWorkingFolderStays) {
  EXPECT_FALSE(Exists(InstallFolder())) << Utf8FromWide(InstallFolder());
  EXPECT_FALSE(Exists(Shortcut())) << Utf8FromWide(Shortcut());
  EXPECT_FALSE(Exists(CliShortcut())) << Utf8FromWide(CliShortcut());
  HKEY key = nullptr;
  EXPECT_NE(RegOpenKeyExW(HKEY_CURRENT_USER, EntryKey, 0, KEY_READ, &key), ERROR_SUCCESS);
  if (key != nullptr) RegCloseKey(key);
  EXPECT_TRUE(Exists(WorkingFolder() + L"\\Txt\\memo.txt"));
  EXPECT_TRUE(IsFolder(WorkingFolder() + L"\\Cip"));
  EXPECT_TRUE(IsFolder(WorkingFolder() + L"\\Dest"));
  // The user's PATH is as it was, and the language choice is gone.
  EXPECT_EQ(Show(UserPath()), Utf8FromWide(PathBefore));
  EXPECT_NE(RegOpenKeyExW(HKEY_CURRENT_USER, L"Software\\txtcip", 0, KEY_READ, &key),
            ERROR_SUCCESS);
}

}  // namespace
