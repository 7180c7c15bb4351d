// Both runs under hostile or unlucky conditions, on real folders: links that
// make an output one of the run's inputs, names that differ only in case, a
// replaced private file, files changed while they are read, crafted cipher
// files, a pipe named like a source, and a run killed in the middle. Links
// to folders, pipes, permissions and killing are POSIX's and are tried
// there only.

#include <gtest/gtest.h>

#ifndef _WIN32
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <array>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "app/encryption_run.h"
#include "app/messages.h"
#include "app/restoration_run.h"
#include "platform/file_names.h"
#include "platform/temporary_name.h"
#include "run/block_copy.h"
#include "run/cipher_copy.h"
#include "support/fake_window.h"
#include "support/faulty_file_services.h"
#include "support/file_services_wrapper.h"
#include "support/forwarding_output.h"
#include "support/run_place.h"
#include "support/temp_folder.h"

namespace {

const std::string Password = "Secret7";
const std::string EncryptFailed = "次のﾌｧｲﾙは暗号化できませんでした！";
const std::string RestoreFailed = "次のﾌｧｲﾙは復元できませんでした！";
const std::string RestoreDone = "復元処理が完了しました！";

struct Place : RunPlace {
  Place() : RunPlace(Password) {}
};

#ifndef _WIN32
unsigned ModeOf(const std::string& path) {
  struct stat info {};
  EXPECT_EQ(::stat(path.c_str(), &info), 0) << path;
  return info.st_mode & 07777;
}
#endif

TEST(HostileRuns, OnDiskOutcomes) {
  enum Run { Encrypt, Restore };
  struct Case {
    const char* title;
    Run run;
    std::function<void(Place&, FaultyFileServices&)> arrange;
    std::function<void(Place&)> check;
  };
  const std::string pairA = CipherBytes(Password + " .x.CIP", "0", "from a");
  const std::string pairAx = CipherBytes(Password + " .txt", "0", "from a.x");
  const std::string diary = CipherBytes(Password + " .txt", "0", "dear diary");

  const Case cases[] = {
#ifndef _WIN32
      {"Dest a link to Cip, one restored name the other marked file", Restore,
       [&](Place& p, FaultyFileServices&) {
         std::filesystem::remove(p.state.DestDir);
         std::filesystem::create_directory_symlink(p.state.CipDir, p.state.DestDir);
         p.AddCipher("a.CIP", pairA);
         p.AddCipher("a.x.CIP", pairAx);
       },
       [&](Place& p) {
         EXPECT_EQ(ReadBytes(p.Cip("a.CIP")), pairA);
         EXPECT_EQ(ReadBytes(p.Cip("a.x.CIP")), pairAx);
         EXPECT_EQ(ListNames(p.state.CipDir), "a.CIP a.x.CIP");
         EXPECT_EQ(p.window.Messages(),
                   std::vector<std::string>{std::string(Messages::OutputIsInput) +
                                            "\na.CIP → a.x.CIP＝a.x.CIP"});
       }},
#endif
      {"a second name of a source standing at a cipher file's name", Encrypt,
       [&](Place& p, FaultyFileServices&) {
         p.AddSource("memo.txt", "text");
         std::filesystem::create_hard_link(FsPath(p.Txt("memo.txt")), FsPath(p.Dest("memo.CIP")));
       },
       [&](Place& p) {
         EXPECT_EQ(ReadBytes(p.Txt("memo.txt")), "text");
         EXPECT_EQ(p.window.Messages(),
                   std::vector<std::string>{std::string(Messages::OutputIsInput) +
                                            "\nmemo.txt → memo.CIP＝memo.txt"});
         ASSERT_EQ(p.window.boxes.size(), 1u) << "nothing is asked before the message";
       }},
#ifndef _WIN32
      // On Windows these two names are one file.
      {"two marked names that differ only in case", Encrypt,
       [&](Place& p, FaultyFileServices&) {
         p.AddSource("A.txt", "upper");
         p.AddSource("a.txt", "lower");
       },
       [&](Place& p) {
         EXPECT_EQ(ListNames(p.state.DestDir), "");
         EXPECT_EQ(p.window.Messages(),
                   std::vector<std::string>{std::string(Messages::OutputClash) +
                                            "\nA.txt、a.txt → A.CIP"});
       }},
      {"a restored file replacing a private one", Restore,
       [&](Place& p, FaultyFileServices&) {
         WriteBytes(p.Dest("diary.txt"), "old secrets");
         ASSERT_EQ(::chmod(p.Dest("diary.txt").c_str(), 0600), 0);
         p.AddCipher("diary.CIP", diary);
       },
       [&](Place& p) {
         EXPECT_EQ(ReadBytes(p.Dest("diary.txt")), "dear diary");
         EXPECT_EQ(ModeOf(p.Dest("diary.txt")), 0600u);
         EXPECT_EQ(p.window.Messages(), std::vector<std::string>{RestoreDone});
       }},
#endif
      {"a source changed while it is read", Encrypt,
       [&](Place& p, FaultyFileServices& f) {
         p.AddSource("memo.txt", "text");
         f.changedWhileRead.insert(p.Txt("memo.txt"));
       },
       [&](Place& p) {
         EXPECT_EQ(ListNames(p.state.DestDir), "");
         EXPECT_EQ(
             p.window.Messages(),
             std::vector<std::string>{EncryptFailed + "\nmemo.txt：読み込み中に変更されました"});
       }},
      {"a cipher file changed while it is read", Restore,
       [&](Place& p, FaultyFileServices& f) {
         p.AddCipher("diary.CIP", diary);
         f.changedWhileRead.insert(p.Cip("diary.CIP"));
       },
       [&](Place& p) {
         EXPECT_EQ(ListNames(p.state.DestDir), "");
         EXPECT_EQ(
             p.window.Messages(),
             std::vector<std::string>{RestoreFailed + "\ndiary.CIP：読み込み中に変更されました"});
       }},
      {"a long date line with the right password", Restore,
       [&](Place& p, FaultyFileServices&) {
         p.AddCipher("long.CIP", CipherBytes(Password + " .txt", std::string(2000, '1'), "x"));
         p.AddCipher("fine.CIP", diary);
       },
       [&](Place& p) {
         EXPECT_EQ(ListNames(p.state.DestDir), "fine.txt");
         EXPECT_EQ(p.window.Messages(),
                   std::vector<std::string>{RestoreFailed + "\nlong.CIP：ﾍｯﾀﾞｰ行が長すぎます"});
       }},
      {"a long header line with the right password", Restore,
       [&](Place& p, FaultyFileServices&) {
         p.AddCipher("long.CIP", CipherBytes(Password + " ." + std::string(2000, 't'), "0", "x"));
       },
       [&](Place& p) {
         EXPECT_EQ(ListNames(p.state.DestDir), "");
         EXPECT_EQ(p.window.Messages(),
                   std::vector<std::string>{RestoreFailed + "\nlong.CIP：ﾍｯﾀﾞｰ行が長すぎます"});
       }},
      {"a stored extension holding DEL", Restore,
       [&](Place& p, FaultyFileServices&) {
         p.AddCipher("del.CIP", CipherBytes(Password + " .t\x7Fxt", "0", "x"));
       },
       [&](Place& p) {
         EXPECT_EQ(ListNames(p.state.DestDir), "");
         EXPECT_EQ(
             p.window.Messages(),
             std::vector<std::string>{RestoreFailed + "\ndel.CIP：格納された拡張子が不正です"});
       }},
      // Windows' code page 932 makes 0x80 the C1 control U+0080, glibc's
      // refuses it: either way it is no name.
      {"a stored extension holding 0x80", Restore,
       [&](Place& p, FaultyFileServices&) {
         p.AddCipher("c1.CIP", CipherBytes(Password + " .t\x80xt", "0", "x"));
         p.AddCipher("fine.CIP", diary);
       },
       [&](Place& p) {
         EXPECT_EQ(ListNames(p.state.DestDir), "fine.txt");
         EXPECT_EQ(
             p.window.Messages(),
             std::vector<std::string>{RestoreFailed + "\nc1.CIP：格納された拡張子が不正です"});
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.title);
    Place place;
    FaultyFileServices files;
    c.arrange(place, files);
    if (c.run == Encrypt) {
      EncryptionRun(place.state, place.window, files);
    } else {
      RestorationRun(place.state, place.window, files);
    }
    c.check(place);
  }
}

#ifndef _WIN32
// Whether a process waits in the open of a pipe for the other end to come,
// as the kernel tells it.
bool WaitsInOpen(pid_t process) {
  return ReadBytes("/proc/" + std::to_string(process) + "/wchan") == "wait_for_partner";
}

// A program waiting to write into a pipe named like a source must not be
// woken by the run: opening the pipe and closing it unread would kill it.
TEST(HostileRuns, PipeNamedLikeASourceIsNotOpened) {
  Place place;
  const std::string pipe = place.Txt("pipe.txt");
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  place.List(place.state.TxtArray, pipe);

  int ready[2];
  ASSERT_EQ(::pipe(ready), 0);
  const pid_t writer = ::fork();
  ASSERT_GE(writer, 0);
  if (writer == 0) {
    // Blocks until a reader opens the pipe; dies of SIGPIPE if that reader
    // closes it before the byte is read.
    [[maybe_unused]] const ssize_t told = ::write(ready[1], "r", 1);
    const int fd = ::open(pipe.c_str(), O_WRONLY);
    const bool wrote = fd >= 0 && ::write(fd, "x", 1) == 1;
    ::_exit(wrote ? 0 : 1);
  }
  char told = 0;
  ASSERT_EQ(::read(ready[0], &told, 1), 1);
  ::close(ready[0]);
  ::close(ready[1]);
  bool waiting = false;
  for (int tries = 0; tries < 5000 && !waiting; ++tries) {
    waiting = WaitsInOpen(writer);
    if (!waiting) ::usleep(1000);
  }
  if (!waiting) {
    ::kill(writer, SIGKILL);
    ::waitpid(writer, nullptr, 0);
    GTEST_SKIP() << "the kernel does not tell where the writer waits";
  }

  HostFileServices files;
  EncryptionRun(place.state, place.window, files);
  EXPECT_EQ(place.window.Messages(),
            std::vector<std::string>{EncryptFailed + "\npipe.txt：読み込めません"});
  // A reader that came and went would have woken the writer at once.
  EXPECT_TRUE(WaitsInOpen(writer)) << "the writer is still waiting for a reader";
  int status = 0;

  // Now a reader comes, and the writer finishes as it meant to.
  const int fd = ::open(pipe.c_str(), O_RDONLY);
  ASSERT_GE(fd, 0);
  char byte = 0;
  EXPECT_EQ(::read(fd, &byte, 1), 1);
  ::close(fd);
  ASSERT_EQ(::waitpid(writer, &status, 0), writer);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

// File services whose outputs, after a few writes, tell the parent through a
// pipe and then wait to be killed.
class StallingFileServices : public WrappedHost {
 public:
  StallingFileServices(int signal, bool unnamedTemporaries)
      : WrappedHost(unnamedTemporaries), signal_(signal) {}

  CreatedFile CreateTemporary(const Folder& folder) override {
    CreatedFile created = FileServicesWrapper::CreateTemporary(folder);
    if (created.file != nullptr)
      created.file = std::make_unique<Stalling>(std::move(created.file), signal_);
    return created;
  }

 private:
  class Stalling : public ForwardingOutput {
   public:
    Stalling(std::unique_ptr<OutputFile> real, int signal)
        : ForwardingOutput(std::move(real)), signal_(signal) {}
    bool Write(const char* data, std::size_t size) override {
      const bool written = Real().Write(data, size);
      if (++writes_ == 4) {
        [[maybe_unused]] const ssize_t told = ::write(signal_, "w", 1);
        for (;;) ::pause();
      }
      return written;
    }

   private:
    int signal_;
    int writes_ = 0;
  };

  int signal_;
};

// The names in a folder that have the temporary files' form.
std::vector<std::string> TemporaryNamesIn(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(FsPath(folder)))
    if (IsTemporaryName(entry.path().filename().string()))
      names.push_back(entry.path().filename().string());
  return names;
}

// A run killed in the middle of its write leaves Dest as it was where the
// temporary file is unnamed. Where the file system refuses unnamed files,
// the named one stays behind, held by no one, and the next run removes it.
TEST(HostileRuns, KilledRunLeavesDestAsItWas) {
  bool unnamedLeftOut = false;
  for (const bool unnamed : {true, false}) {
    SCOPED_TRACE(unnamed ? "unnamed temporary file" : "named temporary file");
    Place place;
    if (unnamed) {
      const int probe = ::open(place.state.DestDir.c_str(), O_TMPFILE | O_WRONLY, 0600);
      if (probe < 0) {
        unnamedLeftOut = true;
        continue;
      }
      ::close(probe);
    }
    // Six blocks: the run stalls with two still to write.
    place.AddSource("big.txt", std::string(6 * BlockSize, 'b'));
    WriteBytes(place.Dest("big.CIP"), "earlier");
    WriteBytes(place.Dest("other.txt"), "other");
    const std::string before = ListNames(place.state.DestDir);

    int signal[2];
    ASSERT_EQ(::pipe(signal), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      ::close(signal[0]);
      StallingFileServices files(signal[1], unnamed);
      EncryptionRun(place.state, place.window, files);
      ::_exit(0);  // never reached: the run stalls in its fourth write
    }
    ::close(signal[1]);
    char told = 0;
    ASSERT_EQ(::read(signal[0], &told, 1), 1) << "the child reached the middle of its write";
    ::close(signal[0]);
    ASSERT_EQ(::kill(child, SIGKILL), 0);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status));

    const std::vector<std::string> left = TemporaryNamesIn(place.state.DestDir);
    if (unnamed) {
      EXPECT_EQ(ListNames(place.state.DestDir), before);
    } else {
      ASSERT_EQ(left.size(), 1u) << "the dead run's temporary file is left";
      EXPECT_EQ(ListNames(place.state.DestDir), left[0] + " " + before);
    }
    EXPECT_EQ(ReadBytes(place.Dest("big.CIP")), "earlier");
    EXPECT_EQ(ReadBytes(place.Dest("other.txt")), "other");

    // The next run, on the same file system, clears the leftover away.
    HostFileServices next(unnamed);
    EncryptionRun(place.state, place.window, next);
    EXPECT_EQ(ListNames(place.state.DestDir), before);
    EXPECT_EQ(ReadBytes(place.Dest("other.txt")), "other");
    EXPECT_NE(ReadBytes(place.Dest("big.CIP")), "earlier");
  }
  // The named temporary file has run; the unnamed one is told.
  if (unnamedLeftOut)
    GTEST_SKIP() << "the file system of the temporary folder has no O_TMPFILE, so the run with "
                    "an unnamed temporary file was left out";
}

#endif

}  // namespace
