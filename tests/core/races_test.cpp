// Another program at work in the tree while a run goes through it, each race
// run the same way by a change made at a chosen call: no folder or file
// swapped for a link leads the run outside its folders, a file put at an
// output name meanwhile is left alone, a file swapped for a FIFO is never
// opened, and a tree deeper than any path the system takes is read and
// written whole.

#ifndef _WIN32

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <climits>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/file_names.h"
#include "run/run_engine.h"
#include "support/changing_file_services.h"
#include "support/forwarding_output.h"
#include "support/temp_folder.h"

namespace {

constexpr char Password[] = "Secret7";

// A source tree `in` with a.txt in its subfolder sub and b.txt at its top, an
// output folder `out`, and a folder outside both that a link may lead to.
struct Tree {
  TempFolder temp;
  TempFolder outside;
  ChangingFileServices files;
  RunEngine run{files, RunKind::Encryption, Password};
  FolderId in = 0, out = 0, inSub = 0, outSub = 0;

  Tree() {
    WriteBytes(temp / "in/sub/a.txt", "a");
    WriteBytes(temp / "in/b.txt", "b");
    std::filesystem::create_directory(FsPath(temp / "out"));
    WriteBytes(outside / "a.txt", "outside");
    WriteBytes(outside / "a.CIP", "outside's own");
    in = run.Folders().AddRoot(temp / "in", "in");
    out = run.Folders().AddRoot(temp / "out", "out");
    inSub = run.Folders().AddChild(in, "sub");
    outSub = run.Folders().AddChild(out, "sub");
    run.Add(in, "b.txt", Links::Refuse, out);
    run.Add(inSub, "a.txt", Links::Refuse, outSub);
  }

  // The folder `relative` beneath the tree moves away, and a link to the
  // outside takes its name.
  void SwapForLink(const std::string& relative) {
    std::filesystem::rename(FsPath(temp / relative), FsPath(temp / relative + ".moved"));
    std::filesystem::create_directory_symlink(FsPath(outside.Path()), FsPath(temp / relative));
  }

  void Run(Existing existing) {
    ASSERT_FALSE(run.CheckOutputs().Stops());
    run.WritePass(existing);
  }

  FileOutcome Outcome(const std::string& input) const {
    for (const RunFile& file : run.Files())
      if (file.input == input) return file.outcome;
    return FileOutcome::Pending;
  }

  // The outside folder holds what it held, and nothing of it came in.
  void OutsideUntouched() const {
    EXPECT_EQ(ListNames(outside.Path()), "a.CIP a.txt");
    EXPECT_EQ(ReadBytes(outside / "a.CIP"), "outside's own");
    for (const auto& entry : std::filesystem::recursive_directory_iterator(FsPath(temp / "out"))) {
      if (!entry.is_regular_file()) continue;
      EXPECT_EQ(ReadBytes(entry.path().string()).find("\x7A\x80\x7F\x7E"), std::string::npos)
          << entry.path() << " holds the outside's text";
    }
  }
};

// A walked folder or file that becomes a link after the walk listed it is
// never entered or read; the rest of the run goes on.
TEST(Races, InputsSwappedForLinksAfterTheListingAreNotFollowed) {
  {
    SCOPED_TRACE("a folder");
    Tree tree;
    tree.files.Change(When::Before, Call::OpenSubfolder, tree.temp / "in/sub",
                      [&] { tree.SwapForLink("in/sub"); });
    tree.Run(Existing::Keep);
    EXPECT_TRUE(tree.files.Changed());
    EXPECT_EQ(tree.Outcome("a.txt"), FileOutcome::Unreadable);
    EXPECT_EQ(tree.Outcome("b.txt"), FileOutcome::Written);
    EXPECT_EQ(ListNames(tree.temp / "out"), "b.CIP") << "no folder made for a file not read";
    tree.OutsideUntouched();
  }
  {
    SCOPED_TRACE("a file");
    Tree tree;
    tree.files.Change(When::Before, Call::OpenRead, tree.temp / "in/b.txt", [&] {
      std::filesystem::rename(FsPath(tree.temp / "in/b.txt"), FsPath(tree.temp / "in/b.old"));
      std::filesystem::create_symlink(FsPath(tree.outside / "a.txt"),
                                      FsPath(tree.temp / "in/b.txt"));
    });
    tree.Run(Existing::Keep);
    EXPECT_TRUE(tree.files.Changed());
    EXPECT_EQ(tree.Outcome("b.txt"), FileOutcome::Unreadable);
    EXPECT_EQ(tree.Outcome("a.txt"), FileOutcome::Written);
    EXPECT_EQ(ListNames(tree.temp / "out"), "sub");
    tree.OutsideUntouched();
  }
}

// Whether the thread `thread` of this process waits in the open of a FIFO
// for the other end to come, as the kernel tells it; a thread that has
// ended waits nowhere.
bool WaitsInOpen(pid_t thread) {
  std::ifstream wchan("/proc/self/task/" + std::to_string(thread) + "/wchan");
  std::string where;
  std::getline(wchan, where);
  return where == "wait_for_partner";
}

// A walked file swapped for a FIFO after the listing, with a program
// waiting to write into it, is told as unreadable without being opened: an
// open would wake that program, whose write then fails once the run closes
// the FIFO unread.
TEST(Races, WalkedFileSwappedForAFifoIsNotOpened) {
  Tree tree;
  const std::string fifo = tree.temp / "in/b.txt";
  std::atomic<pid_t> writerThread{0};
  std::thread writer;
  bool waitedBefore = false;
  tree.files.Change(When::Before, Call::OpenRead, fifo, [&] {
    std::filesystem::rename(FsPath(fifo), FsPath(tree.temp / "in/b.old"));
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    writer = std::thread([&] {
      writerThread = ::gettid();
      // Blocks until a reader opens the FIFO.
      const int fd = ::open(fifo.c_str(), O_WRONLY | O_CLOEXEC);
      if (fd >= 0) ::close(fd);
    });
    for (int tries = 0; tries < 5000 && !waitedBefore; ++tries) {
      waitedBefore = writerThread != 0 && WaitsInOpen(writerThread);
      if (!waitedBefore) ::usleep(1000);
    }
  });
  tree.Run(Existing::Keep);
  ASSERT_TRUE(tree.files.Changed());
  const bool stillWaiting = WaitsInOpen(writerThread);

  // The writer is let go by a reader of the test's own, which does not wait
  // for it, whether or not the run woke it already.
  const int release = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (writer.joinable()) writer.join();
  if (release >= 0) ::close(release);
  if (!waitedBefore) GTEST_SKIP() << "the kernel does not tell where the writer waits";

  EXPECT_TRUE(stillWaiting) << "the run woke the writer at the FIFO";
  EXPECT_EQ(tree.Outcome("b.txt"), FileOutcome::Unreadable);
  EXPECT_EQ(tree.Outcome("a.txt"), FileOutcome::Written);
  EXPECT_EQ(ListNames(tree.temp / "out"), "sub");
}

// An output folder that is a link, or becomes one before the run makes or
// opens it, gets nothing written beneath it, with or without replacing;
// one swapped for a link once open keeps receiving the run's files, which
// carry their times, and the link's target is untouched.
TEST(Races, OutputFoldersNeverThroughALink) {
  for (const bool replace : {false, true}) {
    SCOPED_TRACE(replace ? "replacing" : "replacing nothing");
    {
      SCOPED_TRACE("a link before the run");
      Tree tree;
      std::filesystem::create_directory_symlink(FsPath(tree.outside.Path()),
                                                FsPath(tree.temp / "out/sub"));
      tree.Run(replace ? Existing::Replace : Existing::Keep);
      EXPECT_EQ(tree.Outcome("a.txt"), FileOutcome::FolderRefused);
      EXPECT_EQ(tree.Outcome("b.txt"), FileOutcome::Written);
      tree.OutsideUntouched();
    }
    {
      SCOPED_TRACE("a link as the folder is made");
      Tree tree;
      tree.files.Change(When::Before, Call::MakeSubfolder, tree.temp / "out/sub", [&] {
        std::filesystem::create_directory_symlink(FsPath(tree.outside.Path()),
                                                  FsPath(tree.temp / "out/sub"));
      });
      tree.Run(replace ? Existing::Replace : Existing::Keep);
      EXPECT_TRUE(tree.files.Changed());
      EXPECT_EQ(tree.Outcome("a.txt"), FileOutcome::FolderRefused);
      tree.OutsideUntouched();
    }
    {
      SCOPED_TRACE("a link once the folder is open");
      Tree tree;
      SetModifiedTime(tree.temp / "in/sub/a.txt", 1000000000);  // 2001-09-09
      tree.files.Change(When::Before, Call::CreateTemporary, tree.temp / "out/sub",
                        [&] { tree.SwapForLink("out/sub"); });
      tree.Run(replace ? Existing::Replace : Existing::Keep);
      EXPECT_TRUE(tree.files.Changed());
      EXPECT_EQ(tree.Outcome("a.txt"), FileOutcome::Written);
      EXPECT_EQ(ReadBytes(tree.temp / "out/sub.moved/a.CIP").back(), 'a' + 11);
      EXPECT_LE(std::abs(ModifiedTime(tree.temp / "out/sub.moved/a.CIP") - 1000000000), 2);
      tree.OutsideUntouched();
    }
  }
}

// The rights of a replaced file come from the very file the run looked at:
// one that another program put at the name after that look is left as it
// is, with its own rights, and the output is not put in place, for that
// reason rather than as a failure of the system's.
TEST(Races, ReplacedFileSwappedBeforeItsRightsAreReadStays) {
  Tree tree;
  WriteBytes(tree.temp / "out/b.CIP", "earlier");
  ASSERT_FALSE(tree.run.CheckOutputs().Stops());
  tree.files.Change(When::After, Call::NameIdentity, tree.temp / "out/b.CIP", [&] {
    std::filesystem::rename(FsPath(tree.temp / "out/b.CIP"), FsPath(tree.temp / "out/b.kept"));
    WriteBytes(tree.temp / "out/b.CIP", "someone else's");
    ASSERT_EQ(::chmod((tree.temp / "out/b.CIP").c_str(), 0604), 0);
  });
  tree.run.WritePass(Existing::Replace);
  EXPECT_TRUE(tree.files.Changed());
  EXPECT_EQ(tree.Outcome("b.txt"), FileOutcome::SwappedMeanwhile);
  EXPECT_EQ(ReadBytes(tree.temp / "out/b.CIP"), "someone else's");
  struct stat info {};
  ASSERT_EQ(::stat((tree.temp / "out/b.CIP").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0604u);
  EXPECT_EQ(ListNames(tree.temp / "out"), "b.CIP b.kept sub");
}

FileIdentity IdentityAt(const std::string& path) {
  struct stat info {};
  EXPECT_EQ(::lstat(path.c_str(), &info), 0) << path;
  return FileIdentity{static_cast<std::uint64_t>(info.st_dev),
                      static_cast<std::uint64_t>(info.st_ino)};
}

// The host's services with another program at work, which report one entry
// under another identity: that of a file the other program freed, where the
// system gave its number to no new file (tmpfs never does; ext4 does at
// once, and then nothing is reported otherwise). The run's own file takes
// the reported identity for the real one when it looks at the entry again.
class RenumberingFileServices : public ChangingFileServices {
 public:
  void Renumber(std::string path, FileIdentity real, FileIdentity reported) {
    path_ = std::move(path);
    real_ = real;
    reported_ = reported;
  }

  std::optional<FileIdentity> NameIdentity(const Folder& folder, const std::string& name) override {
    const std::optional<FileIdentity> found = ChangingFileServices::NameIdentity(folder, name);
    if (!path_.empty() && found == real_ && JoinPath(folder.Path(), name) == path_)
      return reported_;
    return found;
  }
  CreatedFile CreateTemporary(const Folder& folder) override {
    CreatedFile created = ChangingFileServices::CreateTemporary(folder);
    if (created.file != nullptr)
      created.file = std::make_unique<Renumbered>(std::move(created.file), *this);
    return created;
  }

 private:
  class Renumbered : public ForwardingOutput {
   public:
    Renumbered(std::unique_ptr<OutputFile> real, RenumberingFileServices& owner)
        : ForwardingOutput(std::move(real)), owner_(owner) {}
    bool TakePermissions(const std::string& name,
                         const std::optional<FileIdentity>& replaced) override {
      const bool renumbered = !owner_.path_.empty() && replaced == owner_.reported_;
      return Real().TakePermissions(name, renumbered ? owner_.real_ : replaced);
    }

   private:
    RenumberingFileServices& owner_;
  };

  std::string path_;
  FileIdentity real_;
  FileIdentity reported_;
};

// Between two files of a run another program replaces the first output and
// puts a new file of its own under the second output's name, which the
// system numbers as the file it just freed: that is an ordinary file at the
// name, replaced with -f and kept without, never taken for the run's own. A
// second name of the run's file, made there meanwhile, is the run's file
// and stays as it is.
TEST(Races, ANewFileOnTheNumberOfAReplacedOutputIsNotTheRunsOwn) {
  enum class Meanwhile { ReplacedAndNumberReused, HardLinked };
  // What stands at the second output's name after the run.
  enum class Second { RunsOwn, FirstOutput, OtherProgramsFile };
  struct Case {
    const char* title;
    Meanwhile meanwhile;
    Existing existing;
    FileOutcome outcome;
    Second holds;
  };
  const Case cases[] = {
      {"a new file on the freed number, replacing", Meanwhile::ReplacedAndNumberReused,
       Existing::Replace, FileOutcome::Written, Second::RunsOwn},
      {"a new file on the freed number, keeping", Meanwhile::ReplacedAndNumberReused,
       Existing::Keep, FileOutcome::Exists, Second::OtherProgramsFile},
      {"a hard link to the first output, replacing", Meanwhile::HardLinked, Existing::Replace,
       FileOutcome::AlreadyWritten, Second::FirstOutput},
      {"a hard link to the first output, keeping", Meanwhile::HardLinked, Existing::Keep,
       FileOutcome::Exists, Second::FirstOutput},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.title);
    TempFolder temp;
    WriteBytes(temp / "in/a.txt", "a");
    WriteBytes(temp / "in/b.txt", "b");
    std::filesystem::create_directory(FsPath(temp / "out"));
    const std::string first = temp / "out/a.CIP";
    const std::string second = temp / "out/b.CIP";
    RenumberingFileServices files;
    RunEngine run(files, RunKind::Encryption, Password);
    const FolderId in = run.Folders().AddRoot(temp / "in", "in");
    const FolderId out = run.Folders().AddRoot(temp / "out", "out");
    run.Add(in, "a.txt", Links::Refuse, out);
    run.Add(in, "b.txt", Links::Refuse, out);
    std::string firstOutput;
    bool reusedBySystem = false;
    files.Change(When::Before, Call::OpenRead, temp / "in/b.txt", [&] {
      firstOutput = ReadBytes(first);
      if (c.meanwhile == Meanwhile::HardLinked) {
        std::filesystem::create_hard_link(FsPath(first), FsPath(second));
        return;
      }
      const FileIdentity freed = IdentityAt(first);
      WriteBytes(temp / "out/a.new", "the other program's a.CIP");
      std::filesystem::rename(FsPath(temp / "out/a.new"), FsPath(first));
      WriteBytes(temp / "out/b.new", "another program's");
      const FileIdentity made = IdentityAt(temp / "out/b.new");
      std::filesystem::rename(FsPath(temp / "out/b.new"), FsPath(second));
      reusedBySystem = made == freed;
      if (!reusedBySystem) files.Renumber(second, made, freed);
    });
    ASSERT_FALSE(run.CheckOutputs().Stops());
    run.WritePass(c.existing);
    ASSERT_TRUE(files.Changed());
    if (c.meanwhile == Meanwhile::ReplacedAndNumberReused)
      RecordProperty(c.existing == Existing::Replace ? "replacing" : "keeping",
                     reusedBySystem ? "the system gave the freed number to the new file"
                                    : "the test reported the freed number for the new file");
    EXPECT_EQ(run.Files()[0].outcome, FileOutcome::Written);
    EXPECT_EQ(run.Files()[1].outcome, c.outcome);
    const std::string held = ReadBytes(second);
    switch (c.holds) {
      case Second::RunsOwn:
        EXPECT_EQ(held.back(), 'b' + 11) << "the cipher file of b.txt";
        break;
      case Second::FirstOutput:
        EXPECT_EQ(held, firstOutput);
        EXPECT_EQ(held.back(), 'a' + 11);
        break;
      case Second::OtherProgramsFile:
        EXPECT_EQ(held, "another program's");
        break;
    }
    EXPECT_EQ(ListNames(temp / "out"), "a.CIP b.CIP");
  }
}

// A tree whose paths run past the system's limit is walked, written and
// checked level by level: every file is written, at every depth, and the
// run reopens folders through their parents' handles as it goes.
TEST(Races, TreeDeeperThanThePathLimit) {
  TempFolder temp;
  const std::string level(120, 'd');
  const std::size_t depth = 2 * PATH_MAX / (level.size() + 1);
  // The source tree is made by descriptors: its paths are too long for any
  // call that takes one.
  std::vector<int> fds{::open(temp.Path().c_str(), O_RDONLY | O_DIRECTORY)};
  ASSERT_EQ(::mkdirat(fds[0], "in", 0777), 0);
  ASSERT_EQ(::mkdirat(fds[0], "out", 0777), 0);
  fds.push_back(::openat(fds[0], "in", O_RDONLY | O_DIRECTORY));
  for (std::size_t at = 0; at < depth; ++at) {
    const int file = ::openat(fds.back(), "f.txt", O_WRONLY | O_CREAT | O_EXCL, 0644);
    ASSERT_GE(file, 0) << at;
    const std::string text = std::to_string(at);
    ASSERT_EQ(::write(file, text.data(), text.size()), static_cast<ssize_t>(text.size()));
    ::close(file);
    ASSERT_EQ(::mkdirat(fds.back(), level.c_str(), 0777), 0) << at;
    fds.push_back(::openat(fds.back(), level.c_str(), O_RDONLY | O_DIRECTORY));
    ASSERT_GE(fds.back(), 0);
  }
  for (std::size_t at = 1; at < fds.size(); ++at) ::close(fds[at]);

  // The files deepest first, so that every folder is closed and opened again
  // by the time the run comes back up, with a handful open at a time.
  HostFileServices files;
  RunEngine run(files, RunKind::Encryption, Password);
  std::vector<FolderId> inputs{run.Folders().AddRoot(temp / "in", "in")};
  std::vector<FolderId> outputs{run.Folders().AddRoot(temp / "out", "out")};
  for (std::size_t at = 0; at < depth; ++at) {
    inputs.push_back(run.Folders().AddChild(inputs.back(), level));
    outputs.push_back(run.Folders().AddChild(outputs.back(), level));
  }
  for (std::size_t at = depth; at-- > 0;) run.Add(inputs[at], "f.txt", Links::Refuse, outputs[at]);
  ASSERT_GT(run.Folders().Path(inputs.back()).size(), std::size_t{PATH_MAX});
  ASSERT_FALSE(run.CheckOutputs().Stops());
  run.WritePass(Existing::Keep);
  EXPECT_TRUE(run.NotWritten().empty());

  // Each output is read back through descriptors, and the tree taken down.
  std::vector<int> down{::openat(fds[0], "out", O_RDONLY | O_DIRECTORY)};
  for (std::size_t at = 0; at < depth; ++at) {
    const int file = ::openat(down.back(), "f.CIP", O_RDONLY);
    ASSERT_GE(file, 0) << at;
    char bytes[64] = {};
    const ssize_t got = ::read(file, bytes, sizeof bytes);
    ::close(file);
    const std::string body = std::string(bytes, static_cast<std::size_t>(got > 0 ? got : 0));
    EXPECT_EQ(body.size() - body.rfind('\n') - 1, std::to_string(at).size()) << at;
    if (at + 1 == depth) break;
    down.push_back(::openat(down.back(), level.c_str(), O_RDONLY | O_DIRECTORY));
    ASSERT_GE(down.back(), 0) << at;
  }
  for (const char* top : {"out", "in"}) {
    std::vector<int> chain{::openat(fds[0], top, O_RDONLY | O_DIRECTORY)};
    for (std::size_t at = 0; at < depth; ++at)
      chain.push_back(::openat(chain.back(), level.c_str(), O_RDONLY | O_DIRECTORY));
    for (std::size_t at = depth + 1; at-- > 0;) {
      ::unlinkat(chain[at], std::string(top) == "out" ? "f.CIP" : "f.txt", 0);
      ::close(chain[at]);
      if (at > 0) ::unlinkat(chain[at - 1], level.c_str(), AT_REMOVEDIR);
    }
  }
  for (int fd : down) ::close(fd);
  ::close(fds[0]);
}

}  // namespace

#endif
