// Checks of the installer's work, run by scripts/check-windows-installer in
// the Wine prefix it installs into, not by CTest: the Installed tests after
// an install, the Uninstalled tests after an uninstall. The program's files,
// its Start-menu shortcut (its target and working folder), its entry in
// Apps & features, the user's PATH, and the program started from the
// shortcut as the shell starts it, which makes Txt, Cip and Dest in its
// working folder. Some do what the script cannot do as well from outside:
// set the user's PATH before an install (Prepare), run the entry's silent
// uninstall as a deployment tool runs it (QuietUninstall), and go through
// the installer's pages as a user does (Interactive).

#include <windows.h>
// After windows.h, which they need.
#include <gtest/gtest.h>
#include <objbase.h>
#include <shlobj.h>
#include <shobjidl.h>
#include <tlhelp32.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <optional>
#include <string>
#include <vector>

#include "platform/win32_running_programs.h"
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
// The name the Start menu and Apps & features show, which a search in
// either language finds.
const wchar_t* const DisplayName = L"txtcip ファイルの暗号化／復元";
std::wstring Shortcut() { return KnownFolder(FOLDERID_Programs) + L"\\" + DisplayName + L".lnk"; }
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

// A registry value as it is stored: its type and its bytes.
struct RawValue {
  DWORD type = REG_NONE;
  std::vector<BYTE> bytes;
  bool operator==(const RawValue&) const = default;
};

std::optional<RawValue> ReadRaw(const wchar_t* key, const wchar_t* name) {
  HKEY opened = nullptr;
  if (RegOpenKeyExW(HKEY_CURRENT_USER, key, 0, KEY_QUERY_VALUE, &opened) != ERROR_SUCCESS)
    return std::nullopt;
  RawValue raw;
  DWORD size = 0;
  std::optional<RawValue> read;
  if (RegQueryValueExW(opened, name, nullptr, &raw.type, nullptr, &size) == ERROR_SUCCESS) {
    raw.bytes.resize(size);
    if (RegQueryValueExW(opened, name, nullptr, &raw.type, raw.bytes.data(), &size) ==
        ERROR_SUCCESS) {
      raw.bytes.resize(size);
      read = raw;
    }
  }
  RegCloseKey(opened);
  return read;
}

bool WriteRaw(const wchar_t* key, const wchar_t* name, const RawValue& raw) {
  return RegSetKeyValueW(HKEY_CURRENT_USER, key, name, raw.type, raw.bytes.data(),
                         static_cast<DWORD>(raw.bytes.size())) == ERROR_SUCCESS;
}

RawValue StringValue(DWORD type, const std::wstring& text) {
  RawValue raw{type, {}};
  const auto* bytes = reinterpret_cast<const BYTE*>(text.c_str());
  raw.bytes.assign(bytes, bytes + (text.size() + 1) * sizeof(wchar_t));
  return raw;
}

std::wstring TextOf(const RawValue& raw) {
  std::wstring text(raw.bytes.size() / sizeof(wchar_t), L'\0');
  std::memcpy(text.data(), raw.bytes.data(), text.size() * sizeof(wchar_t));
  if (!text.empty() && text.back() == L'\0') text.pop_back();
  return text;
}

std::string Show(const std::optional<RawValue>& raw) {
  if (!raw) return "(none)";
  const std::string text = Utf8FromWide(TextOf(*raw));
  return "type " + std::to_string(raw->type) + ", " + std::to_string(text.size()) + " bytes: " +
         (text.size() > 80 ? text.substr(0, 40) + "..." + text.substr(text.size() - 40) : text);
}

const wchar_t* const EnvironmentKey = L"Environment";
// Where the Prepare tests keep the PATH they gave the user, for the checks
// after the install and the uninstall.
const wchar_t* const SavedKey = L"Software\\txtcip-tests";

// Gives the user a PATH of `length` characters, of entries as users have
// them (Japanese names, %VARIABLES%, an empty one), and keeps a copy.
void PrepareUserPath(std::size_t length, DWORD type, bool trailingSeparator) {
  const std::wstring parts[] = {L"C:\\Windows\\system32", L"%USERPROFILE%\\bin", L"",
                                L"D:\\ツール\\日本語", L"C:\\Program Files\\Tool"};
  std::wstring path;
  for (std::size_t i = 0; path.size() < length; ++i) {
    if (i > 0) path += L';';
    path += parts[i % std::size(parts)] + std::to_wstring(i);
  }
  path.resize(length - 1);
  if (path.back() == L';') path.back() = L'x';
  path += trailingSeparator ? L';' : L'x';
  const RawValue value = StringValue(type, path);
  ASSERT_TRUE(WriteRaw(EnvironmentKey, L"Path", value));
  ASSERT_TRUE(WriteRaw(SavedKey, L"PathBefore", value));
}

std::optional<RawValue> UserPath() { return ReadRaw(EnvironmentKey, L"Path"); }
std::optional<RawValue> PathBefore() { return ReadRaw(SavedKey, L"PathBefore"); }

// Whether a program runs from the install folder, or from the folder
// TXTCIP_RUNNING_FOLDER names, looked at for up to `seconds`: a program
// just started needs a moment.
bool ProgramRunsWithin(int seconds) {
  const char* named = std::getenv("TXTCIP_RUNNING_FOLDER");
  const std::wstring folder = named != nullptr ? WideFromUtf8(named) : InstallFolder();
  for (int tries = 0; tries <= seconds * 10; ++tries) {
    if (ProgramsRunningFrom(folder, 0).kind == RunningKind::SomeRun) return true;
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
  for (const wchar_t* name : {L"txtcip.exe", L"txtcip-start.exe", L"txtcip-cli.exe", L"README.txt",
                              L"LICENSE.txt", L"Uninstall.exe"}) {
    SCOPED_TRACE(Utf8FromWide(name));
    EXPECT_TRUE(Exists(InstallFolder() + L"\\" + name)) << Utf8FromWide(InstallFolder());
  }
}

TEST(Installed, ShortcutStartsTheProgramInItsOwnWorkingFolder) {
  Com com;
  const std::optional<ShortcutParts> parts = ReadShortcut(Shortcut());
  ASSERT_TRUE(parts) << "no shortcut at " << Utf8FromWide(Shortcut());
  EXPECT_FALSE(Exists(KnownFolder(FOLDERID_Programs) + L"\\txtcip.lnk"))
      << "the entry of the older name is still there";
  EXPECT_TRUE(SameName(parts->target, InstallFolder() + L"\\txtcip-start.exe"))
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
      {L"DisplayName", DisplayName},
      {L"URLInfoAbout", WideFromUtf8(TXTCIP_HOMEPAGE)},
      {L"HelpLink", WideFromUtf8(TXTCIP_HOMEPAGE)},
      {L"DisplayVersion", WideFromUtf8(TXTCIP_VERSION)},
      {L"Publisher", L"The txtcip developers"},
      {L"InstallLocation", install},
      {L"DisplayIcon", install + L"\\txtcip.exe"},
      {L"UninstallString", L"\"" + install + L"\\Uninstall.exe\""},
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
  // The silent uninstall runs the uninstaller in place, which QuietUninstall
  // tries.
  const std::optional<std::wstring> quiet = EntryText(L"QuietUninstallString");
  ASSERT_TRUE(quiet);
  EXPECT_NE(quiet->find(L"\"" + install + L"\\Uninstall.exe\" /S _?=" + install + L"&"),
            std::wstring::npos)
      << Utf8FromWide(*quiet);
}

// The program a process started, found by its parent: 0 when none runs.
DWORD ChildOf(DWORD parent) {
  const HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
  if (snapshot == INVALID_HANDLE_VALUE) return 0;
  PROCESSENTRY32W entry{};
  entry.dwSize = sizeof entry;
  DWORD child = 0;
  for (BOOL more = Process32FirstW(snapshot, &entry); more && child == 0;
       more = Process32NextW(snapshot, &entry))
    if (entry.th32ParentProcessID == parent) child = entry.th32ProcessID;
  CloseHandle(snapshot);
  return child;
}

// The program started from the shortcut's target, as the shell starts it
// when the working folder is gone (the user renamed it): in some other
// folder, here the temporary one. The target makes the working folder
// again and starts the program there, which shows its message of an empty
// folder and waits, so it is ended once its folders are there.
TEST(Installed, ProgramStartedFromTheShortcutMakesItsFolders) {
  Com com;
  const std::optional<ShortcutParts> parts = ReadShortcut(Shortcut());
  ASSERT_TRUE(parts);
  const std::wstring base = WorkingFolder();
  ASSERT_FALSE(Exists(base + L"\\Txt")) << "Txt is there before the program started";
  ASSERT_TRUE(RemoveDirectoryW(base.c_str())) << GetLastError();
  wchar_t temporary[MAX_PATH + 1];
  ASSERT_NE(GetTempPathW(MAX_PATH + 1, temporary), 0u);
  std::wstring commandLine = L"\"" + parts->target + L"\"";
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION started{};
  ASSERT_TRUE(CreateProcessW(parts->target.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0,
                             nullptr, temporary, &startup, &started))
      << GetLastError();
  CloseHandle(started.hThread);
  DWORD program = 0;
  bool made = false;
  for (int tries = 0; tries < 600 && !(made && program != 0); ++tries) {
    if (program == 0) program = ChildOf(started.dwProcessId);
    made = IsFolder(base + L"\\Txt") && IsFolder(base + L"\\Cip") && IsFolder(base + L"\\Dest");
    if (!(made && program != 0)) Sleep(100);
  }
  WaitForSingleObject(started.hProcess, 10000);
  DWORD startCode = 1;
  GetExitCodeProcess(started.hProcess, &startCode);
  CloseHandle(started.hProcess);
  ASSERT_NE(program, 0u) << "the shortcut's target started no program";
  const HANDLE running = OpenProcess(
      PROCESS_QUERY_LIMITED_INFORMATION | PROCESS_TERMINATE | SYNCHRONIZE, FALSE, program);
  ASSERT_NE(running, nullptr) << GetLastError();
  wchar_t image[MAX_PATH * 4];
  DWORD length = MAX_PATH * 4;
  const bool named = QueryFullProcessImageNameW(running, 0, image, &length) != 0;
  TerminateProcess(running, 0);
  WaitForSingleObject(running, 10000);
  CloseHandle(running);

  EXPECT_EQ(startCode, 0u);
  EXPECT_FALSE(Exists(std::wstring(temporary) + L"Txt")) << "the program made Txt where it started";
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

// The PATHs the user has before an install, which the trial chooses: one
// longer than the installer's own strings hold, and one too long to take
// the folder.
TEST(Prepare, UserPathOf2000CharactersEndingWithASeparator) { PrepareUserPath(2000, REG_SZ, true); }
TEST(Prepare, UserPathTooLongToTakeTheFolder) { PrepareUserPath(32760, REG_EXPAND_SZ, false); }

// txtcip-cli is found in a command prompt: its folder is on the user's own
// PATH, once, after what was there, which is kept to the character with its
// type; a separator that ended it ends it still.
TEST(Installed, CommandLineFolderIsOnTheUsersPath) {
  const std::optional<RawValue> before = PathBefore();
  ASSERT_TRUE(before);
  const std::wstring was = TextOf(*before);
  const std::wstring expected =
      was.back() == L';' ? was + InstallFolder() + L";" : was + L";" + InstallFolder();
  EXPECT_EQ(Show(UserPath()), Show(StringValue(before->type, expected)));
}

// A PATH the installer could not change whole is as it was.
TEST(LeftAlone, UsersPathIsAsItWas) { EXPECT_EQ(Show(UserPath()), Show(PathBefore())); }

// Run by the trial while it keeps a copy of the program running, and once
// it has ended it.
TEST(Running, ProgramRunsFromTheFolder) { EXPECT_TRUE(ProgramRunsWithin(60)); }
TEST(Running, NoProgramRunsFromTheFolder) { EXPECT_FALSE(ProgramRunsWithin(0)); }

// The entry's silent uninstall, run as a deployment tool runs it: its
// command line, waited for, and its exit code read.
std::optional<DWORD> RunQuietUninstall() {
  std::optional<std::wstring> command = EntryText(L"QuietUninstallString");
  if (!command) return std::nullopt;
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION started{};
  if (!CreateProcessW(nullptr, command->data(), nullptr, nullptr, FALSE, CREATE_NO_WINDOW, nullptr,
                      nullptr, &startup, &started))
    return std::nullopt;
  CloseHandle(started.hThread);
  std::optional<DWORD> exitCode;
  DWORD code = 0;
  if (WaitForSingleObject(started.hProcess, 100000) == WAIT_OBJECT_0 &&
      GetExitCodeProcess(started.hProcess, &code))
    exitCode = code;
  CloseHandle(started.hProcess);
  return exitCode;
}

// What the user's temporary folder holds, where NSIS's uninstaller would
// leave a copy of itself (~nsu*.tmp) and each its helper's folder.
std::vector<std::wstring> TemporaryNames() {
  wchar_t temp[MAX_PATH + 1];
  const DWORD length = GetTempPathW(MAX_PATH + 1, temp);
  std::vector<std::wstring> found;
  WIN32_FIND_DATAW entry{};
  const HANDLE search = FindFirstFileW((std::wstring(temp, length) + L"*").c_str(), &entry);
  if (search == INVALID_HANDLE_VALUE) return found;
  do found.push_back(entry.cFileName);
  while (FindNextFileW(search, &entry));
  FindClose(search);
  return found;
}

std::vector<std::wstring> InstalledNames() {
  std::vector<std::wstring> names;
  WIN32_FIND_DATAW entry{};
  const HANDLE search = FindFirstFileW((InstallFolder() + L"\\*").c_str(), &entry);
  if (search == INVALID_HANDLE_VALUE) return names;
  do
    if (entry.cFileName[0] != L'.') names.push_back(entry.cFileName);
  while (FindNextFileW(search, &entry));
  FindClose(search);
  return names;
}

// With a program of the folder running, or a file of it held by another
// program, the uninstall removes nothing and says so with its error level
// once it has ended.
TEST(QuietUninstall, IsRefusedAndRemovesNothing) {
  const std::vector<std::wstring> before = InstalledNames();
  ASSERT_FALSE(before.empty());
  EXPECT_EQ(RunQuietUninstall(), std::optional<DWORD>(2));
  EXPECT_EQ(InstalledNames(), before);
  EXPECT_TRUE(EntryText(L"DisplayName"));
  EXPECT_TRUE(Exists(InstallFolder() + L"\\Uninstall.exe"));
  EXPECT_TRUE(Exists(Shortcut()));
}

// Otherwise it has removed everything, the uninstaller and its folder
// among them, by the time it ends with success, and leaves nothing in the
// temporary folder.
TEST(QuietUninstall, HasRemovedEverythingWhenItEnds) {
  const std::vector<std::wstring> temporaryBefore = TemporaryNames();
  EXPECT_EQ(RunQuietUninstall(), std::optional<DWORD>(0));
  EXPECT_FALSE(Exists(InstallFolder())) << Utf8FromWide(InstallFolder());
  EXPECT_FALSE(EntryText(L"DisplayName"));
  EXPECT_FALSE(Exists(Shortcut()));
  EXPECT_EQ(TemporaryNames(), temporaryBefore);
}

// The installer's windows, driven as a user drives them: each page's
// default button pressed once the page is there, the language box
// answered with the language it offers, and on the finish page the start
// of the program unticked; what every window said is kept.
class InstallerDriver {
 public:
  explicit InstallerDriver(DWORD process) : process_(process) {}

  // Acts on what is open now; false once the finish page has been left.
  bool Step() {
    std::vector<HWND> windows;
    const std::pair<DWORD, std::vector<HWND>*> wanted{process_, &windows};
    EnumWindows(
        [](HWND window, LPARAM found) {
          auto* of = reinterpret_cast<std::pair<DWORD, std::vector<HWND>*>*>(found);
          DWORD owner = 0;
          GetWindowThreadProcessId(window, &owner);
          if (owner == of->first && IsWindowVisible(window)) of->second->push_back(window);
          return TRUE;
        },
        reinterpret_cast<LPARAM>(&wanted));
    for (HWND window : windows) {
      // The wizard keeps a place (1018) for its pages, which no box has;
      // between two pages it shows none.
      if (GetDlgItem(window, 1018) == nullptr) {
        AnswerBox(window);
        continue;
      }
      const HWND page = Page(window);
      if (page == nullptr) continue;
      // A page is read once it has stood for a few steps, its controls all
      // made; its button is pressed again should the page stay.
      if (page != page_) {
        page_ = page;
        steps_ = 0;
      }
      if (Has(page, L"msctls_progress32") || ++steps_ % 20 != 3) continue;
      const std::vector<std::wstring> texts = Texts(page);
      if (steps_ == 3) said_.insert(said_.end(), texts.begin(), texts.end());
      const HWND startBox = CheckBox(page);
      if (startBox != nullptr) {
        SendMessageW(startBox, BM_SETCHECK, BST_UNCHECKED, 0);
        finishPage_ = texts;
        for (HWND child : Children(page))
          if (Text(child).find(L"PATH") != std::wstring::npos) CheckShowsWhole(page, child);
        finished_ = true;
      }
      Press(window, IDOK);
    }
    return !finished_;
  }

  const std::vector<std::wstring>& Said() const { return said_; }
  const std::vector<std::wstring>& FinishPage() const { return finishPage_; }
  const std::vector<std::wstring>& Boxes() const { return boxes_; }
  const std::vector<std::wstring>& LanguageBox() const { return languageBox_; }
  // What kept a text of the finish page from showing whole.
  const std::vector<std::wstring>& Unseen() const { return unseen_; }

 private:
  static void Press(HWND window, int button) {
    PostMessageW(window, WM_COMMAND, MAKEWPARAM(button, BN_CLICKED),
                 reinterpret_cast<LPARAM>(GetDlgItem(window, button)));
  }

  static std::wstring ClassOf(HWND window) {
    wchar_t name[64];
    const int length = GetClassNameW(window, name, 64);
    return std::wstring(name, static_cast<std::size_t>(length));
  }

  static std::vector<HWND> Children(HWND parent) {
    std::vector<HWND> children;
    EnumChildWindows(
        parent,
        [](HWND child, LPARAM found) {
          reinterpret_cast<std::vector<HWND>*>(found)->push_back(child);
          return TRUE;
        },
        reinterpret_cast<LPARAM>(&children));
    return children;
  }

  // The page a wizard shows, a dialog inside its window; none in a box.
  static HWND Page(HWND window) {
    for (HWND child = FindWindowExW(window, nullptr, L"#32770", nullptr); child != nullptr;
         child = FindWindowExW(window, child, L"#32770", nullptr))
      if (IsWindowVisible(child)) return child;
    return nullptr;
  }

  static bool Has(HWND parent, const wchar_t* className) {
    for (HWND child : Children(parent))
      if (ClassOf(child) == className) return true;
    return false;
  }

  static std::wstring Text(HWND window) {
    std::wstring text(static_cast<std::size_t>(GetWindowTextLengthW(window)) + 1, L'\0');
    text.resize(static_cast<std::size_t>(
        GetWindowTextW(window, text.data(), static_cast<int>(text.size()))));
    return text;
  }

  static std::vector<std::wstring> Texts(HWND parent) {
    std::vector<std::wstring> texts;
    for (HWND child : Children(parent)) {
      const std::wstring text = Text(child);
      if (!text.empty()) texts.push_back(text);
    }
    return texts;
  }

  // Where a control stands on its page.
  static RECT PlaceOn(HWND page, HWND control) {
    RECT place{};
    GetWindowRect(control, &place);
    MapWindowPoints(nullptr, page, reinterpret_cast<POINT*>(&place), 2);
    return place;
  }

  // A text shows whole when it lies inside its page, over no other
  // control, and needs no more height in its font than its place has.
  void CheckShowsWhole(HWND page, HWND label) {
    RECT pageArea{};
    GetClientRect(page, &pageArea);
    const RECT place = PlaceOn(page, label);
    RECT inside{};
    if (!IntersectRect(&inside, &place, &pageArea) || !EqualRect(&inside, &place))
      unseen_.push_back(L"it reaches out of the page");
    for (HWND other : Children(page)) {
      RECT overlap{};
      const RECT otherPlace = PlaceOn(page, other);
      if (other != label && IsWindowVisible(other) && IntersectRect(&overlap, &place, &otherPlace))
        unseen_.push_back(L"it lies over \"" + Text(other) + L"\"");
    }
    const HDC context = GetDC(label);
    const HGDIOBJ before =
        SelectObject(context, reinterpret_cast<HGDIOBJ>(SendMessageW(label, WM_GETFONT, 0, 0)));
    RECT needed{0, 0, place.right - place.left, 0};
    const std::wstring text = Text(label);
    DrawTextW(context, text.c_str(), static_cast<int>(text.size()), &needed,
              DT_CALCRECT | DT_WORDBREAK | DT_EDITCONTROL);
    SelectObject(context, before);
    ReleaseDC(label, context);
    if (needed.bottom > place.bottom - place.top)
      unseen_.push_back(L"it needs " + std::to_wstring(needed.bottom) + L" pixels of height, not " +
                        std::to_wstring(place.bottom - place.top));
  }

  static HWND CheckBox(HWND page) {
    for (HWND child : Children(page)) {
      const auto style = static_cast<DWORD>(GetWindowLongPtrW(child, GWL_STYLE));
      if (ClassOf(child) == L"Button" &&
          ((style & BS_TYPEMASK) == BS_AUTOCHECKBOX || (style & BS_TYPEMASK) == BS_CHECKBOX))
        return child;
    }
    return nullptr;
  }

  // The language box takes the language TXTCIP_LANGUAGE names, the one
  // it offers otherwise; any other box is one the user should not have
  // met, and is cancelled.
  void AnswerBox(HWND box) {
    if (std::find(answered_.begin(), answered_.end(), box) != answered_.end()) return;
    answered_.push_back(box);
    for (HWND child : Children(box)) {
      if (ClassOf(child) != L"ComboBox") continue;
      for (const std::wstring& text : Texts(box)) languageBox_.push_back(text);
      if (const char* language = std::getenv("TXTCIP_LANGUAGE"))
        SendMessageW(child, CB_SELECTSTRING, static_cast<WPARAM>(-1),
                     reinterpret_cast<LPARAM>(WideFromUtf8(language).c_str()));
      Press(box, IDOK);
      return;
    }
    for (const std::wstring& text : Texts(box)) boxes_.push_back(text);
    Press(box, IDCANCEL);
  }

  DWORD process_;
  HWND page_ = nullptr;
  int steps_ = 0;
  bool finished_ = false;
  std::vector<HWND> answered_;
  std::vector<std::wstring> said_;
  std::vector<std::wstring> finishPage_;
  std::vector<std::wstring> boxes_;
  std::vector<std::wstring> languageBox_;
  std::vector<std::wstring> unseen_;
};

// The installer as a user runs it, started from TXTCIP_SETUP: through its
// pages to the end, where the finish page says that txtcip-cli was not put
// on the PATH, and how to use it, exactly when TXTCIP_PATH_NOTE is "1",
// in a text that shows whole.
TEST(Interactive, FinishPageSaysWhenTxtcipCliIsNotOnThePath) {
  const char* setup = std::getenv("TXTCIP_SETUP");
  const char* note = std::getenv("TXTCIP_PATH_NOTE");
  ASSERT_TRUE(setup != nullptr && note != nullptr) << "run by scripts/check-windows-installer";
  std::wstring commandLine = L"\"" + WideFromUtf8(setup) + L"\"";
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION started{};
  ASSERT_TRUE(CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr,
                             nullptr, &startup, &started))
      << GetLastError();
  CloseHandle(started.hThread);
  InstallerDriver driver(started.dwProcessId);
  bool ended = false;
  for (int tries = 0; tries < 900 && !ended; ++tries) {
    driver.Step();
    ended = WaitForSingleObject(started.hProcess, 100) == WAIT_OBJECT_0;
  }
  DWORD code = 1;
  if (!ended) TerminateProcess(started.hProcess, 1);
  GetExitCodeProcess(started.hProcess, &code);
  CloseHandle(started.hProcess);
  std::string said;
  for (const std::wstring& text : driver.Said()) said += Utf8FromWide(text) + "\n";
  ASSERT_TRUE(ended) << "the installer did not come to its end, after:\n" << said;
  EXPECT_EQ(code, 0u);
  for (const std::wstring& box : driver.Boxes()) ADD_FAILURE() << "a box: " << Utf8FromWide(box);
  for (const std::wstring& why : driver.Unseen())
    ADD_FAILURE() << "the note of the PATH does not show whole: " << Utf8FromWide(why);

  // The note names the PATH and the folder to put on it, which no other
  // text of the finish page does.
  ASSERT_FALSE(driver.FinishPage().empty()) << "no finish page";
  bool told = false;
  for (const std::wstring& text : driver.FinishPage())
    if (text.find(InstallFolder()) != std::wstring::npos &&
        text.find(L"PATH") != std::wstring::npos)
      told = true;
  EXPECT_EQ(told, std::string(note) == "1") << "the pages said:\n" << said;

  // The first install asks for the language (TXTCIP_LANGUAGE names the
  // answer), in the system's language, Japanese in the trial's prefix.
  if (std::getenv("TXTCIP_LANGUAGE") != nullptr) {
    std::string asked;
    for (const std::wstring& text : driver.LanguageBox()) asked += Utf8FromWide(text) + "\n";
    EXPECT_NE(asked.find("言語を選択してください"), std::string::npos) << "the language box said:\n"
                                                                       << asked;
  }
}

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
  // The user's PATH is as it was, to the character, and the language choice
  // is gone.
  EXPECT_EQ(Show(UserPath()), Show(PathBefore()));
  EXPECT_NE(RegOpenKeyExW(HKEY_CURRENT_USER, L"Software\\txtcip", 0, KEY_READ, &key),
            ERROR_SUCCESS);
}

}  // namespace
