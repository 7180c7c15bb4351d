// The Win32 file services on a real temporary folder: paths in UTF-8 on the
// program's side, folders reached by their handles, temporary files and
// the renames that put them in place, which names may be opened, and file
// identity; and what a handle protects a run from: a junction or a link
// where a folder is opened, a folder moved once it is open, a replaced file
// that is no longer the one meant. Times by path are tried on both hosts
// (file_times_test.cpp).
//
// Wine makes no reparse points of its own; it shows a symbolic link of
// Linux to a folder as one, and one to a file as the file it leads to. The
// tests make their links with the system's ln there, which Wine starts like
// any program, and junctions on Windows.

#ifdef _WIN32

#include "platform/win32_file_services.h"

#include <gtest/gtest.h>
#include <windows.h>

#include "platform/current_folder.h"

// After <windows.h>, on which they build.
#include <sddl.h>
#include <winioctl.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/file_names.h"
#include "platform/temporary_name.h"
#include "platform/text_encoding.h"
#include "support/path_entries.h"
#include "support/temp_folder.h"

namespace {

std::wstring Wide(const std::string& utf8) { return Utf8ToWide(utf8).value(); }

DWORD AttributesOf(const std::string& path) { return GetFileAttributesW(Wide(path).c_str()); }

bool UnderWine() {
  return GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "wine_get_version") != nullptr;
}

// Whether anything stands at `path`: a link to a folder, or one that leads
// to something.
bool Present(const std::string& path) { return AttributesOf(path) != INVALID_FILE_ATTRIBUTES; }

// Runs a program of Linux under Wine with `arguments`, the paths among them
// given as Windows paths, until `done`. Wine gives no handle to wait for
// such a program, so what it does is waited for instead, a few seconds at
// most.
void RunUnderWine(const char* program, const std::vector<std::string>& arguments,
                  const std::function<bool()>& done) {
  using UnixName = char*(CDECL*)(LPCWSTR);
  using DosName = WCHAR*(CDECL*)(LPCSTR);
  const HMODULE kernel32 = GetModuleHandleW(L"kernel32.dll");
  const auto unixName = reinterpret_cast<UnixName>(
      reinterpret_cast<void (*)()>(GetProcAddress(kernel32, "wine_get_unix_file_name")));
  const auto dosName = reinterpret_cast<DosName>(
      reinterpret_cast<void (*)()>(GetProcAddress(kernel32, "wine_get_dos_file_name")));
  ASSERT_TRUE(unixName != nullptr && dosName != nullptr);
  WCHAR* programPath = dosName(program);
  ASSERT_TRUE(programPath != nullptr) << program;
  std::wstring command = L"\"" + std::wstring(programPath) + L"\"";
  HeapFree(GetProcessHeap(), 0, programPath);
  for (const std::string& argument : arguments) {
    std::string given = argument;
    if (argument.size() > 2 && argument[1] == ':') {
      // The link itself does not exist yet: its folder's Linux path is asked.
      char* folder = unixName(Wide(FolderPart(argument)).c_str());
      ASSERT_TRUE(folder != nullptr) << argument;
      given = std::string(folder) + "/" + FileNamePart(argument);
      HeapFree(GetProcessHeap(), 0, folder);
    }
    command += L" \"" + Wide(given) + L"\"";
  }
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION child{};
  ASSERT_TRUE(CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                             &startup, &child));
  for (HANDLE handle : {child.hThread, child.hProcess})
    if (handle != nullptr && handle != INVALID_HANDLE_VALUE) CloseHandle(handle);
  for (int look = 0; look < 500 && !done(); ++look) Sleep(10);
}

enum class LinkTo { Folder, File };

// A link at `link` to `target`, removed with the object, before the test's
// folder goes: a junction (for a folder) or a symbolic link (for a file,
// where the system lets the user make one) on Windows, a symbolic link of
// Linux under Wine. Made() is false when no link was made: on Windows when
// no reparse point stands there, under Wine when nothing does.
class LinkMade {
 public:
  LinkMade(std::string link, const std::string& target, LinkTo to)
      : link_(std::move(link)), to_(to) {
    if (UnderWine()) {
      RunUnderWine("/bin/ln", {"-s", target, link_}, [this] { return Present(link_); });
    } else if (to == LinkTo::Folder) {
      MakeJunction(target);
    } else {
      CreateSymbolicLinkW(Wide(link_).c_str(), Wide(target).c_str(),
                          SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE);
    }
  }
  ~LinkMade() {
    if (UnderWine()) {
      if (Present(link_)) RunUnderWine("/bin/rm", {link_}, [this] { return !Present(link_); });
    } else if (to_ == LinkTo::Folder) {
      RemoveDirectoryW(Wide(link_).c_str());
    } else {
      DeleteFileW(Wide(link_).c_str());
    }
  }
  LinkMade(const LinkMade&) = delete;
  LinkMade& operator=(const LinkMade&) = delete;

  bool Made() const {
    const DWORD attributes = AttributesOf(link_);
    return attributes != INVALID_FILE_ATTRIBUTES &&
           (UnderWine() || (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0);
  }

 private:
  // A junction needs no privilege: an empty folder given a mount point's
  // reparse data, the target in the system's own "\??\" form.
  void MakeJunction(const std::string& target) {
    if (!CreateDirectoryW(Wide(link_).c_str(), nullptr)) return;
    const HANDLE folder =
        CreateFileW(Wide(link_).c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                    FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (folder == INVALID_HANDLE_VALUE) return;
    const std::wstring substitute = L"\\??\\" + Wide(target);
    const std::wstring print = Wide(target);
    struct MountPoint {
      DWORD tag;
      WORD dataLength;
      WORD reserved;
      WORD substituteOffset;
      WORD substituteLength;
      WORD printOffset;
      WORD printLength;
      WCHAR paths[1024];
    } point{};
    point.tag = IO_REPARSE_TAG_MOUNT_POINT;
    point.substituteLength = static_cast<WORD>(substitute.size() * sizeof(WCHAR));
    point.printOffset = static_cast<WORD>(point.substituteLength + sizeof(WCHAR));
    point.printLength = static_cast<WORD>(print.size() * sizeof(WCHAR));
    std::copy(substitute.begin(), substitute.end(), point.paths);
    std::copy(print.begin(), print.end(), point.paths + substitute.size() + 1);
    // The four offsets and lengths, both paths and their two NULs.
    point.dataLength =
        static_cast<WORD>(4 * sizeof(WORD) + point.printOffset + point.printLength + sizeof(WCHAR));
    DWORD returned = 0;
    DeviceIoControl(folder, FSCTL_SET_REPARSE_POINT, &point, 8u + point.dataLength, nullptr, 0,
                    &returned, nullptr);
    CloseHandle(folder);
  }

  std::string link_;
  LinkTo to_;
};

std::unique_ptr<Folder> OpenOrFail(Win32FileServices& files, const std::string& path) {
  OpenedFolder opened = files.OpenFolder(path);
  EXPECT_EQ(opened.error, FileError::None) << path;
  return std::move(opened.folder);
}

// The names a listing gives, in its order, each with a letter for its kind.
std::string Listed(const std::optional<std::vector<FolderEntry>>& entries) {
  if (!entries) return "(none)";
  std::string listed;
  for (const FolderEntry& entry : *entries) {
    if (!listed.empty()) listed += " ";
    listed += entry.name;
    switch (entry.kind) {
      case EntryKind::Folder:
        listed += "/";
        break;
      case EntryKind::Link:
        listed += "@";
        break;
      case EntryKind::Other:
        listed += "!";
        break;
      default:
        break;
    }
  }
  return listed;
}

// The access control list of a file as the system holds it, in SDDL.
std::string DaclOf(const std::string& path) {
  std::vector<LONGLONG> descriptor(512);
  DWORD needed = 0;
  if (!GetFileSecurityW(Wide(path).c_str(), DACL_SECURITY_INFORMATION, descriptor.data(),
                        static_cast<DWORD>(descriptor.size() * sizeof(LONGLONG)), &needed))
    return "(unreadable)";
  LPWSTR text = nullptr;
  if (!ConvertSecurityDescriptorToStringSecurityDescriptorW(
          descriptor.data(), SDDL_REVISION_1, DACL_SECURITY_INFORMATION, &text, nullptr))
    return "(unreadable)";
  const std::string dacl = WideToUtf8(text).value_or("(not UTF-16)");
  LocalFree(text);
  return dacl;
}

void SetDacl(const std::string& path, const wchar_t* sddl) {
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  ASSERT_TRUE(ConvertStringSecurityDescriptorToSecurityDescriptorW(sddl, SDDL_REVISION_1,
                                                                   &descriptor, nullptr));
  EXPECT_TRUE(SetFileSecurityW(Wide(path).c_str(), DACL_SECURITY_INFORMATION, descriptor));
  LocalFree(descriptor);
}

// A temporary file of `folder` holding `bytes`, still open.
std::unique_ptr<OutputFile> Written(Win32FileServices& files, const Folder& folder,
                                    std::string_view bytes) {
  CreatedFile created = files.CreateTemporary(folder);
  EXPECT_EQ(created.error, FileError::None);
  if (created.file == nullptr) return nullptr;
  EXPECT_TRUE(created.file->Write(bytes.data(), bytes.size()));
  return std::move(created.file);
}

TEST(Win32FileServices, ListsEveryEntryByItsUtf8Name) {
  TempFolder temp;
  // "ソ" ends in 5C in CP932 and "表" too: a path taken as the system's code
  // page would be cut there.
  for (const char* name : {"b.txt", "A.txt", "c.TXT", ".hidden", "ソ.txt", "表.c"})
    WriteBytes(temp / name, "x");
  Win32FileServices files;
  ASSERT_TRUE(files.MakeFolder(temp / "a-folder"));
  EXPECT_TRUE(files.MakeFolder(temp / "a-folder")) << "an existing folder is fine";
  EXPECT_FALSE(files.MakeFolder(temp / "b.txt")) << "a file of that name is not a folder";
  EXPECT_TRUE(files.IsFolder(temp / "a-folder"));
  EXPECT_FALSE(files.IsFolder(temp / "b.txt"));

  const std::optional<std::vector<std::string>> names = files.ListFolder(temp.Path());
  ASSERT_TRUE(names);
  EXPECT_EQ(*names, (std::vector<std::string>{".", "..", ".hidden", "a-folder", "A.txt", "b.txt",
                                              "c.TXT", "ソ.txt", "表.c"}));
  EXPECT_FALSE(files.ListFolder(temp / "missing"));

  const std::unique_ptr<Folder> folder = OpenOrFail(files, temp.Path());
  ASSERT_TRUE(folder);
  EXPECT_EQ(folder->Path(), temp.Path());
  EXPECT_EQ(Listed(files.List(*folder)), ".hidden a-folder/ A.txt b.txt c.TXT ソ.txt 表.c");
  EXPECT_FALSE(files.KeepsExactNames(*folder));
  for (const char* name : {"ソ.txt", "表.c"}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(files.KindOf(*folder, name), EntryKind::File);
    std::unique_ptr<InputFile> in = files.OpenRead(*folder, name, Links::Refuse);
    ASSERT_TRUE(in);
    char buffer[4];
    EXPECT_EQ(in->Read(buffer, sizeof buffer), std::optional<std::size_t>(1));
  }
  EXPECT_EQ(files.KindOf(*folder, "a-folder"), EntryKind::Folder);
  EXPECT_EQ(files.KindOf(*folder, "missing"), EntryKind::None);
  // A name that holds a wildcard never makes the listing find another.
  EXPECT_EQ(files.KindOf(*folder, "*.txt"), EntryKind::None);
  EXPECT_EQ(files.HeldName(*folder, "?.txt"), std::nullopt);
}

TEST(Win32FileServices, RefusesEmptyAndRelativePaths) {
  TempFolder temp;
  WriteBytes(temp / "memo.txt", "x");
  Win32FileServices files;
  const std::optional<std::string> current = CurrentFolder();
  ASSERT_TRUE(current);
  EXPECT_TRUE(files.IsFolder(*current)) << *current;
  const std::string drive = temp.Path().substr(0, 2);

  // A drive's current folder, the current drive's root, the current folder.
  for (const std::string& path : {std::string(), std::string("Txt"), drive + "Txt",
                                  std::string("\\Txt"), std::string("memo.txt")}) {
    SCOPED_TRACE(path);
    const OpenedFolder opened = files.OpenFolder(path);
    EXPECT_FALSE(opened.folder);
    EXPECT_EQ(opened.error, FileError::NameInvalid);
    EXPECT_FALSE(files.ListFolder(path));
    EXPECT_FALSE(files.MakeFolder(path));
    EXPECT_FALSE(LastWriteTimeAt(files, path));
  }
  const OpenedFolder file = files.OpenFolder(temp / "memo.txt");
  EXPECT_EQ(file.error, FileError::NotAFolder);
  EXPECT_EQ(files.OpenFolder(temp / "missing").error, FileError::NotFound);
}

// Each name an entry call is given is a plain name the host keeps; every
// other is refused before the system sees it, as the usual functions would
// change it (a trailing dot or space dropped) or reach a device with it.
TEST(Win32FileServices, RefusesNamesTheHostCannotKeep) {
  TempFolder temp;
  WriteBytes(temp / "memo.txt", "x");
  Win32FileServices files;
  const std::unique_ptr<Folder> folder = OpenOrFail(files, temp.Path());
  ASSERT_TRUE(folder);
  for (const std::string& name :
       {std::string(), std::string("."), std::string(".."), std::string("CON"),
        std::string("nul.txt"), std::string("COM1.c"), std::string("memo."), std::string("memo "),
        std::string("a?b"), std::string("a*"), std::string("a\\b"), std::string("a/b"),
        std::string("memo.txt:stream"), std::string(256, 'n'), std::string("\xff.txt")}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(files.OpenSubfolder(*folder, name).error, FileError::NameInvalid);
    EXPECT_EQ(files.MakeSubfolder(*folder, name).error, FileError::NameInvalid);
    EXPECT_EQ(files.RenameToFree(*folder, "memo.txt", name), FileError::NameInvalid);
    EXPECT_EQ(files.Rename(*folder, "memo.txt", name), FileError::NameInvalid);
    EXPECT_EQ(files.KindOf(*folder, name), EntryKind::None);
    SetLastError(0);
    EXPECT_FALSE(files.OpenRead(*folder, name, Links::Follow));
    EXPECT_EQ(files.LastError(), ERROR_INVALID_NAME) << "the reason a run tells";
    EXPECT_FALSE(files.Remove(*folder, name));
  }
  EXPECT_EQ(ListNames(temp.Path()), "memo.txt");
}

TEST(Win32FileServices, OpensAndMakesSubfoldersByTheirParentsHandle) {
  TempFolder temp;
  Win32FileServices files;
  WriteBytes(temp / "file", "x");
  const std::unique_ptr<Folder> top = OpenOrFail(files, temp.Path());
  ASSERT_TRUE(top);

  const OpenedFolder made = files.MakeSubfolder(*top, "新しい");
  ASSERT_TRUE(made.folder);
  EXPECT_TRUE(made.made);
  EXPECT_EQ(made.folder->Path(), temp / "新しい");
  EXPECT_TRUE(files.IsFolder(temp / "新しい"));
  const OpenedFolder again = files.MakeSubfolder(*top, "新しい");
  ASSERT_TRUE(again.folder);
  EXPECT_FALSE(again.made) << "it stood there already";
  const OpenedFolder opened = files.OpenSubfolder(*top, "新しい");
  ASSERT_TRUE(opened.folder);
  const std::unique_ptr<Folder> byPath = OpenOrFail(files, temp / "新しい");
  ASSERT_TRUE(byPath);
  for (const OpenedFolder* each : {&made, &again, &opened})
    EXPECT_EQ(each->folder->Identity(), byPath->Identity());
  EXPECT_NE(top->Identity(), byPath->Identity());

  EXPECT_EQ(files.OpenSubfolder(*top, "missing").error, FileError::NotFound);
  EXPECT_EQ(files.OpenSubfolder(*top, "file").error, FileError::NotAFolder);
  EXPECT_EQ(files.MakeSubfolder(*top, "file").error, FileError::NotAFolder);
  EXPECT_EQ(ReadBytes(temp / "file"), "x");
}

// A junction or a symbolic link where a folder is opened may lead anywhere,
// a folder above the run's own included: it is told as a link and never
// opened as a folder, whether it is to be opened or made. A folder the user
// names by its path is the user's own, and is reached through a link.
TEST(Win32FileServices, RefusesLinksWhereAFolderIsOpened) {
  TempFolder temp;
  Win32FileServices files;
  WriteBytes(temp / "outside/secret.txt", "secret");
  std::filesystem::create_directories(FsPath(temp / "work"));
  const LinkMade link(temp / "work/linked", temp / "outside", LinkTo::Folder);
  ASSERT_TRUE(link.Made());
  const std::unique_ptr<Folder> work = OpenOrFail(files, temp / "work");
  ASSERT_TRUE(work);

  EXPECT_EQ(files.KindOf(*work, "linked"), EntryKind::Link);
  EXPECT_EQ(Listed(files.List(*work)), "linked@");
  for (const OpenedFolder& opened :
       {files.OpenSubfolder(*work, "linked"), files.MakeSubfolder(*work, "linked"),
        files.OpenSubfolder(*work, "LINKED")}) {
    EXPECT_FALSE(opened.folder);
    EXPECT_EQ(opened.error, FileError::NotAFolder);
    EXPECT_FALSE(opened.made);
  }
  EXPECT_FALSE(files.OpenRead(*work, "linked", Links::Follow)) << "a folder is never read";
  EXPECT_FALSE(files.RemoveUnheld(*work, "linked"));
  EXPECT_FALSE(files.Remove(*work, "linked"));
  EXPECT_EQ(ReadBytes(temp / "outside/secret.txt"), "secret");

  const std::unique_ptr<Folder> named = OpenOrFail(files, temp / "work/linked");
  const std::unique_ptr<Folder> outside = OpenOrFail(files, temp / "outside");
  ASSERT_TRUE(named && outside);
  EXPECT_EQ(named->Identity(), outside->Identity());
  EXPECT_EQ(Listed(files.List(*named)), "secret.txt");
}

// A file met in a walk is read only where it stands, never through a link;
// a file the user names is read through one. Windows lets a user make a link
// to a file only in developer mode. Wine shows such a link as the file it
// leads to, its listing and its identity included; only the name Wine holds
// for the opened file tells it from a file of the folder's own, in a folder
// beneath another folder or not.
TEST(Win32FileServices, ReadsThroughALinkToAFileOnlyWhenTold) {
  TempFolder temp;
  Win32FileServices files;
  WriteBytes(temp / "outside.txt", "outside");
  WriteBytes(temp / "work/inside.txt", "inside");
  const LinkMade link(temp / "work/link.txt", temp / "outside.txt", LinkTo::File);
  if (!link.Made()) GTEST_SKIP() << "no symbolic links to files on this system";
  const std::unique_ptr<Folder> top = OpenOrFail(files, temp.Path());
  ASSERT_TRUE(top);
  const OpenedFolder work = files.OpenSubfolder(*top, "work");
  ASSERT_TRUE(work.folder);
  const Folder& folder = *work.folder;
  EXPECT_EQ(files.KindOf(folder, "link.txt"), UnderWine() ? EntryKind::File : EntryKind::Link);
  for (const char* name : {"link.txt", "LINK.TXT"}) {
    SCOPED_TRACE(name);
    SetLastError(0);
    EXPECT_FALSE(files.OpenRead(folder, name, Links::Refuse));
    EXPECT_EQ(files.LastError(), ERROR_CANT_RESOLVE_FILENAME) << "the reason a run tells";
    EXPECT_EQ(files.Stamp(folder, name, Links::Refuse), std::nullopt);
  }
  std::unique_ptr<InputFile> in = files.OpenRead(folder, "link.txt", Links::Follow);
  ASSERT_TRUE(in);
  EXPECT_EQ(in->Stamp(), files.Stamp(*top, "outside.txt", Links::Refuse));
  EXPECT_EQ(files.Stamp(folder, "link.txt", Links::Follow),
            files.Stamp(*top, "outside.txt", Links::Refuse));
  // The folder's own file is read in a walk, by any letter case.
  EXPECT_TRUE(files.OpenRead(folder, "Inside.TXT", Links::Refuse));
  EXPECT_NE(files.Stamp(folder, "inside.txt", Links::Refuse), std::nullopt);
  if (!UnderWine()) {
    EXPECT_NE(files.NameIdentity(folder, "link.txt"), files.NameIdentity(*top, "outside.txt"))
        << "a link's identity is its own";
  }
}

// A folder's handle reaches the folder itself: moved away once it is open,
// with a new folder at its old path, it is still the one that gets the
// files, and the new one gets nothing.
TEST(Win32FileServices, AnOpenFolderIsReachedWhereverItIsMoved) {
  TempFolder temp;
  Win32FileServices files;
  WriteBytes(temp / "Dest/earlier.txt", "earlier");
  const std::unique_ptr<Folder> dest = OpenOrFail(files, temp / "Dest");
  ASSERT_TRUE(dest);
  ASSERT_TRUE(MoveFileExW(Wide(temp / "Dest").c_str(), Wide(temp / "Moved").c_str(), 0));
  std::filesystem::create_directories(FsPath(temp / "Dest"));

  EXPECT_EQ(Listed(files.List(*dest)), "earlier.txt");
  EXPECT_EQ(files.KindOf(*dest, "earlier.txt"), EntryKind::File);
  // Wine holds no name for a file opened in a folder that has moved, and
  // without one cannot tell a link to a file from a file: a walk does not
  // read it there. A file the user named is read all the same.
  EXPECT_EQ(files.OpenRead(*dest, "earlier.txt", Links::Refuse) != nullptr, !UnderWine());
  std::unique_ptr<InputFile> in = files.OpenRead(*dest, "earlier.txt", Links::Follow);
  ASSERT_TRUE(in);
  const OpenedFolder sub = files.MakeSubfolder(*dest, "sub");
  ASSERT_TRUE(sub.folder);
  EXPECT_TRUE(files.IsFolder(temp / "Moved/sub"));

  std::unique_ptr<OutputFile> out = Written(files, *dest, "new");
  ASSERT_TRUE(out);
  const std::string name = out->Name();
  EXPECT_EQ(files.NameIdentity(*dest, name), std::optional(out->Identity()));
  ASSERT_TRUE(out->Close());
  EXPECT_EQ(ReadBytes(JoinPath(temp / "Moved", name)), "new");
  // Wine renames by the paths the folder and the file had when they were
  // opened, and cannot find them after the move; Windows renames by the
  // handle. Either way nothing lands in the folder now at the old path.
  const FileError renamed = files.RenameToFree(*dest, name, "new.txt");
  if (renamed == FileError::None) {
    EXPECT_EQ(ReadBytes(temp / "Moved/new.txt"), "new");
  } else {
    EXPECT_EQ(ReadBytes(JoinPath(temp / "Moved", name)), "new");
  }
  EXPECT_EQ(ListNames(temp / "Dest"), "");
}

TEST(Win32FileServices, RenamesToFreeNamesAndOverFiles) {
  TempFolder temp;
  Win32FileServices files;
  WriteBytes(temp / "earlier.txt", "earlier");
  WriteBytes(temp / "new.txt", "new");
  std::filesystem::create_directories(FsPath(temp / "folder"));
  const std::unique_ptr<Folder> folder = OpenOrFail(files, temp.Path());
  ASSERT_TRUE(folder);

  // A move to a free name refuses a taken one, whatever its letter case,
  // and leaves both names as they were.
  for (const char* taken : {"earlier.txt", "EARLIER.txt", "folder"}) {
    SCOPED_TRACE(taken);
    EXPECT_EQ(files.RenameToFree(*folder, "new.txt", taken), FileError::Exists);
  }
  EXPECT_EQ(ReadBytes(temp / "earlier.txt"), "earlier");
  EXPECT_EQ(files.RenameToFree(*folder, "new.txt", "free.txt"), FileError::None);
  EXPECT_EQ(files.RenameToFree(*folder, "free.txt", "新しい.txt"), FileError::None);
  EXPECT_EQ(ReadBytes(temp / "新しい.txt"), "new");
  EXPECT_EQ(files.Rename(*folder, "新しい.txt", "folder"), FileError::Other)
      << "a folder is not replaced";
  EXPECT_EQ(files.Rename(*folder, "新しい.txt", "earlier.txt"), FileError::None);
  EXPECT_EQ(ReadBytes(temp / "earlier.txt"), "new");
  EXPECT_EQ(files.Rename(*folder, "missing", "other"), FileError::NotFound);
  EXPECT_EQ(files.RenameToFree(*folder, "missing", "other"), FileError::NotFound);
  EXPECT_TRUE(files.Remove(*folder, "earlier.txt"));
  EXPECT_FALSE(files.Remove(*folder, "earlier.txt"));
  EXPECT_FALSE(files.Remove(*folder, "folder")) << "a folder is not removed";
  EXPECT_EQ(ListNames(temp.Path()), "folder");
}

// A file its owner marked read-only is one they meant to keep as it is:
// it is never replaced, on Windows, which refuses to, and on Wine, which
// would replace it.
TEST(Win32FileServices, NeverReplacesAReadOnlyFile) {
  TempFolder temp;
  Win32FileServices files;
  WriteBytes(temp / "memo.txt", "earlier");
  ASSERT_TRUE(SetFileAttributesW(Wide(temp / "memo.txt").c_str(), FILE_ATTRIBUTE_READONLY));
  const std::unique_ptr<Folder> folder = OpenOrFail(files, temp.Path());
  ASSERT_TRUE(folder);
  std::unique_ptr<OutputFile> out = Written(files, *folder, "restored");
  ASSERT_TRUE(out);
  const std::string name = out->Name();
  ASSERT_TRUE(out->Close());

  EXPECT_EQ(files.Rename(*folder, name, "memo.txt"), FileError::ReadOnly);
  EXPECT_EQ(files.Rename(*folder, name, "MEMO.TXT"), FileError::ReadOnly);
  EXPECT_EQ(files.RenameToFree(*folder, name, "memo.txt"), FileError::Exists);
  EXPECT_EQ(ReadBytes(temp / "memo.txt"), "earlier");
  EXPECT_NE(AttributesOf(temp / "memo.txt") & FILE_ATTRIBUTE_READONLY, 0u);
  EXPECT_EQ(ReadBytes(temp / name), "restored");
  ASSERT_TRUE(SetFileAttributesW(Wide(temp / "memo.txt").c_str(), FILE_ATTRIBUTE_NORMAL));
  EXPECT_EQ(files.Rename(*folder, name, "memo.txt"), FileError::None);
  EXPECT_EQ(ReadBytes(temp / "memo.txt"), "restored");
}

// A temporary file stands in its folder under a fresh random name, which no
// other program may read, remove or rename while it is written; it vanishes
// with its handle, as it would with a killed process, unless it was closed
// to be put in place.
TEST(Win32FileServices, TemporaryFilesAreHeldExclusivelyAndVanishUnlessClosed) {
  TempFolder temp;
  Win32FileServices files;
  const std::unique_ptr<Folder> folder = OpenOrFail(files, temp.Path());
  ASSERT_TRUE(folder);
  CreatedFile first = files.CreateTemporary(*folder);
  CreatedFile second = files.CreateTemporary(*folder);
  ASSERT_TRUE(first.file && second.file);
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(FsPath(temp.Path())))
    names.push_back(WideToUtf8(entry.path().filename().wstring()).value());
  std::sort(names.begin(), names.end());
  std::vector<std::string> given{first.file->Name(), second.file->Name()};
  std::sort(given.begin(), given.end());
  EXPECT_EQ(names, given);
  EXPECT_NE(given[0], given[1]);
  for (const std::string& name : names) {
    SCOPED_TRACE(name);
    EXPECT_TRUE(IsTemporaryName(name));
    EXPECT_EQ(files.KindOf(*folder, name), EntryKind::File);
    EXPECT_FALSE(files.Remove(*folder, name)) << "an open file cannot be removed";
    EXPECT_FALSE(files.RemoveUnheld(*folder, name)) << "nor by the clean-up of dead runs";
    EXPECT_NE(files.Rename(*folder, name, "taken"), FileError::None);
    EXPECT_FALSE(files.OpenRead(*folder, name, Links::Refuse));
  }
  // The name is known to lead to the file while it is written, though
  // Windows opens no file that is marked for deletion.
  EXPECT_EQ(files.NameIdentity(*folder, first.file->Name()), std::optional(first.file->Identity()));
  EXPECT_NE(first.file->Identity(), second.file->Identity());
  EXPECT_EQ(first.file->Link("final.txt", LinkAs::Final), FileError::Other)
      << "a file of Windows always has a name";

  ASSERT_TRUE(first.file->Write("new", 3));
  ASSERT_TRUE(first.file->Sync());
  const FileIdentity identity = first.file->Identity();
  ASSERT_TRUE(first.file->Close());
  EXPECT_FALSE(first.file->Write("more", 4)) << "nothing is written after Close";
  EXPECT_FALSE(first.file->Close());
  EXPECT_EQ(first.file->Identity(), identity) << "known after Close";
  EXPECT_EQ(files.RenameToFree(*folder, first.file->Name(), "final.txt"), FileError::None);
  EXPECT_EQ(files.NameIdentity(*folder, "final.txt"), std::optional(identity));
  // A file destroyed without Close goes.
  second.file.reset();
  EXPECT_EQ(ListNames(temp.Path()), "final.txt");
  EXPECT_EQ(ReadBytes(temp / "final.txt"), "new");
}

// The clean-up of runs that died removes a temporary file no copy holds any
// longer, and nothing else it is pointed at: on Windows a file of one name
// that no copy holds; under Wine, which cannot tell a link to a file from
// the file, nothing at all. Each host's ways are tried on either.
TEST(Win32FileServices, RemovesOnlyUnheldFiles) {
  for (const Win32Host host : {Win32Host::Windows, Win32Host::Wine}) {
    SCOPED_TRACE(host == Win32Host::Wine ? "Wine" : "Windows");
    TempFolder temp;
    Win32FileServices files(host);
    WriteBytes(temp / "left.tmp", "left behind");
    WriteBytes(temp / "kept.txt", "kept");
    std::filesystem::create_hard_link(FsPath(temp / "kept.txt"), FsPath(temp / "second.tmp"));
    std::filesystem::create_directories(FsPath(temp / "folder.tmp"));
    const std::unique_ptr<Folder> folder = OpenOrFail(files, temp.Path());
    ASSERT_TRUE(folder);
    std::unique_ptr<OutputFile> held = Written(files, *folder, "at work");
    ASSERT_TRUE(held);

    EXPECT_FALSE(files.RemoveUnheld(*folder, held->Name()));
    EXPECT_FALSE(files.RemoveUnheld(*folder, "folder.tmp"));
    EXPECT_FALSE(files.RemoveUnheld(*folder, "missing.tmp"));
    EXPECT_FALSE(files.RemoveUnheld(*folder, "second.tmp")) << "a file of a second name";
    EXPECT_EQ(files.RemoveUnheld(*folder, "left.tmp"), host == Win32Host::Windows);
    const std::string left = host == Win32Host::Wine ? " left.tmp" : "";
    EXPECT_EQ(Listed(files.List(*folder)),
              held->Name() + " folder.tmp/ kept.txt" + left + " second.tmp");
  }
}

// A link of the temporary files' form that leads out of the folder stays
// as it is, and so does what it leads to: Windows opens the link itself and
// refuses it; Wine would open its target, and removes nothing.
TEST(Win32FileServices, TheCleanUpRemovesNoLinkNorWhatItLeadsTo) {
  TempFolder temp;
  Win32FileServices files;
  WriteBytes(temp / "outside.txt", "outside");
  std::filesystem::create_directories(FsPath(temp / "work"));
  const std::string name = TemporaryName();
  const LinkMade link(temp / "work" + PathSeparator + name, temp / "outside.txt", LinkTo::File);
  if (!link.Made()) GTEST_SKIP() << "no symbolic links to files on this system";
  const std::unique_ptr<Folder> work = OpenOrFail(files, temp / "work");
  ASSERT_TRUE(work);

  EXPECT_FALSE(files.RemoveUnheld(*work, name));
  EXPECT_EQ(ReadBytes(temp / "outside.txt"), "outside");
  EXPECT_EQ(ReadBytes(temp / "work" + PathSeparator + name), "outside") << "the link stays";
}

// A pipe or a device would block a run or feed it without end; a folder
// cannot be read either.
TEST(Win32FileServices, OpensOnlyFilesOnADisk) {
  TempFolder temp;
  Win32FileServices files;
  ASSERT_TRUE(files.MakeFolder(temp / "folder.txt"));
  WriteBytes(temp / "plain.txt", "x");
  const std::unique_ptr<Folder> folder = OpenOrFail(files, temp.Path());
  ASSERT_TRUE(folder);
  for (Links links : {Links::Follow, Links::Refuse}) {
    EXPECT_FALSE(files.OpenRead(*folder, "folder.txt", links));
    EXPECT_FALSE(files.OpenRead(*folder, "missing.txt", links));
    for (const char* device : {"CON", "con.txt", "NUL.txt", "CONIN$"}) {
      SCOPED_TRACE(device);
      EXPECT_FALSE(files.OpenRead(*folder, device, links));
    }
    EXPECT_TRUE(files.OpenRead(*folder, "plain.txt", links));
    EXPECT_TRUE(files.OpenRead(*folder, "PLAIN.TXT", links)) << "letter case aside";
  }
}

TEST(Win32FileServices, IdentityIsTheFileNotTheName) {
  TempFolder temp;
  Win32FileServices files;
  WriteBytes(temp / "a.txt", "abc");
  WriteBytes(temp / "b.txt", "abc");
  std::filesystem::create_hard_link(FsPath(temp / "a.txt"), FsPath(temp / "second.txt"));
  const std::unique_ptr<Folder> folder = OpenOrFail(files, temp.Path());
  ASSERT_TRUE(folder);

  const std::optional<FileIdentity> a = files.NameIdentity(*folder, "a.txt");
  ASSERT_TRUE(a);
  EXPECT_EQ(a->volume, folder->Identity().volume);
  EXPECT_EQ(files.NameIdentity(*folder, "second.txt"), a);
  EXPECT_EQ(files.NameIdentity(*folder, "A.TXT"), a);
  EXPECT_NE(files.NameIdentity(*folder, "b.txt"), a);
  EXPECT_EQ(files.NameIdentity(*folder, "missing.txt"), std::nullopt);

  const std::optional<FileStamp> stamp = files.Stamp(*folder, "a.txt", Links::Refuse);
  ASSERT_TRUE(stamp);
  EXPECT_EQ(stamp->identity, *a);
  EXPECT_EQ(stamp->size, 3u);
  EXPECT_EQ(files.Stamp(*folder, "missing.txt", Links::Follow), std::nullopt);
  std::unique_ptr<InputFile> in = files.OpenRead(*folder, "second.txt", Links::Refuse);
  ASSERT_TRUE(in);
  EXPECT_EQ(in->Stamp(), stamp);
  EXPECT_EQ(in->LastWriteTime(), LastWriteTimeAt(files, temp / "a.txt"));
  char buffer[8];
  EXPECT_EQ(in->Read(buffer, sizeof buffer), std::optional<std::size_t>(3));
  EXPECT_EQ(in->Read(buffer, sizeof buffer), std::optional<std::size_t>(0));
  // Another program writing while the file is read shows in its stamp.
  WriteBytes(temp / "a.txt", "abcd");
  EXPECT_NE(in->Stamp(), stamp);
}

// The name a folder holds an entry under, found by its short 8.3 name or
// in another letter case. Under Wine the short names are Wine's own.
TEST(Win32FileServices, TellsTheNameAnEntryIsHeldUnder) {
  TempFolder temp;
  Win32FileServices files;
  WriteBytes(temp / "longfilename.Text", "x");
  const std::unique_ptr<Folder> folder = OpenOrFail(files, temp.Path());
  ASSERT_TRUE(folder);
  std::vector<std::string> asked{"longfilename.Text", "LONGFILENAME.TEXT"};
  wchar_t buffer[MAX_PATH];
  const DWORD size = GetShortPathNameW(Wide(temp / "longfilename.Text").c_str(), buffer, MAX_PATH);
  if (size > 0 && size < MAX_PATH)
    asked.push_back(FileNamePart(WideToUtf8(std::wstring(buffer, size)).value()));
  for (const std::string& name : asked) {
    SCOPED_TRACE(name);
    EXPECT_EQ(files.HeldName(*folder, name), std::optional<std::string>("longfilename.Text"));
    EXPECT_EQ(files.NameIdentity(*folder, name), files.NameIdentity(*folder, "longfilename.Text"));
  }
  EXPECT_EQ(files.HeldName(*folder, "missing"), std::nullopt);
}

// A name of up to 255 UTF-16 units is one Windows keeps, however many bytes
// it takes in UTF-8; Wine, whose files stand on a file system of Linux,
// cannot hold one of over 255 bytes, and must say so rather than keep the
// file under some other name.
TEST(Win32FileServices, ANameOfOver255BytesIsKeptOrRefused) {
  TempFolder temp;
  Win32FileServices files;
  std::string name = "a";
  for (int i = 0; i < 100; ++i) name += "あ";
  name += ".txt";
  const std::unique_ptr<Folder> folder = OpenOrFail(files, temp.Path());
  ASSERT_TRUE(folder);
  std::unique_ptr<OutputFile> out = Written(files, *folder, "text");
  ASSERT_TRUE(out);
  const std::string temporary = out->Name();
  ASSERT_TRUE(out->Close());

  const FileError renamed = files.RenameToFree(*folder, temporary, name);
  if (renamed == FileError::None) {
    EXPECT_EQ(files.HeldName(*folder, name), std::optional(name));
    EXPECT_EQ(Listed(files.List(*folder)), name);
  } else {
    EXPECT_EQ(Listed(files.List(*folder)), temporary);
  }
  std::string over = "a";
  for (int i = 0; i < 255; ++i) over += "あ";
  EXPECT_EQ(files.RenameToFree(*folder, temporary, over), FileError::NameInvalid);
}

// The time goes with the file as it is written, by its handle, and nothing
// after moves it: neither the close nor the rename that puts it in place.
TEST(Win32FileServices, TheTimeSetOnAnOpenFileStays) {
  TempFolder temp;
  Win32FileServices files;
  const std::unique_ptr<Folder> folder = OpenOrFail(files, temp.Path());
  ASSERT_TRUE(folder);
  // 2001-02-03 04:05:06 in local time.
  constexpr std::int32_t packed = (21 << 25) | (2 << 21) | (3 << 16) | (4 << 11) | (5 << 5) | 3;
  std::unique_ptr<OutputFile> out = Written(files, *folder, "dated");
  ASSERT_TRUE(out);
  EXPECT_FALSE(out->SetLastWriteTime((21 << 25) | (2 << 21) | (30 << 16))) << "30 February";
  ASSERT_TRUE(out->SetLastWriteTime(packed));
  ASSERT_TRUE(out->Sync());
  const std::string name = out->Name();
  ASSERT_TRUE(out->Close());
  EXPECT_EQ(LastWriteTimeAt(files, temp / name), std::optional(packed));
  ASSERT_EQ(files.Rename(*folder, name, "dated.txt"), FileError::None);
  EXPECT_EQ(LastWriteTimeAt(files, temp / "dated.txt"), std::optional(packed));
  std::unique_ptr<InputFile> in = files.OpenRead(*folder, "dated.txt", Links::Refuse);
  ASSERT_TRUE(in);
  EXPECT_EQ(in->LastWriteTime(), std::optional(packed));
  EXPECT_FALSE(out->SetLastWriteTime(packed)) << "nothing is set after Close";
}

// A file that replaces another takes what the other had, the Windows way:
// its hidden, system and archive attributes and its security, read from
// the replaced file itself while it is still the one meant. A new file
// keeps a new file's.
TEST(Win32FileServices, TakesAttributesAndSecurityFromTheReplacedFile) {
  TempFolder temp;
  Win32FileServices files;
  const std::unique_ptr<Folder> folder = OpenOrFail(files, temp.Path());
  ASSERT_TRUE(folder);
  WriteBytes(temp / "fresh.txt", "fresh");
  const std::string freshDacl = DaclOf(temp / "fresh.txt");
  WriteBytes(temp / "memo.txt", "earlier");
  SetDacl(temp / "memo.txt", L"D:P(A;;FA;;;WD)");
  ASSERT_TRUE(SetFileAttributesW(Wide(temp / "memo.txt").c_str(),
                                 FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM));
  const std::string memoDacl = DaclOf(temp / "memo.txt");
  ASSERT_NE(memoDacl, freshDacl) << "the replaced file's security must be told from a new file's";
  const std::optional<FileIdentity> memo = files.NameIdentity(*folder, "memo.txt");
  ASSERT_TRUE(memo);

  std::unique_ptr<OutputFile> out = Written(files, *folder, "restored");
  ASSERT_TRUE(out);
  ASSERT_TRUE(out->TakePermissions("memo.txt", memo));
  const std::string name = out->Name();
  ASSERT_TRUE(out->Close());
  ASSERT_EQ(files.Rename(*folder, name, "memo.txt"), FileError::None);
  EXPECT_EQ(ReadBytes(temp / "memo.txt"), "restored");
  constexpr DWORD kept = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM;
  EXPECT_EQ(AttributesOf(temp / "memo.txt") & kept, kept);
  EXPECT_EQ(DaclOf(temp / "memo.txt"), memoDacl);

  std::unique_ptr<OutputFile> other = Written(files, *folder, "new");
  ASSERT_TRUE(other);
  ASSERT_TRUE(other->TakePermissions("new.txt", std::nullopt));
  const std::string otherName = other->Name();
  ASSERT_TRUE(other->Close());
  // Wine shows every name that starts with a dot as hidden, a temporary
  // one among them.
  EXPECT_EQ(AttributesOf(temp / otherName) & FILE_ATTRIBUTE_SYSTEM, 0u);
  EXPECT_EQ(DaclOf(temp / otherName), freshDacl);
  ASSERT_TRUE(SetFileAttributesW(Wide(temp / "memo.txt").c_str(), FILE_ATTRIBUTE_NORMAL));
}

// Only the file the caller means gives its permissions: one put in its
// place meanwhile, or none there, gives nothing and refuses the commit.
// A folder there gives nothing either, and is no reason to refuse.
TEST(Win32FileServices, TakesPermissionsOnlyFromTheFileMeant) {
  TempFolder temp;
  Win32FileServices files;
  const std::unique_ptr<Folder> folder = OpenOrFail(files, temp.Path());
  ASSERT_TRUE(folder);
  WriteBytes(temp / "memo.txt", "earlier");
  const std::optional<FileIdentity> earlier = files.NameIdentity(*folder, "memo.txt");
  ASSERT_TRUE(earlier);
  // Another file takes the name; made before the first goes, it cannot be
  // given the first one's number again.
  WriteBytes(temp / "other.txt", "someone else's");
  std::filesystem::rename(FsPath(temp / "other.txt"), FsPath(temp / "memo.txt"));
  ASSERT_TRUE(SetFileAttributesW(Wide(temp / "memo.txt").c_str(), FILE_ATTRIBUTE_SYSTEM));
  ASSERT_NE(files.NameIdentity(*folder, "memo.txt"), earlier);
  std::filesystem::create_directories(FsPath(temp / "folder"));
  const std::optional<FileIdentity> folderIdentity = files.NameIdentity(*folder, "folder");
  ASSERT_TRUE(folderIdentity);

  const struct {
    const char* name;
    std::optional<FileIdentity> replaced;
    bool taken;
  } cases[] = {
      {"memo.txt", earlier, false},
      {"missing.txt", earlier, false},
      {"memo.txt", folderIdentity, false},
      {"folder", folderIdentity, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::unique_ptr<OutputFile> out = Written(files, *folder, "new");
    ASSERT_TRUE(out);
    EXPECT_EQ(out->TakePermissions(c.name, c.replaced), c.taken);
    const std::string name = out->Name();
    ASSERT_TRUE(out->Close());
    EXPECT_EQ(AttributesOf(temp / name) & FILE_ATTRIBUTE_SYSTEM, 0u);
    EXPECT_TRUE(files.Remove(*folder, name));
  }
  ASSERT_TRUE(SetFileAttributesW(Wide(temp / "memo.txt").c_str(), FILE_ATTRIBUTE_NORMAL));
}

}  // namespace

#endif
