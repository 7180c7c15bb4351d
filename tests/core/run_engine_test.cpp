#include "cipher/run_engine.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>

#include "platform/host_file_services.h"
#include "support/faulty_file_services.h"
#include "support/run_place.h"
#include "support/temp_folder.h"

namespace {

// A run told to replace nothing keeps a file that another program puts at
// an output name while the run writes it, whichever the run; told to
// replace, it replaces that file as it would one that was there before.
TEST(RunEngine, KeepsAFileThatTakesTheOutputNameDuringTheWrite) {
  struct Case {
    const char* name;
    RunKind kind;
    bool replace;
    FileOutcome outcome;
  };
  const Case cases[] = {
      {"encryption", RunKind::Encryption, false, FileOutcome::Exists},
      {"restoration", RunKind::Restoration, false, FileOutcome::Exists},
      {"encryption, replacing", RunKind::Encryption, true, FileOutcome::Written},
      {"restoration, replacing", RunKind::Restoration, true, FileOutcome::Written},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempFolder temp;
    const bool encrypts = c.kind == RunKind::Encryption;
    const std::string input = temp / (encrypts ? "memo.txt" : "memo.CIP");
    const std::string output = temp / (encrypts ? "out/memo.CIP" : "out/memo.txt");
    WriteBytes(input, encrypts ? std::string("text") : CipherBytes("Secret7 .txt", "0", "text"));
    WriteBytes(temp / "out/keep", "");
    FaultyFileServices files;
    RunEngine engine(files, c.kind, "Secret7");
    engine.Add("memo", input, temp / "out");
    if (!encrypts) {
      ASSERT_TRUE(engine.CheckPasswords(false, true).empty());
      engine.PlanRestoredNames();
    }
    ASSERT_EQ(engine.Files()[0].output, output);
    ASSERT_FALSE(engine.CheckOutputs().Stops());
    files.takenAfterLook = output;
    engine.WritePass(c.replace);
    EXPECT_FALSE(files.takenAfterLook) << "the late file was never made";
    EXPECT_EQ(engine.Files()[0].outcome, c.outcome);
    EXPECT_EQ(ReadBytes(output) == "another program's", !c.replace);
    EXPECT_EQ(ListNames(temp / "out"), encrypts ? "keep memo.CIP" : "keep memo.txt");
  }
}

// A cipher file's time is the date its header holds, the source's time as
// it was read, even when the source is given another time before the
// outputs get theirs.
TEST(RunEngine, EncryptionsOutputTakesTheTimeItsHeaderHolds) {
  TempFolder temp;
  const std::string input = temp / "memo.txt";
  WriteBytes(input, "text");
  const auto read = std::filesystem::last_write_time(FsPath(input)) - std::chrono::hours(49);
  std::filesystem::last_write_time(FsPath(input), read);
  WriteBytes(temp / "out/keep", "");
  HostFileServices files;
  RunEngine engine(files, RunKind::Encryption, "Secret7");
  engine.Add("memo.txt", input, temp / "out");
  ASSERT_FALSE(engine.CheckOutputs().Stops());
  engine.WritePass(false);
  ASSERT_EQ(engine.Files()[0].outcome, FileOutcome::Written);
  const std::optional<std::int32_t> date = files.LastWriteTime(input);
  ASSERT_TRUE(date);
  std::filesystem::last_write_time(FsPath(input), read + std::chrono::hours(24));
  ASSERT_TRUE(engine.TimePass());
  const std::optional<HeaderLines> header = ReadHeaderLines(files, temp / "out/memo.CIP");
  ASSERT_TRUE(header);
  EXPECT_EQ(header->line2, std::to_string(*date));
  EXPECT_EQ(files.LastWriteTime(temp / "out/memo.CIP"), date);
}

}  // namespace
