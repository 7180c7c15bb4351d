#include "cipher/replacing_output.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "support/faulty_file_services.h"
#include "support/temp_folder.h"

namespace {

// Real file services that report the first `taken` creations as names
// already in use, and remember every name asked for.
class TakenNamesFileServices : public PosixFileServices {
 public:
  int taken = 0;
  std::vector<std::string> asked;

  CreatedFile CreateNew(const std::string& path) override {
    asked.push_back(path);
    if (taken > 0) {
      --taken;
      return {nullptr, FileError::Exists};
    }
    return PosixFileServices::CreateNew(path);
  }
};

class ReplacingOutputTest : public ::testing::Test {
 protected:
  TempFolder folder;
  const std::string output = folder / "sub/out.txt";

  void SetUp() override { WriteBytes(output, "earlier"); }
};

TEST_F(ReplacingOutputTest, CommitReplacesTheFileAndLeavesNoTemporary) {
  PosixFileServices files;
  std::optional<ReplacingOutput> out = ReplacingOutput::Begin(files, output);
  ASSERT_TRUE(out);
  ASSERT_TRUE(out->Write("new ", 4));
  ASSERT_TRUE(out->Write("text", 4));
  // Until the commit the earlier file stands, and the work happens beside
  // it under another name.
  EXPECT_EQ(ReadBytes(output), "earlier");
  EXPECT_NE(ListNames(folder / "sub"), "out.txt");
  ASSERT_TRUE(out->Commit());
  EXPECT_EQ(ReadBytes(output), "new text");
  EXPECT_EQ(ListNames(folder / "sub"), "out.txt");
  EXPECT_FALSE(out->Write("more", 4));
}

TEST_F(ReplacingOutputTest, UncommittedOutputIsRemoved) {
  PosixFileServices files;
  {
    std::optional<ReplacingOutput> out = ReplacingOutput::Begin(files, output);
    ASSERT_TRUE(out);
    ASSERT_TRUE(out->Write("half", 4));
  }
  EXPECT_EQ(ReadBytes(output), "earlier");
  EXPECT_EQ(ListNames(folder / "sub"), "out.txt");
}

TEST_F(ReplacingOutputTest, MovedOutputKeepsItsFile) {
  PosixFileServices files;
  std::optional<ReplacingOutput> first = ReplacingOutput::Begin(files, output);
  ASSERT_TRUE(first);
  ReplacingOutput second(std::move(*first));
  first.reset();
  ASSERT_TRUE(second.Write("moved", 5));
  ASSERT_TRUE(second.Commit());
  EXPECT_EQ(ReadBytes(output), "moved");
  EXPECT_EQ(ListNames(folder / "sub"), "out.txt");
}

TEST_F(ReplacingOutputTest, FailuresKeepTheEarlierFileAndRemoveTheTemporary) {
  const struct {
    const char* name;
    std::function<void(FaultyFileServices&)> inject;
    bool writeFails;
  } cases[] = {
      {"full disk", [](FaultyFileServices& f) { f.diskSpace = 3; }, true},
      {"sync fails", [](FaultyFileServices& f) { f.syncFails = true; }, false},
      {"close fails", [](FaultyFileServices& f) { f.closeFails = true; }, false},
      {"rename fails", [](FaultyFileServices& f) { f.renameFails = true; }, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FaultyFileServices files;
    c.inject(files);
    std::optional<ReplacingOutput> out = ReplacingOutput::Begin(files, output);
    ASSERT_TRUE(out);
    EXPECT_EQ(out->Write("new text", 8), !c.writeFails);
    if (c.writeFails) {
      // A failed write removes the temporary file at once.
      EXPECT_EQ(ListNames(folder / "sub"), "out.txt");
    }
    EXPECT_FALSE(out->Commit());
    EXPECT_EQ(ReadBytes(output), "earlier");
    EXPECT_EQ(ListNames(folder / "sub"), "out.txt");
  }
}

// Replacing an earlier file waits until the new one is on the disk, so that
// a crash cannot leave neither; a new name is not waited for.
TEST_F(ReplacingOutputTest, SyncsOnlyWhenItReplacesAFile) {
  const std::string fresh = folder / "sub/fresh.txt";
  for (const std::string& path : {output, fresh}) {
    SCOPED_TRACE(path);
    FaultyFileServices files;
    std::optional<ReplacingOutput> out = ReplacingOutput::Begin(files, path);
    ASSERT_TRUE(out);
    ASSERT_TRUE(out->Write("new", 3));
    ASSERT_TRUE(out->Commit());
    EXPECT_EQ(files.syncs, path == output ? 1 : 0);
    EXPECT_EQ(ReadBytes(path), "new");
  }
}

TEST_F(ReplacingOutputTest, TakenTemporaryNamesAreSkipped) {
  TakenNamesFileServices files;
  files.taken = 3;
  std::optional<ReplacingOutput> out = ReplacingOutput::Begin(files, output);
  ASSERT_TRUE(out);
  ASSERT_EQ(files.asked.size(), 4u);
  for (const std::string& name : files.asked) {
    EXPECT_EQ(std::filesystem::path(name).parent_path(), std::filesystem::path(folder / "sub"));
    EXPECT_NE(name, output);
  }
  EXPECT_NE(files.asked[0], files.asked[3]);
  ASSERT_TRUE(out->Commit());
  EXPECT_EQ(ReadBytes(output), "");
}

TEST_F(ReplacingOutputTest, NoOutputWithoutAFolder) {
  PosixFileServices files;
  EXPECT_FALSE(ReplacingOutput::Begin(files, folder / "missing/out.txt"));
}

TEST_F(ReplacingOutputTest, SymbolicLinkIsReplacedNotFollowed) {
  PosixFileServices files;
  const std::string target = folder / "target";
  WriteBytes(target, "target");
  std::filesystem::remove(output);
  std::filesystem::create_symlink(target, output);
  std::optional<ReplacingOutput> out = ReplacingOutput::Begin(files, output);
  ASSERT_TRUE(out);
  ASSERT_TRUE(out->Write("new", 3));
  ASSERT_TRUE(out->Commit());
  EXPECT_FALSE(std::filesystem::is_symlink(output));
  EXPECT_EQ(ReadBytes(output), "new");
  EXPECT_EQ(ReadBytes(target), "target");
}

}  // namespace
