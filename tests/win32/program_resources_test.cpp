// What txtcip.exe tells the system and Explorer about itself, read back from
// the built file the way the system reads it: its version information and
// its manifest. And what the manifest does: this test program embeds the
// same manifest and must get the common controls of version 6, under which
// the window's group boxes still draw their captions in their own colours.

#include <windows.h>
// After windows.h, which it needs.
#include <commctrl.h>
#include <gtest/gtest.h>
#include <uxtheme.h>

#include <cctype>
#include <string>
#include <vector>

#include "app/shared_state.h"
#include "support/listed_files.h"
#include "win32/form1.h"
#include "win32/wide_text.h"

namespace {

// A program the build puts beside this test program: txtcip.exe by default.
std::wstring ProgramPath(const wchar_t* name = L"txtcip.exe") {
  std::wstring path(32768, L'\0');
  const DWORD size = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
  path.resize(size);
  return path.substr(0, path.find_last_of(L'\\') + 1) + name;
}

class ProgramVersion : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::wstring program = ProgramPath();
    DWORD ignored = 0;
    const DWORD size = GetFileVersionInfoSizeW(program.c_str(), &ignored);
    ASSERT_NE(size, 0u) << "no version information in " << Utf8FromWide(program);
    block_.resize(size);
    ASSERT_TRUE(GetFileVersionInfoW(program.c_str(), 0, size, block_.data()));
  }

  // The value at `query` in the block, or nullptr.
  void* Value(const std::wstring& query, UINT* length = nullptr) {
    void* value = nullptr;
    UINT size = 0;
    if (!VerQueryValueW(block_.data(), query.c_str(), &value, &size)) return nullptr;
    if (length != nullptr) *length = size;
    return value;
  }

  std::vector<char> block_;
};

TEST_F(ProgramVersion, NumbersAreTheProjectsVersion) {
  UINT length = 0;
  const auto* fixed = static_cast<const VS_FIXEDFILEINFO*>(Value(L"\\", &length));
  ASSERT_NE(fixed, nullptr);
  ASSERT_GE(length, sizeof *fixed);
  EXPECT_EQ(fixed->dwSignature, 0xFEEF04BDu);
  const DWORD high = MAKELONG(TXTCIP_VERSION_MINOR, TXTCIP_VERSION_MAJOR);
  const DWORD low = MAKELONG(0, TXTCIP_VERSION_PATCH);
  EXPECT_EQ(fixed->dwFileVersionMS, high);
  EXPECT_EQ(fixed->dwFileVersionLS, low);
  EXPECT_EQ(fixed->dwProductVersionMS, high);
  EXPECT_EQ(fixed->dwProductVersionLS, low);
  EXPECT_EQ(fixed->dwFileType, static_cast<DWORD>(VFT_APP));
  EXPECT_EQ(fixed->dwFileFlags & fixed->dwFileFlagsMask, 0u) << "no debug or pre-release flag";
}

TEST_F(ProgramVersion, TextsAreInJapaneseAndName) {
  // The one language the texts are given in: Japanese, in UTF-16.
  UINT length = 0;
  const auto* translation = static_cast<const WORD*>(Value(L"\\VarFileInfo\\Translation", &length));
  ASSERT_NE(translation, nullptr);
  ASSERT_EQ(length, 2 * sizeof(WORD));
  EXPECT_EQ(translation[0], 0x0411);
  EXPECT_EQ(translation[1], 1200);

  const std::string version = TXTCIP_VERSION;
  const struct {
    const wchar_t* name;
    std::string text;
  } cases[] = {
      {L"FileDescription", "ファイルの暗号化／復元"},
      {L"ProductName", "txtcip"},
      {L"FileVersion", version},
      {L"ProductVersion", version},
      {L"LegalCopyright", "Copyright (c) 2026 The txtcip developers. MIT License."},
      {L"OriginalFilename", "txtcip.exe"},
      {L"CompanyName", "The txtcip developers"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(Utf8FromWide(c.name));
    const auto* text =
        static_cast<const wchar_t*>(Value(std::wstring(L"\\StringFileInfo\\041104B0\\") + c.name));
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(Utf8FromWide(text), c.text);
  }
}

// The manifest the loader reads: the resource of type RT_MANIFEST and name 1.
std::string ProgramManifest(const wchar_t* name = L"txtcip.exe") {
  const std::wstring program = ProgramPath(name);
  HMODULE module = LoadLibraryExW(program.c_str(), nullptr,
                                  LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
  if (module == nullptr) return {};
  std::string text;
  if (HRSRC found = FindResourceW(module, CREATEPROCESS_MANIFEST_RESOURCE_ID, RT_MANIFEST)) {
    if (HGLOBAL loaded = LoadResource(module, found))
      text.assign(static_cast<const char*>(LockResource(loaded)), SizeofResource(module, found));
  }
  FreeLibrary(module);
  return text;
}

TEST(ProgramManifest, DeclaresWhatTheProgramNeeds) {
  const std::string manifest = ProgramManifest();
  ASSERT_FALSE(manifest.empty()) << "no manifest in txtcip.exe";
  const struct {
    const char* what;
    const char* text;
  } entries[] = {
      {"no rights beyond the user's",
       R"(<requestedExecutionLevel level="asInvoker" uiAccess="false"/>)"},
      {"common controls 6", R"(name="Microsoft.Windows.Common-Controls" version="6.0.0.0")"},
      {"Windows 10 and 11", "{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}"},
      {"Windows 8.1", "{1f676c76-80e1-4239-95bb-83d0f6d0da78}"},
      {"Windows 8", "{4a2f28e3-53b9-4441-ba9c-d69d4a4a6e38}"},
      {"Windows 7", "{35138b9a-5d96-4fbd-8e2d-a2440225f93a}"},
      {"long paths", ">true</longPathAware>"},
      {"per-monitor DPI v2", ">PerMonitorV2, PerMonitor</dpiAwareness>"},
      {"per-monitor DPI before Windows 10", ">true/pm</dpiAware>"},
  };
  for (const auto& entry : entries)
    EXPECT_NE(manifest.find(entry.text), std::string::npos) << entry.what << ": " << entry.text;
  EXPECT_NE(manifest.find(std::string("version=\"") + TXTCIP_VERSION + ".0\""), std::string::npos)
      << "the assembly's version is the project's";
}

// txtcip-cli.exe tells the system and Explorer what txtcip.exe tells, but
// for the window's own needs (its controls, its scale).
TEST(CommandLineProgram, CarriesItsVersionAndManifest) {
  const std::wstring program = ProgramPath(L"txtcip-cli.exe");
  DWORD ignored = 0;
  const DWORD size = GetFileVersionInfoSizeW(program.c_str(), &ignored);
  ASSERT_NE(size, 0u) << "no version information in txtcip-cli.exe";
  std::vector<char> block(size);
  ASSERT_TRUE(GetFileVersionInfoW(program.c_str(), 0, size, block.data()));
  const struct {
    const wchar_t* name;
    std::string text;
  } texts[] = {
      {L"OriginalFilename", "txtcip-cli.exe"},
      {L"FileDescription", "ファイルの暗号化／復元（コマンドライン）"},
      {L"FileVersion", TXTCIP_VERSION},
      {L"ProductName", "txtcip"},
  };
  for (const auto& t : texts) {
    SCOPED_TRACE(Utf8FromWide(t.name));
    void* value = nullptr;
    UINT length = 0;
    ASSERT_TRUE(VerQueryValueW(block.data(),
                               (std::wstring(L"\\StringFileInfo\\041104B0\\") + t.name).c_str(),
                               &value, &length));
    EXPECT_EQ(Utf8FromWide(static_cast<const wchar_t*>(value)), t.text);
  }
  const std::string manifest = ProgramManifest(L"txtcip-cli.exe");
  ASSERT_FALSE(manifest.empty()) << "no manifest in txtcip-cli.exe";
  for (const char* text : {R"(<requestedExecutionLevel level="asInvoker" uiAccess="false"/>)",
                           "{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}", ">true</longPathAware>"})
    EXPECT_NE(manifest.find(text), std::string::npos) << text;
}

// The loader gives a program whose manifest asks for them the common
// controls of version 6, from the side-by-side store, and they, not the
// system's window library, then make the buttons, labels, fields and lists,
// in the system's current style. (Wine's version 6 reports itself as 5, so
// the version number cannot tell.)
TEST(ProgramManifest, BringsCommonControlsSix) {
  INITCOMMONCONTROLSEX controls{sizeof controls, ICC_WIN95_CLASSES};
  ASSERT_TRUE(InitCommonControlsEx(&controls));
  HMODULE comctl = GetModuleHandleW(L"comctl32.dll");
  ASSERT_NE(comctl, nullptr);
  wchar_t path[MAX_PATH * 4];
  const DWORD length = GetModuleFileNameW(comctl, path, MAX_PATH * 4);
  std::string loaded = Utf8FromWide(std::wstring_view(path, length));
  for (char& c : loaded) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  EXPECT_NE(loaded.find("\\winsxs\\"), std::string::npos) << loaded;
  EXPECT_NE(loaded.find("microsoft.windows.common-controls_6595b64144ccf1df_6."), std::string::npos)
      << loaded;

  for (const wchar_t* kind : {L"BUTTON", L"STATIC", L"EDIT", L"LISTBOX"}) {
    HWND control = CreateWindowExW(0, kind, L"", 0, 0, 0, 10, 10, nullptr, nullptr,
                                   GetModuleHandleW(nullptr), nullptr);
    ASSERT_NE(control, nullptr);
    // The module the control's window procedure lies in.
    const auto procedure = reinterpret_cast<LPCWSTR>(GetWindowLongPtrW(control, GWLP_WNDPROC));
    HMODULE owner = nullptr;
    EXPECT_TRUE(GetModuleHandleExW(
        GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
        procedure, &owner));
    EXPECT_EQ(owner, comctl) << Utf8FromWide(kind);
    DestroyWindow(control);
  }
}

// Under the common controls 6 a themed group box draws its caption in the
// theme's colour; the window's group boxes go without a theme, so that their
// captions keep the window's maroon and blue. (The fields and the list keep
// the theme: they are to look as the system's do.)
TEST(ProgramManifest, GroupBoxesKeepTheirOwnColours) {
  SharedState state;
  ListedFiles files{{".", "..", "a.txt"}, {}};
  TForm1 form(state, files);
  for (const char* name : {"GroupBox1", "GroupBox2", "GroupBox3"}) {
    HWND group = form.Control(name);
    ASSERT_NE(group, nullptr) << name;
    EXPECT_EQ(GetWindowTheme(group), nullptr) << name;
  }
}

}  // namespace
