// What txtcip.exe tells the system and Explorer about itself, read back from
// the built file the way the system reads it: its version information and
// its manifest, and the icon it shares with txtcip-cli.exe and the
// installer. And what the manifest does: this test program embeds the same
// manifest and must get the common controls of version 6, under which the
// window's group boxes still draw their captions in their own colours.

#include <windows.h>
// After windows.h, which it needs.
#include <commctrl.h>
#include <gtest/gtest.h>
#include <uxtheme.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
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

// The sizes the programs' icon is drawn at: Windows takes the small icon of
// the title bar and the task bar at 16 to 32 pixels and the large one at 32
// to 64, by the screen's scale, and Explorer's largest views at 256.
constexpr int IconSizes[] = {16, 20, 24, 32, 40, 48, 64, 256};

// One image of an icon: what the icon's directory says of it, and its bytes.
struct IconImage {
  int width = 0;
  int height = 0;
  int bitsPerPixel = 0;
  std::vector<BYTE> bytes;
  bool operator==(const IconImage&) const = default;
};

// The little-endian number at `offset`, or 0 past the end.
template <typename Number>
Number ReadAt(const std::vector<BYTE>& bytes, std::size_t offset) {
  Number value{};
  if (offset + sizeof value <= bytes.size())
    std::memcpy(&value, bytes.data() + offset, sizeof value);
  return value;
}

std::uint32_t ReadBigEndian(const std::vector<BYTE>& bytes, std::size_t offset) {
  std::uint32_t value = 0;
  for (std::size_t i = 0; i < 4 && offset + i < bytes.size(); ++i)
    value = value << 8 | bytes[offset + i];
  return value;
}

// An icon directory gives 256 pixels as 0.
int IconPixels(BYTE size) { return size == 0 ? 256 : size; }

// Keeps the name of the first resource listed, and ends the listing. A
// number is kept as "#number", as FindResourceW takes it.
BOOL CALLBACK KeepFirstName(HMODULE, LPCWSTR, LPWSTR name, LONG_PTR first) {
  *reinterpret_cast<std::wstring*>(first) =
      IS_INTRESOURCE(name) ? L"#" + std::to_wstring(reinterpret_cast<ULONG_PTR>(name)) : name;
  return FALSE;
}

// The images of the first icon of the program `name`, the one Explorer shows
// for the file, read as the system reads them: the group's directory
// (RT_GROUP_ICON), then each image by its number (RT_ICON).
std::vector<IconImage> ProgramIcon(const wchar_t* name) {
  const std::wstring program = ProgramPath(name);
  HMODULE module = LoadLibraryExW(program.c_str(), nullptr,
                                  LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
  if (module == nullptr) {
    ADD_FAILURE() << "cannot read " << Utf8FromWide(program);
    return {};
  }
  const auto resource = [module](LPCWSTR id, LPCWSTR type) {
    std::vector<BYTE> bytes;
    if (HRSRC found = FindResourceW(module, id, type)) {
      if (HGLOBAL loaded = LoadResource(module, found)) {
        const auto* data = static_cast<const BYTE*>(LockResource(loaded));
        bytes.assign(data, data + SizeofResource(module, found));
      }
    }
    return bytes;
  };
  std::wstring first;
  EnumResourceNamesW(module, RT_GROUP_ICON, KeepFirstName, reinterpret_cast<LONG_PTR>(&first));
  const std::vector<BYTE> group = resource(first.c_str(), RT_GROUP_ICON);
  // The directory: reserved, type (1, an icon) and count, then 14 bytes an
  // image: width, height, colours, reserved, planes, bits per pixel, size
  // and the image's number.
  const WORD count = ReadAt<WORD>(group, 4);
  std::vector<IconImage> images;
  if (ReadAt<WORD>(group, 2) != 1 || group.size() < 6 + std::size_t{14} * count) {
    ADD_FAILURE() << "no icon in " << Utf8FromWide(program);
  } else {
    for (std::size_t entry = 6; entry < 6 + std::size_t{14} * count; entry += 14)
      images.push_back({IconPixels(group[entry]), IconPixels(group[entry + 1]),
                        ReadAt<WORD>(group, entry + 6),
                        resource(MAKEINTRESOURCEW(ReadAt<WORD>(group, entry + 12)), RT_ICON)});
  }
  FreeLibrary(module);
  return images;
}

// The images of the icon file at `path`, whose directory is a group's, but
// with 16 bytes an image: each image's offset in the file stands in place of
// its number.
std::vector<IconImage> IconFile(const char* path) {
  std::ifstream in(std::filesystem::path(WideFromUtf8(path)), std::ios::binary);
  const std::vector<BYTE> file{std::istreambuf_iterator<char>(in), {}};
  const WORD count = ReadAt<WORD>(file, 4);
  std::vector<IconImage> images;
  if (ReadAt<WORD>(file, 2) != 1 || file.size() < 6 + std::size_t{16} * count) {
    ADD_FAILURE() << "no icon in " << path;
    return images;
  }
  for (std::size_t entry = 6; entry < 6 + std::size_t{16} * count; entry += 16) {
    const std::size_t size = ReadAt<DWORD>(file, entry + 8);
    const std::size_t offset = ReadAt<DWORD>(file, entry + 12);
    if (offset > file.size() || size > file.size() - offset) {
      ADD_FAILURE() << "an image lies past the end of " << path;
      return {};
    }
    const auto begin = file.begin() + static_cast<std::ptrdiff_t>(offset);
    images.push_back({IconPixels(file[entry]), IconPixels(file[entry + 1]),
                      ReadAt<WORD>(file, entry + 6),
                      std::vector<BYTE>(begin, begin + static_cast<std::ptrdiff_t>(size))});
  }
  return images;
}

// The programs' icon has a square image at each of IconSizes, in 32-bit
// colour, each of which the system reads: at 256 pixels a PNG with alpha,
// below that a DIB with some pixels fully clear and some fully opaque, its
// AND mask set on the clear ones and clear on the opaque ones.
void ExpectTheProgramsIcon(const std::vector<IconImage>& images) {
  std::vector<int> sizes;
  for (const IconImage& image : images) sizes.push_back(image.width);
  std::sort(sizes.begin(), sizes.end());
  EXPECT_EQ(sizes, std::vector<int>(std::begin(IconSizes), std::end(IconSizes)));
  for (const IconImage& image : images) {
    const int size = image.width;
    SCOPED_TRACE(std::to_string(size) + " pixels");
    EXPECT_EQ(image.height, size);
    EXPECT_EQ(image.bitsPerPixel, 32);
    const std::vector<BYTE>& bytes = image.bytes;
    if (size == 256) {
      // The signature, then the header chunk: its length, "IHDR", the width
      // and the height, the bits a channel and the colour type (6: RGBA).
      static constexpr BYTE Signature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
      ASSERT_GE(bytes.size(), 26u);
      EXPECT_TRUE(std::equal(std::begin(Signature), std::end(Signature), bytes.begin()))
          << "not a PNG";
      EXPECT_EQ(ReadBigEndian(bytes, 16), 256u);
      EXPECT_EQ(ReadBigEndian(bytes, 20), 256u);
      EXPECT_EQ(bytes[24], 8);
      EXPECT_EQ(bytes[25], 6);
    } else {
      BITMAPINFOHEADER header{};
      ASSERT_GE(bytes.size(), sizeof header);
      std::memcpy(&header, bytes.data(), sizeof header);
      EXPECT_EQ(header.biSize, sizeof header);
      EXPECT_EQ(header.biWidth, size);
      EXPECT_EQ(header.biHeight, 2 * size) << "the colours, then the mask";
      EXPECT_EQ(header.biBitCount, 32);
      EXPECT_EQ(header.biCompression, static_cast<DWORD>(BI_RGB));
      const auto side = static_cast<std::size_t>(size);
      const std::size_t mask_row = (side + 31) / 32 * 4;
      const BYTE* colours = bytes.data() + sizeof header;
      const BYTE* mask = colours + 4 * side * side;
      ASSERT_GE(bytes.size(), sizeof header + 4 * side * side + mask_row * side);
      int clear = 0, opaque = 0, masked_wrongly = 0;
      for (std::size_t y = 0; y < side; ++y) {
        for (std::size_t x = 0; x < side; ++x) {
          const BYTE alpha = colours[4 * (y * side + x) + 3];
          const bool masked = (mask[y * mask_row + x / 8] & (0x80 >> (x % 8))) != 0;
          clear += alpha == 0;
          opaque += alpha == 255;
          masked_wrongly += (alpha == 0 && !masked) || (alpha == 255 && masked);
        }
      }
      EXPECT_GT(clear, 0) << "no pixel lets the screen show through";
      EXPECT_GT(opaque, 0);
      EXPECT_EQ(masked_wrongly, 0) << "pixels whose mask says otherwise than their alpha";
    }
    std::vector<BYTE> copy = bytes;
    HICON icon = CreateIconFromResourceEx(copy.data(), static_cast<DWORD>(copy.size()), TRUE,
                                          0x00030000, size, size, LR_DEFAULTCOLOR);
    ASSERT_NE(icon, nullptr) << "the system cannot read the image";
    ICONINFO info{};
    EXPECT_TRUE(GetIconInfo(icon, &info));
    BITMAP colour{};
    EXPECT_NE(GetObjectW(info.hbmColor, sizeof colour, &colour), 0);
    EXPECT_EQ(colour.bmWidth, size);
    DeleteObject(info.hbmColor);
    DeleteObject(info.hbmMask);
    DestroyIcon(icon);
  }
}

TEST(ProgramIcon, HasEverySizeInColourWithAlpha) {
  const struct {
    const char* what;
    std::vector<IconImage> images;
  } icons[] = {
      {"txtcip.exe", ProgramIcon(L"txtcip.exe")},
      {"txtcip-cli.exe", ProgramIcon(L"txtcip-cli.exe")},
      {"the installer's " TXTCIP_INSTALLER_ICON, IconFile(TXTCIP_INSTALLER_ICON)},
  };
  for (const auto& icon : icons) {
    SCOPED_TRACE(icon.what);
    ExpectTheProgramsIcon(icon.images);
  }
}

// Both programs carry the installer's icon as it is now, image for image.
TEST(ProgramIcon, IsTheInstallersIcon) {
  const std::vector<IconImage> installer = IconFile(TXTCIP_INSTALLER_ICON);
  ASSERT_FALSE(installer.empty());
  for (const wchar_t* name : {L"txtcip.exe", L"txtcip-cli.exe"})
    EXPECT_TRUE(ProgramIcon(name) == installer) << Utf8FromWide(name);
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
  TForm1 form(state, files, files.StartFolder());
  for (const char* name : {"GroupBox1", "GroupBox2", "GroupBox3"}) {
    HWND group = form.Control(name);
    ASSERT_NE(group, nullptr) << name;
    EXPECT_EQ(GetWindowTheme(group), nullptr) << name;
  }
}

}  // namespace
