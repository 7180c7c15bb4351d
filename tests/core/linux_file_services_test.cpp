// The POSIX file services on a real temporary folder: listing, folders by
// handle that no link leads astray, creation under free names only, renames
// over links, and what may be opened for reading. Times by path are tried
// on both hosts (file_times_test.cpp).

#ifndef _WIN32

#include "platform/linux_file_services.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <filesystem>

#include "support/path_entries.h"
#include "support/temp_folder.h"

namespace {

std::unique_ptr<Folder> Open(FileServices& files, const std::string& path) {
  OpenedFolder opened = files.OpenFolder(path);
  EXPECT_NE(opened.folder, nullptr) << path;
  return std::move(opened.folder);
}

std::string ReadAll(InputFile& in) {
  std::string bytes;
  char buffer[64];
  for (;;) {
    const std::optional<std::size_t> got = in.Read(buffer, sizeof buffer);
    if (!got || *got == 0) return bytes;
    bytes.append(buffer, *got);
  }
}

TEST(LinuxFileServices, ListsEveryEntryCaseInsensitively) {
  TempFolder temp;
  for (const char* name : {"b.txt", "A.txt", "c.TXT", ".hidden", "B.txt"})
    WriteBytes(temp / name, "x");
  LinuxFileServices files;
  ASSERT_TRUE(files.MakeFolder(temp / "a-folder"));
  EXPECT_TRUE(files.MakeFolder(temp / "a-folder")) << "an existing folder is fine";
  EXPECT_FALSE(files.MakeFolder(temp / "b.txt")) << "a file of that name is not a folder";
  std::optional<std::vector<std::string>> names = files.ListFolder(temp.Path());
  ASSERT_TRUE(names);
  EXPECT_EQ(*names, (std::vector<std::string>{".", "..", ".hidden", "a-folder", "A.txt", "B.txt",
                                              "b.txt", "c.TXT"}));
  EXPECT_FALSE(files.ListFolder(temp / "missing"));

  // Through a handle: the same order, without "." and "..", each entry
  // with its kind, a link as a link.
  ASSERT_EQ(symlink((temp / "a-folder").c_str(), (temp / "d-link").c_str()), 0);
  ASSERT_EQ(mkfifo((temp / "e.pipe").c_str(), 0600), 0);
  const std::unique_ptr<Folder> folder = Open(files, temp.Path());
  const std::optional<std::vector<FolderEntry>> entries = files.List(*folder);
  ASSERT_TRUE(entries);
  std::string listed;
  for (const FolderEntry& entry : *entries)
    listed += entry.name + "=" + std::to_string(static_cast<int>(entry.kind)) + " ";
  const auto kind = [](EntryKind k) { return std::to_string(static_cast<int>(k)); };
  EXPECT_EQ(listed, ".hidden=" + kind(EntryKind::File) + " a-folder=" + kind(EntryKind::Folder) +
                        " A.txt=" + kind(EntryKind::File) + " B.txt=" + kind(EntryKind::File) +
                        " b.txt=" + kind(EntryKind::File) + " c.TXT=" + kind(EntryKind::File) +
                        " d-link=" + kind(EntryKind::Link) + " e.pipe=" + kind(EntryKind::Other) +
                        " ");
}

// Beneath a folder opened by its path, a link or a file where a folder is
// asked for is refused, whether it is to be opened or made; a folder made
// is told from one that was there; a folder keeps being reached by its
// handle after it is moved away and a link put in its place.
TEST(LinuxFileServices, SubfoldersNeverThroughALink) {
  TempFolder temp;
  TempFolder outside;
  WriteBytes(outside / "secret.txt", "outside");
  WriteBytes(temp / "file", "x");
  ASSERT_EQ(symlink(outside.Path().c_str(), (temp / "link").c_str()), 0);
  LinuxFileServices files;
  const std::unique_ptr<Folder> top = Open(files, temp.Path());

  for (const char* name : {"link", "file"}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(files.OpenSubfolder(*top, name).error, FileError::NotAFolder);
    EXPECT_EQ(files.MakeSubfolder(*top, name).error, FileError::NotAFolder);
    EXPECT_EQ(files.OpenRead(*top, std::string(name) + "/secret.txt", Links::Follow), nullptr)
        << "a name is one name, never a path";
  }
  EXPECT_EQ(files.OpenSubfolder(*top, "missing").error, FileError::NotFound);
  EXPECT_EQ(files.OpenSubfolder(*top, "..").error, FileError::NameInvalid);

  OpenedFolder made = files.MakeSubfolder(*top, "sub");
  ASSERT_NE(made.folder, nullptr);
  EXPECT_TRUE(made.made);
  EXPECT_EQ(made.folder->Path(), temp / "sub");
  OpenedFolder again = files.MakeSubfolder(*top, "sub");
  ASSERT_NE(again.folder, nullptr);
  EXPECT_FALSE(again.made);
  EXPECT_EQ(again.folder->Identity(), made.folder->Identity());

  // The folder moves away and a link to the outside takes its name: what
  // goes through the handle still lands in the folder that was opened.
  std::filesystem::rename(FsPath(temp / "sub"), FsPath(temp / "moved"));
  ASSERT_EQ(symlink(outside.Path().c_str(), (temp / "sub").c_str()), 0);
  CreatedFile created = files.CreateTemporary(*made.folder);
  ASSERT_NE(created.file, nullptr);
  ASSERT_TRUE(created.file->Write("in", 2));
  ASSERT_TRUE(created.file->TakePermissions("new.txt", std::nullopt));
  if (created.file->Name().empty()) {
    ASSERT_EQ(created.file->Link("new.txt", LinkAs::Final), FileError::None);
  } else {
    ASSERT_TRUE(created.file->Close());
    ASSERT_EQ(files.RenameToFree(*made.folder, created.file->Name(), "new.txt"), FileError::None);
  }
  EXPECT_EQ(ReadBytes(temp / "moved/new.txt"), "in");
  EXPECT_EQ(ListNames(outside.Path()), "secret.txt");
  EXPECT_EQ(files.OpenSubfolder(*top, "sub").error, FileError::NotAFolder);
}

// A folder tree deeper than the system's limit on a path is made, written
// and read through handles alone, one level at a time.
TEST(LinuxFileServices, FoldersBeyondThePathLimit) {
  TempFolder temp;
  LinuxFileServices files;
  std::vector<std::unique_ptr<Folder>> chain;
  chain.push_back(Open(files, temp.Path()));
  const std::string level(200, 'd');
  std::size_t depth = 0;
  for (; depth * (level.size() + 1) < 2 * PATH_MAX; ++depth) {
    OpenedFolder made = files.MakeSubfolder(*chain.back(), level);
    ASSERT_NE(made.folder, nullptr) << depth;
    chain.push_back(std::move(made.folder));
  }
  ASSERT_GT(chain.back()->Path().size(), std::size_t{PATH_MAX});
  CreatedFile created = files.CreateTemporary(*chain.back());
  ASSERT_NE(created.file, nullptr);
  ASSERT_TRUE(created.file->Write("deep", 4));
  if (created.file->Name().empty()) {
    ASSERT_EQ(created.file->Link("deep.txt", LinkAs::Final), FileError::None);
  } else {
    ASSERT_TRUE(created.file->Close());
    ASSERT_EQ(files.RenameToFree(*chain.back(), created.file->Name(), "deep.txt"), FileError::None);
  }
  created.file.reset();
  std::unique_ptr<InputFile> in = files.OpenRead(*chain.back(), "deep.txt", Links::Refuse);
  ASSERT_NE(in, nullptr);
  EXPECT_EQ(ReadAll(*in), "deep");
  in.reset();
  chain.clear();
  // The tree is taken down by descriptors too: the standard library's
  // removal works by paths, which are too long here.
  std::vector<int> fds{::open(temp.Path().c_str(), O_RDONLY | O_DIRECTORY)};
  for (std::size_t at = 0; at < depth; ++at)
    fds.push_back(::openat(fds.back(), level.c_str(), O_RDONLY | O_DIRECTORY));
  ASSERT_EQ(::unlinkat(fds.back(), "deep.txt", 0), 0);
  for (std::size_t at = depth; at > 0; --at) {
    ::close(fds[at]);
    ASSERT_EQ(::unlinkat(fds[at - 1], level.c_str(), AT_REMOVEDIR), 0);
  }
  ::close(fds[0]);
}

// A move to a free name refuses every taken one, a dangling link and a
// folder included, and leaves both names as they were; to a free name the
// file moves and its first name is gone. Each way of moving does this, as
// on file systems that lack the earlier ones.
TEST(LinuxFileServices, MovesOnlyToFreeNames) {
  using Way = LinuxFileServices::FreeMove;
  for (Way way : {Way::NoReplace, Way::SecondName, Way::Placeholder}) {
    SCOPED_TRACE(static_cast<int>(way));
    TempFolder temp;
    LinuxFileServices files(true, way);
    WriteBytes(temp / "new", "new");
    WriteBytes(temp / "taken", "keep");
    ASSERT_EQ(symlink((temp / "nowhere").c_str(), (temp / "dangling").c_str()), 0);
    std::filesystem::create_directory(temp / "folder");
    const std::unique_ptr<Folder> folder = Open(files, temp.Path());
    for (const char* taken : {"taken", "dangling", "folder"}) {
      SCOPED_TRACE(taken);
      EXPECT_EQ(files.RenameToFree(*folder, "new", taken), FileError::Exists);
    }
    EXPECT_EQ(ReadBytes(temp / "taken"), "keep");
    EXPECT_TRUE(std::filesystem::is_symlink(temp / "dangling"));
    EXPECT_EQ(files.RenameToFree(*folder, "new", "free"), FileError::None);
    EXPECT_EQ(ReadBytes(temp / "free"), "new");
    EXPECT_EQ(files.RenameToFree(*folder, "missing", "other"), FileError::NotFound);
    EXPECT_EQ(ListNames(temp.Path()), "dangling folder free taken");
  }
}

// An unnamed file takes only a free name, a link's included; a rename
// replaces a link as a name and never writes through it.
TEST(LinuxFileServices, LinksOnlyToFreeNamesAndRenamesOverLinks) {
  TempFolder temp;
  LinuxFileServices files;
  WriteBytes(temp / "outside", "keep");
  ASSERT_EQ(symlink((temp / "outside").c_str(), (temp / "link").c_str()), 0);
  const std::unique_ptr<Folder> folder = Open(files, temp.Path());

  CreatedFile created = files.CreateTemporary(*folder);
  ASSERT_TRUE(created.file);
  if (!created.file->Name().empty()) GTEST_SKIP() << "the file system has no unnamed files";
  ASSERT_TRUE(created.file->Write("new", 3));
  EXPECT_EQ(created.file->Link("link", LinkAs::Final), FileError::Exists);
  EXPECT_EQ(created.file->Link("outside", LinkAs::Final), FileError::Exists);
  EXPECT_EQ(created.file->Link(std::string(300, 'n'), LinkAs::Final), FileError::NameInvalid);
  ASSERT_EQ(created.file->Link("new", LinkAs::Final), FileError::None);
  EXPECT_EQ(created.file->Name(), "new");
  ASSERT_TRUE(created.file->Close());
  EXPECT_EQ(files.Rename(*folder, "new", "link"), FileError::None);
  EXPECT_EQ(ReadBytes(temp / "link"), "new");
  EXPECT_EQ(ReadBytes(temp / "outside"), "keep");
  EXPECT_TRUE(files.Remove(*folder, "link"));
  EXPECT_FALSE(Exists(temp / "link"));
  EXPECT_FALSE(files.Remove(*folder, "link"));
}

// A pipe or a device named like a text file must neither block a run nor
// feed it without end; a folder cannot be read either. A link is read as
// the file it leads to only where it is to be followed.
TEST(LinuxFileServices, OpensOnlyRegularFilesForReading) {
  TempFolder temp;
  LinuxFileServices files;
  ASSERT_EQ(mkfifo((temp / "pipe.txt").c_str(), 0600), 0);
  ASSERT_EQ(symlink("/dev/zero", (temp / "zero.txt").c_str()), 0);
  ASSERT_TRUE(files.MakeFolder(temp / "folder.txt"));
  WriteBytes(temp / "plain.txt", "x");
  ASSERT_EQ(symlink((temp / "plain.txt").c_str(), (temp / "link.txt").c_str()), 0);
  const std::unique_ptr<Folder> folder = Open(files, temp.Path());

  for (Links links : {Links::Follow, Links::Refuse}) {
    for (const char* name : {"pipe.txt", "zero.txt", "folder.txt", "missing.txt"})
      EXPECT_FALSE(files.OpenRead(*folder, name, links)) << name;
  }
  std::unique_ptr<InputFile> in = files.OpenRead(*folder, "link.txt", Links::Follow);
  ASSERT_TRUE(in) << "a link to a regular file is read as the file";
  EXPECT_EQ(ReadAll(*in), "x");
  EXPECT_FALSE(files.OpenRead(*folder, "link.txt", Links::Refuse));
  EXPECT_TRUE(files.Stamp(*folder, "link.txt", Links::Follow));
  EXPECT_FALSE(files.Stamp(*folder, "link.txt", Links::Refuse));
  EXPECT_EQ(files.KindOf(*folder, "link.txt"), EntryKind::Link);
  EXPECT_EQ(files.KindOf(*folder, "pipe.txt"), EntryKind::Other);
  EXPECT_EQ(files.KindOf(*folder, "missing"), EntryKind::None);
}

// A file grown after it was opened is read up to the size it had, and its
// stamp then tells that it changed.
TEST(LinuxFileServices, ReadsAFileToTheSizeItWasOpenedWith) {
  TempFolder temp;
  LinuxFileServices files;
  WriteBytes(temp / "grows.txt", "abc");
  const std::unique_ptr<Folder> folder = Open(files, temp.Path());
  std::unique_ptr<InputFile> in = files.OpenRead(*folder, "grows.txt", Links::Refuse);
  ASSERT_TRUE(in);
  const std::optional<FileStamp> opened = in->Stamp();
  ASSERT_TRUE(opened);
  char buffer[16];
  ASSERT_EQ(in->Read(buffer, sizeof buffer), std::optional<std::size_t>(3));
  WriteBytes(temp / "grows.txt", "abcdef");
  EXPECT_EQ(in->Read(buffer, sizeof buffer), std::optional<std::size_t>(0));
  EXPECT_NE(in->Stamp(), opened);
}

// The rights of a replaced file are taken from that very file; one that
// another program put at the name meanwhile gives none, and the output is
// not put there.
TEST(LinuxFileServices, TakesRightsOnlyFromTheFileItReplaces) {
  TempFolder temp;
  LinuxFileServices files;
  WriteBytes(temp / "out.txt", "earlier");
  ASSERT_EQ(::chmod((temp / "out.txt").c_str(), 0640), 0);
  const std::unique_ptr<Folder> folder = Open(files, temp.Path());
  const std::optional<FileIdentity> earlier = files.NameIdentity(*folder, "out.txt");
  ASSERT_TRUE(earlier);

  CreatedFile created = files.CreateTemporary(*folder);
  ASSERT_TRUE(created.file);
  ASSERT_TRUE(created.file->TakePermissions("out.txt", earlier));

  // Another file takes the name: the identity no longer matches. The
  // earlier file is kept under another name, so that its inode cannot
  // pass to the new one.
  std::filesystem::rename(FsPath(temp / "out.txt"), FsPath(temp / "kept.txt"));
  WriteBytes(temp / "out.txt", "someone else's");
  EXPECT_FALSE(created.file->TakePermissions("out.txt", earlier));
  EXPECT_TRUE(created.file->TakePermissions("free.txt", std::nullopt));
}

// The time is set on the open file and stays through its naming.
TEST(LinuxFileServices, SetsTheTimeOnTheOpenFile) {
  TempFolder temp;
  LinuxFileServices files;
  const std::unique_ptr<Folder> folder = Open(files, temp.Path());
  CreatedFile created = files.CreateTemporary(*folder);
  ASSERT_TRUE(created.file);
  ASSERT_TRUE(created.file->Write("x", 1));
  // 2001-02-03 04:05:06, local time.
  const std::int32_t date = (21 << 25) | (2 << 21) | (3 << 16) | (4 << 11) | (5 << 5) | 3;
  EXPECT_FALSE(created.file->SetLastWriteTime(-1));
  ASSERT_TRUE(created.file->SetLastWriteTime(date));
  if (created.file->Name().empty()) {
    ASSERT_EQ(created.file->Link("dated.txt", LinkAs::Final), FileError::None);
    ASSERT_TRUE(created.file->Close());
  } else {
    ASSERT_TRUE(created.file->Close());
    ASSERT_EQ(files.Rename(*folder, created.file->Name(), "dated.txt"), FileError::None);
  }
  EXPECT_EQ(LastWriteTimeAt(files, temp / "dated.txt"), date);
}

}  // namespace

#endif
