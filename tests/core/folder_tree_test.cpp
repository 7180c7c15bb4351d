// The run's tree of folders at the system's limit of open files: the folders
// it keeps open follow the limit the process has, and a folder the system
// will not open once the limit is met is opened after the least used ones
// are let go.

#include "run/folder_tree.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <set>
#include <string>

#include "run/folder_room.h"
#include "run/room_making_files.h"
#include "support/limited_open_files.h"
#include "support/temp_folder.h"

namespace {

// What a restoration keeps open, and what any run needs beside its folders,
// come before its folders; no limit, or a high one, leaves the most.
TEST(FolderRoom, FollowsTheProcesssLimitOfOpenFiles) {
  struct Case {
    std::optional<std::size_t> limit;
    std::size_t kept;
    std::size_t folders;
  };
  const Case cases[] = {
      {std::nullopt, 0, FolderTree::DefaultOpenLimit},
      {1024, 0, FolderTree::DefaultOpenLimit},
      {16, 0, 4},
      {20, 0, 8},
      {75, 0, 63},
      {300, 44, FolderTree::DefaultOpenLimit},
      {100, 80, 8},
      {100, 90, FolderTree::LeastOpenLimit},
      {5, 0, FolderTree::LeastOpenLimit},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.limit.value_or(0)) + " with " + std::to_string(c.kept));
    EXPECT_EQ(FolderRoom(c.limit, c.kept), c.folders);
  }
}

// With three files open the system opens no fourth: the tree lets go of the
// folder it used least, one nothing else holds, and opens the fourth; the
// folder let go is opened again, the same, when next asked for.
TEST(FolderTree, LetsTheLeastUsedFolderGoWhenTheSystemOpensNoMore) {
  TempFolder temp;
  for (const char* name : {"a", "b", "c"})
    std::filesystem::create_directories(FsPath(temp / "root/" + name));
  LimitedOpenFiles limited(3);
  FolderTree* tree = nullptr;
  RoomMakingFiles files(limited, [&tree] { return tree->LetGo(); });
  FolderTree folders(files);
  tree = &folders;

  const FolderId root = folders.AddRoot(temp / "root", "root");
  const FolderId a = folders.AddChild(root, "a");
  const FolderId b = folders.AddChild(root, "b");
  const FolderId c = folders.AddChild(root, "c");
  ASSERT_NE(folders.Get(a).folder, nullptr);
  ASSERT_NE(folders.Get(b).folder, nullptr);
  // a is used again, and b is now the one used longest ago.
  ASSERT_NE(folders.Get(a).folder, nullptr);

  const ReachedFolder reached = folders.Get(c);
  ASSERT_NE(reached.folder, nullptr) << reached.systemError;
  EXPECT_EQ(limited.Refused(), 1);
  EXPECT_EQ(limited.OpenFolders(),
            (std::multiset<std::string>{temp / "root", temp / "root/a", temp / "root/c"}));
  // From then on the tree keeps to as many as the system opened.
  EXPECT_EQ(folders.OpenLimit(), 3u);

  const ReachedFolder again = folders.Get(b);
  ASSERT_NE(again.folder, nullptr);
  EXPECT_EQ(again.folder->Path(), temp / "root/b");
}

// A folder the system will not open while every file the run has open is
// in use is not refused for good: it is opened once a file is closed.
TEST(FolderTree, OpensAFolderTheLimitKeptShutOnceAFileIsClosed) {
  TempFolder temp;
  std::filesystem::create_directories(FsPath(temp / "root/a"));
  std::filesystem::create_directories(FsPath(temp / "other"));
  LimitedOpenFiles limited(2);
  FolderTree* tree = nullptr;
  RoomMakingFiles files(limited, [&tree] { return tree->LetGo(); });
  FolderTree folders(files);
  tree = &folders;
  const FolderId a = folders.AddChild(folders.AddRoot(temp / "root", "root"), "a");
  OpenedFolder other = limited.OpenFolder(temp / "other");
  ASSERT_NE(other.folder, nullptr);

  // The root, which a is opened from, cannot be let go.
  const ReachedFolder shut = folders.Get(a);
  EXPECT_EQ(shut.folder, nullptr);
  EXPECT_EQ(shut.error, FileError::TooManyOpen);
  EXPECT_TRUE(MeansTooManyOpen(shut.systemError)) << shut.systemError;

  other.folder.reset();
  const ReachedFolder opened = folders.Get(a);
  ASSERT_NE(opened.folder, nullptr);
  EXPECT_EQ(opened.folder->Path(), temp / "root/a");
}

}  // namespace
