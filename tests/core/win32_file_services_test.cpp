// The Win32 file services on a real temporary folder: paths in UTF-8 on the
// program's side, exclusive creation, renames over existing files, which
// names may be opened, and file identity. Times are tried on both hosts
// (file_times_test.cpp).

#ifdef _WIN32

#include "platform/win32_file_services.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/file_names.h"
#include "platform/temporary_name.h"
#include "support/temp_folder.h"

namespace {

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

  std::unique_ptr<InputFile> in = files.OpenRead(temp / "ソ.txt");
  ASSERT_TRUE(in);
  char buffer[4];
  EXPECT_EQ(in->Read(buffer, sizeof buffer), std::optional<std::size_t>(1));
}

TEST(Win32FileServices, RefusesEmptyAndRelativePaths) {
  TempFolder temp;
  WriteBytes(temp / "memo.txt", "x");
  Win32FileServices files;
  const std::optional<std::string> current = files.CurrentFolder();
  ASSERT_TRUE(current);
  EXPECT_TRUE(files.IsFolder(*current)) << *current;

  // A drive's current folder, the current drive's root, the current folder.
  for (const std::string& path :
       {std::string(), std::string("memo.txt"), temp.Path().substr(0, 2) + "memo.txt",
        std::string("\\memo.txt")}) {
    SCOPED_TRACE(path);
    EXPECT_FALSE(files.Exists(path));
    EXPECT_FALSE(files.OpenRead(path));
    EXPECT_EQ(files.CreateNew(path).error, FileError::NameInvalid);
    EXPECT_FALSE(files.ListFolder(path));
    EXPECT_FALSE(files.MakeFolder(path));
  }
  EXPECT_TRUE(files.Exists(temp / "memo.txt"));
}

TEST(Win32FileServices, CreatesOnlyNewNamesAndRenamesOverFiles) {
  TempFolder temp;
  Win32FileServices files;
  WriteBytes(temp / "earlier.txt", "earlier");

  EXPECT_EQ(files.CreateNew(temp / "earlier.txt").error, FileError::Exists);
  EXPECT_EQ(files.CreateNew(temp / "EARLIER.TXT").error, FileError::Exists);
  EXPECT_EQ(files.CreateNew(temp / "missing/x").error, FileError::NotFound);
  EXPECT_EQ(files.CreateNew(temp / std::string(300, 'n')).error, FileError::NameInvalid);
  for (const char* device : {"CON", "nul.txt", "COM1.c", "memo.", "memo ", "a?b"}) {
    SCOPED_TRACE(device);
    EXPECT_EQ(files.CreateNew(temp / device).error, FileError::NameInvalid);
  }

  CreatedFile created = files.CreateNew(temp / "新しい.txt");
  ASSERT_TRUE(created.file);
  EXPECT_EQ(created.file->Name(), temp / "新しい.txt");
  EXPECT_EQ(files.NameIdentity(temp / "新しい.txt"), std::optional(created.file->Identity()));
  ASSERT_TRUE(created.file->Write("new", 3));
  ASSERT_TRUE(created.file->Sync());
  ASSERT_TRUE(created.file->Close());
  EXPECT_FALSE(created.file->Write("more", 4)) << "nothing is written after Close";
  EXPECT_EQ(created.file->Link(temp / "linked"), FileError::Other);

  // A move to a free name refuses a taken one, whatever its letter case.
  EXPECT_EQ(files.RenameToFree(temp / "新しい.txt", temp / "EARLIER.txt"), FileError::Exists);
  EXPECT_EQ(ReadBytes(temp / "earlier.txt"), "earlier");
  EXPECT_EQ(files.RenameToFree(temp / "新しい.txt", temp / "free.txt"), FileError::None);
  EXPECT_EQ(files.RenameToFree(temp / "free.txt", temp / "新しい.txt"), FileError::None);
  EXPECT_EQ(files.Rename(temp / "新しい.txt", temp / "earlier.txt"), FileError::None);
  EXPECT_EQ(ReadBytes(temp / "earlier.txt"), "new");
  EXPECT_FALSE(files.Exists(temp / "新しい.txt"));
  EXPECT_EQ(files.Rename(temp / "missing", temp / "other"), FileError::NotFound);
  EXPECT_TRUE(files.Remove(temp / "earlier.txt"));
  EXPECT_FALSE(files.Remove(temp / "earlier.txt"));
  EXPECT_EQ(ListNames(temp.Path()), "");
}

// A temporary file stands in its folder under a fresh random name, which no
// other program may read, remove or rename while it is written; it is the
// program's only once it is linked to a name, and vanishes with its handle
// otherwise, as it would with a killed process.
TEST(Win32FileServices, TemporaryFilesAreHeldExclusivelyAndVanishUnlessLinked) {
  TempFolder temp;
  Win32FileServices files;
  CreatedFile first = files.CreateTemporary(temp.Path());
  CreatedFile second = files.CreateTemporary(temp.Path());
  ASSERT_TRUE(first.file && second.file);
  EXPECT_EQ(first.file->Name(), "");
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(FsPath(temp.Path())))
    names.push_back(entry.path().filename().string());
  ASSERT_EQ(names.size(), 2u);
  EXPECT_NE(names[0], names[1]);
  for (const std::string& name : names) {
    SCOPED_TRACE(name);
    EXPECT_TRUE(IsTemporaryName(name));
    EXPECT_FALSE(files.Remove(temp / name)) << "an open file cannot be removed";
    EXPECT_FALSE(files.RemoveUnheld(temp / name)) << "nor by the clean-up of dead runs";
    EXPECT_NE(files.Rename(temp / name, temp / "taken"), FileError::None);
    EXPECT_FALSE(files.OpenRead(temp / name));
  }
  EXPECT_TRUE(first.file->TakePermissions(temp / "final.txt"));

  ASSERT_TRUE(first.file->Write("new", 3));
  ASSERT_EQ(first.file->Link(temp / "final.txt"), FileError::None);
  EXPECT_EQ(first.file->Name(), temp / "final.txt");
  EXPECT_EQ(files.NameIdentity(temp / "final.txt"), std::optional(first.file->Identity()));
  EXPECT_EQ(first.file->Link(temp / "again.txt"), FileError::Other) << "it has its name";
  EXPECT_EQ(second.file->Link(temp / "final.txt"), FileError::Exists);
  ASSERT_TRUE(first.file->Close());
  // A file destroyed without Close is closed all the same, and goes.
  second.file.reset();
  EXPECT_EQ(ListNames(temp.Path()), "final.txt");
  EXPECT_EQ(ReadBytes(temp / "final.txt"), "new");
}

// A pipe or a device would block a run or feed it without end; a folder
// cannot be read either.
TEST(Win32FileServices, OpensOnlyFilesOnADisk) {
  TempFolder temp;
  Win32FileServices files;
  ASSERT_TRUE(files.MakeFolder(temp / "folder.txt"));
  WriteBytes(temp / "plain.txt", "x");
  EXPECT_FALSE(files.OpenRead(temp / "folder.txt"));
  EXPECT_FALSE(files.OpenRead(temp / "missing.txt"));
  for (const char* device : {"CON", "con.txt", "NUL.txt", "CONIN$"}) {
    SCOPED_TRACE(device);
    EXPECT_FALSE(files.OpenRead(temp / device));
  }
  EXPECT_TRUE(files.OpenRead(temp / "plain.txt"));
}

TEST(Win32FileServices, IdentityIsTheFileNotTheName) {
  TempFolder temp;
  Win32FileServices files;
  WriteBytes(temp / "a.txt", "abc");
  WriteBytes(temp / "b.txt", "abc");
  std::filesystem::create_hard_link(FsPath(temp / "a.txt"), FsPath(temp / "second.txt"));

  const std::optional<FileIdentity> a = files.NameIdentity(temp / "a.txt");
  ASSERT_TRUE(a);
  EXPECT_EQ(files.NameIdentity(temp / "second.txt"), a);
  EXPECT_NE(files.NameIdentity(temp / "b.txt"), a);
  EXPECT_EQ(files.NameIdentity(temp / "missing.txt"), std::nullopt);

  const std::optional<FileStamp> stamp = files.Stamp(temp / "a.txt");
  ASSERT_TRUE(stamp);
  EXPECT_EQ(stamp->identity, *a);
  EXPECT_EQ(stamp->size, 3u);
  std::unique_ptr<InputFile> in = files.OpenRead(temp / "second.txt");
  ASSERT_TRUE(in);
  EXPECT_EQ(in->Stamp(), stamp);
  // Another program writing while the file is read shows in its stamp.
  WriteBytes(temp / "a.txt", "abcd");
  EXPECT_NE(in->Stamp(), stamp);
}

}  // namespace

#endif
