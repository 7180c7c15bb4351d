#include "run/replacing_output.h"

#include <gtest/gtest.h>

#include "run/abandoned_temporaries.h"

#ifndef _WIN32
#include <sys/stat.h>
#include <sys/xattr.h>
#endif

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <initializer_list>
#include <optional>
#include <string>
#include <vector>

#include "support/faulty_file_services.h"
#include "support/file_services_wrapper.h"
#include "support/forwarding_output.h"
#include "support/path_entries.h"
#include "support/temp_folder.h"

namespace {

// The names in a folder other than `known`.
std::vector<std::string> OtherNames(const std::string& folder, const std::string& known) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(FsPath(folder))) {
    const std::string name = entry.path().filename().string();
    if (name != known) names.push_back(name);
  }
  return names;
}

// ".txtcip-", 32 lowercase hexadecimal digits, ".tmp".
bool IsTemporaryName(const std::string& name) {
  const std::string head = ".txtcip-";
  const std::string tail = ".tmp";
  if (name.size() != head.size() + 32 + tail.size() || name.rfind(head, 0) != 0 ||
      name.substr(name.size() - tail.size()) != tail)
    return false;
  const std::string digits = name.substr(head.size(), 32);
  return digits.find_first_not_of("0123456789abcdef") == std::string::npos;
}

#ifndef _WIN32
unsigned ModeOf(const std::string& path) {
  struct stat info {};
  EXPECT_EQ(::lstat(path.c_str(), &info), 0);
  return info.st_mode & 07777;
}

// Sets the process's umask for one test and puts the old one back.
class Umask {
 public:
  explicit Umask(mode_t mask) : old_(::umask(mask)) {}
  ~Umask() { ::umask(old_); }
  Umask(const Umask&) = delete;
  Umask& operator=(const Umask&) = delete;

 private:
  mode_t old_;
};
#endif

// Every test runs twice on Linux: with the unnamed files of the system, and
// with the named fallback a file system without them gets. Windows has no
// unnamed files, so there every temporary file is named.
class ReplacingOutputTest : public ::testing::TestWithParam<bool> {
 protected:
  TempFolder folder;
  const std::string output = folder / "sub/out.txt";
  const bool unnamed = GetParam();

  void SetUp() override { WriteBytes(output, "earlier"); }

  // The host's file services, or services built on them, for the kind of
  // temporary file under test.
  template <class Services = HostFileServices>
  Services Files() const {
#ifdef _WIN32
    return Services();
#else
    return Services(unnamed);
#endif
  }
};

#ifdef _WIN32
INSTANTIATE_TEST_SUITE_P(Temporaries, ReplacingOutputTest, ::testing::Values(false),
                         [](const auto&) { return "Named"; });
#else
INSTANTIATE_TEST_SUITE_P(Temporaries, ReplacingOutputTest, ::testing::Values(true, false),
                         [](const auto& param) { return param.param ? "Unnamed" : "Named"; });
#endif

TEST_P(ReplacingOutputTest, CommitReplacesTheFileAndLeavesNoTemporary) {
  HostFileServices files = Files();
  OutputAt out(files, output);
  ASSERT_TRUE(out);
  ASSERT_TRUE(out->Write("new ", 4));
  ASSERT_TRUE(out->Write("text", 4));
  // Until the commit the earlier file stands. The new one has no name at
  // all, or a hidden random one only its owner can read.
  EXPECT_EQ(ReadBytes(output), "earlier");
  const std::vector<std::string> during = OtherNames(folder / "sub", "out.txt");
  if (unnamed) {
    EXPECT_TRUE(during.empty());
  } else {
    ASSERT_EQ(during.size(), 1u);
    EXPECT_TRUE(IsTemporaryName(during[0])) << during[0];
#ifndef _WIN32
    EXPECT_EQ(ModeOf(folder / ("sub/" + during[0])), 0600u);
#endif
  }
  ASSERT_TRUE(out->Commit());
  EXPECT_EQ(ReadBytes(output), "new text");
  EXPECT_EQ(ListNames(folder / "sub"), "out.txt");
  EXPECT_FALSE(out->Write("more", 4));
}

TEST_P(ReplacingOutputTest, UncommittedOutputIsRemoved) {
  HostFileServices files = Files();
  {
    OutputAt out(files, output);
    ASSERT_TRUE(out);
    ASSERT_TRUE(out->Write("half", 4));
  }
  EXPECT_EQ(ReadBytes(output), "earlier");
  EXPECT_EQ(ListNames(folder / "sub"), "out.txt");
}

// The host's file services, but another run clears the folder of dead
// runs' temporary files the moment a file being written is closed.
class CleanedAtClose : public WrappedHost {
 public:
  using WrappedHost::WrappedHost;

  CreatedFile CreateTemporary(const Folder& folder) override {
    CreatedFile created = FileServicesWrapper::CreateTemporary(folder);
    if (created.file != nullptr)
      created.file = std::make_unique<Output>(std::move(created.file), folder, *this);
    return created;
  }

 private:
  class Output : public ForwardingOutput {
   public:
    Output(std::unique_ptr<OutputFile> real, const Folder& folder, CleanedAtClose& owner)
        : ForwardingOutput(std::move(real)), folder_(folder), owner_(owner) {}
    bool Close() override {
      const bool closed = Real().Close();
      RemoveAbandonedTemporaries(owner_, folder_);
      return closed;
    }

   private:
    const Folder& folder_;
    CleanedAtClose& owner_;
  };
};

// A file under a temporary name stays held until it stands at its final
// name: another run's clean-up never takes it for a dead run's leftover,
// replacing an earlier file or taking a free name.
TEST_P(ReplacingOutputTest, TemporaryFileStaysHeldUntilInPlace) {
  for (const bool replace : {true, false}) {
    SCOPED_TRACE(replace ? "replacing" : "to a free name");
    if (!replace) std::filesystem::remove(FsPath(output));
    CleanedAtClose files = Files<CleanedAtClose>();
    OutputAt out(files, output);
    ASSERT_TRUE(out);
    ASSERT_TRUE(out->Write("new", 3));
    EXPECT_EQ(out->Commit(CommitPlan{nullptr, replace, std::nullopt, false}), FileOutcome::Written);
    EXPECT_EQ(ReadBytes(output), "new");
    EXPECT_EQ(ListNames(folder / "sub"), "out.txt");
  }
}

TEST_P(ReplacingOutputTest, MovedOutputKeepsItsFile) {
  HostFileServices files = Files();
  OutputAt first(files, output);
  ASSERT_TRUE(first);
  ReplacingOutput second(std::move(*first));
  first.reset();
  ASSERT_TRUE(second.Write("moved", 5));
  ASSERT_TRUE(second.Commit());
  EXPECT_EQ(ReadBytes(output), "moved");
  EXPECT_EQ(ListNames(folder / "sub"), "out.txt");
}

TEST_P(ReplacingOutputTest, FailuresKeepTheEarlierFileAndRemoveTheTemporary) {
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
    FaultyFileServices files = Files<FaultyFileServices>();
    c.inject(files);
    OutputAt out(files, output);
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

// A new name that cannot be closed is not left behind half-written either.
TEST_P(ReplacingOutputTest, FailedNewFileLeavesNothing) {
  FaultyFileServices files = Files<FaultyFileServices>();
  files.closeFails = true;
  OutputAt out(files, folder / "sub/new.txt");
  ASSERT_TRUE(out);
  ASSERT_TRUE(out->Write("new", 3));
  EXPECT_FALSE(out->Commit());
  EXPECT_EQ(ListNames(folder / "sub"), "out.txt");
}

// Replacing an earlier file waits until the new one is on the disk, so that
// a crash cannot leave neither; a new name is not waited for.
TEST_P(ReplacingOutputTest, SyncsOnlyWhenItReplacesAFile) {
  const std::string fresh = folder / "sub/fresh.txt";
  for (const std::string& path : {output, fresh}) {
    SCOPED_TRACE(path);
    FaultyFileServices files = Files<FaultyFileServices>();
    OutputAt out(files, path);
    ASSERT_TRUE(out);
    ASSERT_TRUE(out->Write("new", 3));
    ASSERT_TRUE(out->Commit());
    EXPECT_EQ(files.syncs, path == output ? 1 : 0);
    EXPECT_EQ(ReadBytes(path), "new");
  }
}

#ifndef _WIN32
// A replaced file's readers stay who they were; a new file gets what any
// new file of the user's gets. On Windows a file takes its folder's
// permissions.
TEST_P(ReplacingOutputTest, KeepsTheReplacedFilesPermissions) {
  const Umask mask(027);
  const struct {
    const char* name;
    int earlierMode;  // -1: no earlier file
    unsigned after;
  } cases[] = {
      {"private file", 0600, 0600},
      {"group-readable file", 0640, 0640},
      {"world-readable file", 0644, 0644},
      {"set-user bit is not taken", 04755, 0755},
      {"new file", -1, 0640},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    HostFileServices files = Files();
    const std::string path = folder / "sub/mode.txt";
    std::filesystem::remove(path);
    if (c.earlierMode >= 0) {
      WriteBytes(path, "earlier");
      ASSERT_EQ(::chmod(path.c_str(), static_cast<mode_t>(c.earlierMode)), 0);
    }
    OutputAt out(files, path);
    ASSERT_TRUE(out);
    ASSERT_TRUE(out->Write("new", 3));
    ASSERT_TRUE(out->Commit());
    EXPECT_EQ(ModeOf(path), c.after);
    EXPECT_EQ(ReadBytes(path), "new");
  }
}

#ifndef _WIN32
// An access control list as the system keeps it in its extended attribute:
// version 2, then (tag, permissions, id) for each entry.
std::string AclBytes(std::initializer_list<std::array<std::uint32_t, 3>> entries) {
  std::string bytes;
  const auto put = [&bytes](std::uint32_t value, int size) {
    for (int i = 0; i < size; ++i) bytes += static_cast<char>((value >> (8 * i)) & 0xFF);
  };
  put(2, 4);
  for (const auto& [tag, permissions, id] : entries) {
    put(tag, 2);
    put(permissions, 2);
    put(id, 4);
  }
  return bytes;
}

std::optional<std::string> Attribute(const std::string& path, const char* name) {
  std::string value(4096, '\0');
  const ssize_t size = ::lgetxattr(path.c_str(), name, value.data(), value.size());
  if (size < 0) return std::nullopt;
  value.resize(static_cast<std::size_t>(size));
  return value;
}

bool SetAttribute(const std::string& path, const char* name, const std::string& value) {
  return ::lsetxattr(path.c_str(), name, value.data(), value.size(), 0) == 0;
}

// A replaced file keeps who may read it beyond its mode: its access control
// list, and the notes the user's programs keep in its extended attributes.
TEST_P(ReplacingOutputTest, KeepsTheReplacedFilesAccessListAndAttributes) {
  constexpr std::uint32_t UserObj = 1, User = 2, GroupObj = 4, Mask = 0x10, Other = 0x20;
  constexpr std::uint32_t Nobody = 0xFFFFFFFF;
  // Readable by user 1 through the list, by no group and by no one else.
  const std::string oneReader = AclBytes({{UserObj, 6, Nobody},
                                          {User, 4, 1},
                                          {GroupObj, 0, Nobody},
                                          {Mask, 4, Nobody},
                                          {Other, 0, Nobody}});
  const std::string folderDefault = AclBytes({{UserObj, 6, Nobody},
                                              {User, 6, 2},
                                              {GroupObj, 4, Nobody},
                                              {Mask, 6, Nobody},
                                              {Other, 4, Nobody}});
  const struct {
    const char* name;
    std::optional<std::string> earlierAcl;
    std::optional<std::string> earlierNote;
    std::optional<std::string> afterAcl;
  } cases[] = {
      {"a file one other user reads through its list", oneReader, "kept", oneReader},
      {"a file without a list, in a folder whose default list new files take", std::nullopt,
       std::nullopt, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    HostFileServices files = Files();
    const std::string inside = folder / "listed";
    std::filesystem::remove_all(inside);
    std::filesystem::create_directory(inside);
    if (!SetAttribute(inside, "system.posix_acl_default", folderDefault))
      GTEST_SKIP() << "the temporary folder's file system keeps no access control lists";
    const std::string path = inside + "/kept.txt";
    WriteBytes(path, "earlier");
    ASSERT_EQ(::chmod(path.c_str(), 0640), 0);
    if (c.earlierAcl) {
      ASSERT_TRUE(SetAttribute(path, "system.posix_acl_access", *c.earlierAcl));
    } else {
      // The file took the folder's default list when it was made.
      ASSERT_EQ(::lremovexattr(path.c_str(), "system.posix_acl_access"), 0);
    }
    if (c.earlierNote && !SetAttribute(path, "user.note", *c.earlierNote))
      GTEST_SKIP() << "the temporary folder's file system keeps no user attributes";

    OutputAt out(files, path);
    ASSERT_TRUE(out);
    ASSERT_TRUE(out->Write("new", 3));
    ASSERT_TRUE(out->Commit());

    EXPECT_EQ(ReadBytes(path), "new");
    EXPECT_EQ(Attribute(path, "system.posix_acl_access"), c.afterAcl);
    EXPECT_EQ(Attribute(path, "user.note"), c.earlierNote);
    EXPECT_EQ(ModeOf(path), 0640u);
  }
}
// A new file in a folder whose default list new files take gets that list
// under a new file's mode, whether it was written unnamed or under a
// temporary name: the list's mask follows the mode the umask leaves.
TEST_P(ReplacingOutputTest, NewFileTakesTheFoldersDefaultListUnderTheUmask) {
  constexpr std::uint32_t UserObj = 1, GroupObj = 4, Mask = 0x10, Other = 0x20;
  constexpr std::uint32_t Nobody = 0xFFFFFFFF;
  const Umask mask(022);
  HostFileServices files = Files();
  const std::string inside = folder / "listed";
  std::filesystem::create_directory(inside);
  if (!SetAttribute(inside, "system.posix_acl_default",
                    AclBytes({{UserObj, 6, Nobody},
                              {GroupObj, 6, Nobody},
                              {Mask, 6, Nobody},
                              {Other, 0, Nobody}})))
    GTEST_SKIP() << "the temporary folder's file system keeps no access control lists";
  const std::string path = inside + "/new.txt";
  OutputAt out(files, path);
  ASSERT_TRUE(out);
  ASSERT_TRUE(out->Write("new", 3));
  ASSERT_TRUE(out->Commit());
  EXPECT_EQ(ModeOf(path), 0644u);
  EXPECT_EQ(
      Attribute(path, "system.posix_acl_access"),
      AclBytes(
          {{UserObj, 6, Nobody}, {GroupObj, 6, Nobody}, {Mask, 4, Nobody}, {Other, 4, Nobody}}));
}

#endif

// Another program that puts its own file under the temporary name between
// the run's naming and its rename gets nothing renamed into place: the final
// name keeps its earlier file and the other program's file is left alone.
// On Windows no other program can remove or rename the temporary file while
// the run holds it open.
TEST_P(ReplacingOutputTest, SwappedTemporaryNameIsNotPutInPlace) {
  FaultyFileServices files = Files<FaultyFileServices>();
  files.swapTemporaryName = true;
  OutputAt out(files, output);
  ASSERT_TRUE(out);
  ASSERT_TRUE(out->Write("new", 3));
  EXPECT_FALSE(out->Commit());
  EXPECT_EQ(ReadBytes(output), "earlier");
  const std::vector<std::string> left = OtherNames(folder / "sub", "out.txt");
  ASSERT_EQ(left.size(), 1u);
  EXPECT_EQ(ReadBytes(folder / ("sub/" + left[0])), "not the run's");
}
#endif

// Told to replace nothing, the output takes only a free name: a file that
// stood there before the output was begun, or that another program put
// there while it was written, a folder or a dangling link as well, is kept
// as it is, and no temporary file is left. Told to replace, a file put
// there right after the commit looked at the name is replaced like any
// other.
TEST_P(ReplacingOutputTest, ReplacesNothingWhenToldNot) {
  enum class Taken {
    Never,
    Before,
    WhileWritten,
    FolderWhileWritten,
    LinkWhileWritten,
    AsTheCommitLooks
  };
  struct Case {
    const char* name;
    Taken taken;
    bool replace;
    FileOutcome result;
    const char* after;  // the file's bytes, or what stands there
  };
  const Case cases[] = {
      {"taken before", Taken::Before, false, FileOutcome::Exists, "earlier"},
      {"taken while written", Taken::WhileWritten, false, FileOutcome::Exists, "another program's"},
      {"a folder made while written", Taken::FolderWhileWritten, false, FileOutcome::Exists,
       "(folder)"},
#ifndef _WIN32
      {"a dangling link made while written", Taken::LinkWhileWritten, false, FileOutcome::Exists,
       "(link)"},
#endif
      {"replaced as the commit looks", Taken::AsTheCommitLooks, true, FileOutcome::Written, "new"},
      {"free", Taken::Never, false, FileOutcome::Written, "new"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FaultyFileServices files = Files<FaultyFileServices>();
    if (c.taken != Taken::Before) std::filesystem::remove(FsPath(output));
    if (c.taken == Taken::AsTheCommitLooks) files.takenAfterLook = output;
    OutputAt out(files, output);
    ASSERT_TRUE(out);
    ASSERT_TRUE(out->Write("new", 3));
    if (c.taken == Taken::WhileWritten) WriteBytes(output, "another program's");
    if (c.taken == Taken::FolderWhileWritten) std::filesystem::create_directory(FsPath(output));
    if (c.taken == Taken::LinkWhileWritten)
      std::filesystem::create_symlink(FsPath(folder / "nowhere"), FsPath(output));
    EXPECT_EQ(out->Commit(CommitPlan{nullptr, c.replace, std::nullopt, false}), c.result);
    if (c.taken == Taken::AsTheCommitLooks) {
      EXPECT_FALSE(files.takenAfterLook) << "the commit never looked at the name";
    }
    if (c.taken == Taken::FolderWhileWritten) {
      EXPECT_TRUE(std::filesystem::is_directory(FsPath(output)));
    } else if (c.taken == Taken::LinkWhileWritten) {
      EXPECT_TRUE(std::filesystem::is_symlink(FsPath(output)));
    } else {
      EXPECT_EQ(ReadBytes(output), c.after);
    }
    EXPECT_EQ(ListNames(folder / "sub"), "out.txt");
    std::filesystem::remove(FsPath(output));
    WriteBytes(output, "earlier");
  }
}

TEST_P(ReplacingOutputTest, NoOutputWithoutAFolder) {
  HostFileServices files = Files();
  EXPECT_FALSE(OutputAt(files, folder / "missing/out.txt"));
}

#ifndef _WIN32
// Symbolic links are POSIX's; on Windows making one needs a privilege.
TEST_P(ReplacingOutputTest, SymbolicLinkIsReplacedNotFollowed) {
  HostFileServices files = Files();
  const std::string target = folder / "target";
  WriteBytes(target, "target");
  std::filesystem::remove(output);
  std::filesystem::create_symlink(target, output);
  OutputAt out(files, output);
  ASSERT_TRUE(out);
  ASSERT_TRUE(out->Write("new", 3));
  ASSERT_TRUE(out->Commit());
  EXPECT_FALSE(std::filesystem::is_symlink(output));
  EXPECT_EQ(ReadBytes(output), "new");
  EXPECT_EQ(ReadBytes(target), "target");
}

#endif

}  // namespace
