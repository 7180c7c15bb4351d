// The POSIX file services on a real temporary folder: listing, exclusive
// creation, renames over links, and what may be opened for reading. Times
// are tried on both hosts (file_times_test.cpp).

#ifndef _WIN32

#include "platform/posix_file_services.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "support/temp_folder.h"

namespace {

TEST(PosixFileServices, ListsEveryEntryCaseInsensitively) {
  TempFolder temp;
  for (const char* name : {"b.txt", "A.txt", "c.TXT", ".hidden", "B.txt"})
    WriteBytes(temp / name, "x");
  PosixFileServices files;
  ASSERT_TRUE(files.MakeFolder(temp / "a-folder"));
  EXPECT_TRUE(files.MakeFolder(temp / "a-folder")) << "an existing folder is fine";
  EXPECT_FALSE(files.MakeFolder(temp / "b.txt")) << "a file of that name is not a folder";
  std::optional<std::vector<std::string>> names = files.ListFolder(temp.Path());
  ASSERT_TRUE(names);
  EXPECT_EQ(*names, (std::vector<std::string>{".", "..", ".hidden", "a-folder", "A.txt", "B.txt",
                                              "b.txt", "c.TXT"}));
  EXPECT_FALSE(files.ListFolder(temp / "missing"));
}

// A move to a free name refuses every taken one, a dangling link and a
// folder included, and leaves both names as they were; to a free name the
// file moves and its first name is gone. Each way of moving does this, as
// on file systems that lack the earlier ones.
TEST(PosixFileServices, MovesOnlyToFreeNames) {
  using Way = PosixFileServices::FreeMove;
  for (Way way : {Way::NoReplace, Way::SecondName, Way::Placeholder}) {
    SCOPED_TRACE(static_cast<int>(way));
    TempFolder temp;
    PosixFileServices files(true, way);
    WriteBytes(temp / "new", "new");
    WriteBytes(temp / "taken", "keep");
    ASSERT_EQ(symlink((temp / "nowhere").c_str(), (temp / "dangling").c_str()), 0);
    std::filesystem::create_directory(temp / "folder");
    for (const char* taken : {"taken", "dangling", "folder"}) {
      SCOPED_TRACE(taken);
      EXPECT_EQ(files.RenameToFree(temp / "new", temp / taken), FileError::Exists);
    }
    EXPECT_EQ(ReadBytes(temp / "taken"), "keep");
    EXPECT_TRUE(std::filesystem::is_symlink(temp / "dangling"));
    EXPECT_EQ(files.RenameToFree(temp / "new", temp / "free"), FileError::None);
    EXPECT_EQ(ReadBytes(temp / "free"), "new");
    EXPECT_EQ(files.RenameToFree(temp / "missing", temp / "other"), FileError::NotFound);
    EXPECT_EQ(ListNames(temp.Path()), "dangling folder free taken");
  }
}

TEST(PosixFileServices, CreatesOnlyNewNamesAndRenamesOverLinks) {
  TempFolder temp;
  PosixFileServices files;
  WriteBytes(temp / "outside", "keep");
  ASSERT_EQ(symlink((temp / "outside").c_str(), (temp / "link").c_str()), 0);

  EXPECT_EQ(files.CreateNew(temp / "link").error, FileError::Exists);
  EXPECT_EQ(files.CreateNew(temp / "outside").error, FileError::Exists);
  EXPECT_EQ(files.CreateNew(temp / "missing/x").error, FileError::NotFound);
  EXPECT_EQ(files.CreateNew(temp / std::string(300, 'n')).error, FileError::NameInvalid);

  CreatedFile created = files.CreateNew(temp / "new");
  ASSERT_TRUE(created.file);
  ASSERT_TRUE(created.file->Write("new", 3));
  ASSERT_TRUE(created.file->Close());
  EXPECT_EQ(files.Rename(temp / "new", temp / "link"), FileError::None);
  EXPECT_EQ(ReadBytes(temp / "link"), "new");
  EXPECT_EQ(ReadBytes(temp / "outside"), "keep");

  std::unique_ptr<InputFile> in = files.OpenRead(temp / "link");
  ASSERT_TRUE(in);
  char buffer[8];
  EXPECT_EQ(in->Read(buffer, sizeof buffer), std::optional<std::size_t>(3));
  EXPECT_EQ(in->Read(buffer, sizeof buffer), std::optional<std::size_t>(0));
  EXPECT_FALSE(files.OpenRead(temp / "missing"));
  EXPECT_TRUE(files.Remove(temp / "link"));
  EXPECT_FALSE(Exists(temp / "link"));
}

// A pipe or a device named like a text file must neither block a run nor
// feed it without end; a folder cannot be read either.
TEST(PosixFileServices, OpensOnlyRegularFilesForReading) {
  TempFolder temp;
  PosixFileServices files;
  ASSERT_EQ(mkfifo((temp / "pipe.txt").c_str(), 0600), 0);
  ASSERT_EQ(symlink("/dev/zero", (temp / "zero.txt").c_str()), 0);
  ASSERT_TRUE(files.MakeFolder(temp / "folder.txt"));
  WriteBytes(temp / "plain.txt", "x");
  ASSERT_EQ(symlink((temp / "plain.txt").c_str(), (temp / "link.txt").c_str()), 0);

  EXPECT_FALSE(files.OpenRead(temp / "pipe.txt"));
  EXPECT_FALSE(files.OpenRead(temp / "zero.txt"));
  EXPECT_FALSE(files.OpenRead(temp / "folder.txt"));
  std::unique_ptr<InputFile> in = files.OpenRead(temp / "link.txt");
  ASSERT_TRUE(in) << "a link to a regular file is read as the file";
  char buffer[4];
  EXPECT_EQ(in->Read(buffer, sizeof buffer), std::optional<std::size_t>(1));

  EXPECT_TRUE(files.Exists(temp / "pipe.txt"));
  ASSERT_EQ(symlink((temp / "missing").c_str(), (temp / "dangling").c_str()), 0);
  EXPECT_TRUE(files.Exists(temp / "dangling"));
  EXPECT_FALSE(files.Exists(temp / "missing"));
}

}  // namespace

#endif
