// The clean-up before a run writes: the temporary files of copies that died
// go, the one a live copy is writing stays, and nothing else is touched,
// however much it looks like a temporary file. On Windows these are Windows'
// own ways, asked for under Wine too, where the program itself removes
// nothing (win32_file_services_test.cpp).

#include "run/abandoned_temporaries.h"

#include <gtest/gtest.h>

#ifndef _WIN32
#include <unistd.h>
#endif

#include <filesystem>
#include <string>

#include "platform/file_names.h"
#include "platform/host_file_services.h"
#include "platform/temporary_name.h"
#include "support/temp_folder.h"

namespace {

TEST(AbandonedTemporaries, OnlyUnheldFilesOfTheTemporaryFormGo) {
  TempFolder dest;
#ifdef _WIN32
  HostFileServices files(Win32Host::Windows);
#else
  // The named form, which a file system without unnamed files gets.
  HostFileServices files(false);
#endif
  const std::string leftover = dest / TemporaryName();
  WriteBytes(leftover, "half a file of a run that died");

  const OpenedFolder folder = files.OpenFolder(dest.Path());
  ASSERT_NE(folder.folder, nullptr);
  // A copy at work: its temporary file is open, and held.
  CreatedFile live = files.CreateTemporary(*folder.folder);
  ASSERT_NE(live.file, nullptr);
  ASSERT_TRUE(live.file->Write("being written", 13));
  std::string held;
  for (const auto& entry : std::filesystem::directory_iterator(FsPath(dest.Path()))) {
    const std::string name = entry.path().filename().string();
    if (IsTemporaryName(name) && name != FileNamePart(leftover)) held = name;
  }
  ASSERT_FALSE(held.empty()) << "the live copy's file stands in the folder";

  const std::string lookalikes[] = {
      ".txtcip-0123abcd.tmp",
      ".txtcip-" + std::string(32, 'g') + ".tmp",
      ".txtcip-" + std::string(32, 'A') + ".tmp",
      ".TXTCIP-" + std::string(32, 'b') + ".TMP",
      ".txtcip-" + std::string(32, 'a') + ".tmp.txt",
      "memo.tmp",
  };
  for (const std::string& name : lookalikes) WriteBytes(dest / name, "the user's " + name);
  const std::string folderName = TemporaryName();
  std::filesystem::create_directory(FsPath(dest / folderName));
  WriteBytes(dest / folderName + PathSeparator + "inside.txt", "inside");
  // A second name of a file of the user's is the user's, whatever its form.
  WriteBytes(dest / "kept.txt", "kept");
  const std::string secondName = TemporaryName();
  std::filesystem::create_hard_link(FsPath(dest / "kept.txt"), FsPath(dest / secondName));
#ifndef _WIN32
  // A link of the temporary form is neither followed nor removed.
  TempFolder elsewhere;
  WriteBytes(elsewhere / "target.txt", "target");
  const std::string linkName = TemporaryName();
  std::filesystem::create_symlink(FsPath(elsewhere / "target.txt"), FsPath(dest / linkName));
  // Nor is another user's file, which only a run with the right to give a
  // file away can make here.
  const std::string othersName = TemporaryName();
  WriteBytes(dest / othersName, "another user's");
  const bool othersMade = ::chown((dest / othersName).c_str(), ::geteuid() + 1, -1) == 0;
#endif

  RemoveAbandonedTemporaries(files, *folder.folder);

  EXPECT_FALSE(Exists(leftover));
  EXPECT_TRUE(Exists(dest / held)) << "a file held by a live copy stays";
  for (const std::string& name : lookalikes)
    EXPECT_EQ(ReadBytes(dest / name), "the user's " + name) << name;
  EXPECT_EQ(ReadBytes(dest / folderName + PathSeparator + "inside.txt"), "inside");
  EXPECT_EQ(ReadBytes(dest / secondName), "kept") << "a file of a second name stays";
#ifndef _WIN32
  EXPECT_TRUE(std::filesystem::is_symlink(FsPath(dest / linkName)));
  EXPECT_EQ(ReadBytes(elsewhere / "target.txt"), "target");
  if (othersMade) {
    EXPECT_EQ(ReadBytes(dest / othersName), "another user's") << "another user's file stays";
  }
#endif
}

}  // namespace
