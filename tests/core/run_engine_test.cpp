#include "run/run_engine.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/file_names.h"
#include "platform/host_file_services.h"
#include "support/faulty_file_services.h"
#include "support/limited_open_files.h"
#include "support/path_entries.h"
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
    engine.Add(input, temp / "out", Links::Follow);
    if (!encrypts) {
      ASSERT_TRUE(
          engine.CheckPasswords(PasswordCheck::EveryFile, UnreadableHeader::IsOutcome).empty());
      engine.PlanRestoredNames();
    }
    ASSERT_EQ(engine.OutputPath(engine.Files()[0]), output);
    ASSERT_FALSE(engine.CheckOutputs().Stops());
    files.takenAfterLook = output;
    engine.WritePass(c.replace ? Existing::Replace : Existing::Keep);
    EXPECT_FALSE(files.takenAfterLook) << "the late file was never made";
    EXPECT_EQ(engine.Files()[0].outcome, c.outcome);
    EXPECT_EQ(ReadBytes(output) == "another program's", !c.replace);
    EXPECT_EQ(ListNames(temp / "out"), encrypts ? "keep memo.CIP" : "keep memo.txt");
  }
}

// A cipher file's time is the date its header holds, the source's time as
// it was read, even when the source is given another time before the run
// ends; the file carries it as soon as it stands under its name.
TEST(RunEngine, EncryptionsOutputTakesTheTimeItsHeaderHolds) {
  TempFolder temp;
  const std::string input = temp / "memo.txt";
  WriteBytes(input, "text");
  const auto read = std::filesystem::last_write_time(FsPath(input)) - std::chrono::hours(49);
  std::filesystem::last_write_time(FsPath(input), read);
  WriteBytes(temp / "out/keep", "");
  HostFileServices files;
  RunEngine engine(files, RunKind::Encryption, "Secret7");
  engine.Add(input, temp / "out", Links::Follow);
  ASSERT_FALSE(engine.CheckOutputs().Stops());
  const std::optional<std::int32_t> date = LastWriteTimeAt(files, input);
  ASSERT_TRUE(date);
  engine.WritePass(Existing::Keep, AfterBadDate::NoMoreTimes, [&](const RunFile&) {
    // Another program changes the source's time the moment its cipher
    // file stands.
    std::filesystem::last_write_time(FsPath(input), read + std::chrono::hours(24));
    EXPECT_EQ(LastWriteTimeAt(files, temp / "out/memo.CIP"), date) << "the time came with the file";
  });
  ASSERT_EQ(engine.Files()[0].outcome, FileOutcome::Written);
  EXPECT_TRUE(engine.TellBadDates({}));
  const std::optional<HeaderLines> header = ReadHeaderLines(files, temp / "out/memo.CIP");
  ASSERT_TRUE(header);
  EXPECT_EQ(header->line2, std::to_string(*date));
  EXPECT_EQ(LastWriteTimeAt(files, temp / "out/memo.CIP"), date);
}

// Outputs of one name in one folder, letter case aside in both, clash in
// the order of their first file, each group with its files in the run's
// order and named by its first file's output; the same name in two folders
// does not.
TEST(RunEngine, GroupsSharedOutputsInTheirFilesOrder) {
  TempFolder temp;
  WriteBytes(temp / "in/keep", "");
  WriteBytes(temp / "out/sub/keep", "");
  HostFileServices files;
  RunEngine engine(files, RunKind::Encryption, "Secret7");
  for (const char* name : {"b.txt", "a.txt", "B.c", "c.txt", "A.pas", "b.java", "d.txt"})
    engine.Add(temp / "in/" + name, temp / "out", Links::Follow);
  engine.Add(temp / "in/d.c", temp / "out/sub", Links::Follow);
  // Two folders whose names differ in letter case alone may be one folder.
  WriteBytes(temp / "more/keep", "");
  WriteBytes(temp / "deep/keep", "");
  const FolderId in = engine.Folders().AddRoot(temp / "more", "in");
  const FolderId out = engine.Folders().AddRoot(temp / "deep", "out");
  engine.Add(in, "e.txt", Links::Refuse, engine.Folders().AddChild(out, "Deep"));
  engine.Add(in, "E.c", Links::Refuse, engine.Folders().AddChild(out, "DEEP"));
  engine.Add(in, "e.pas", Links::Refuse, engine.Folders().AddChild(out, "other"));
  const RunStop stop = engine.CheckOutputs();
  ASSERT_EQ(stop.clashes.size(), 3u);
  EXPECT_EQ(stop.clashes[2].output, JoinPath(JoinPath("out", "Deep"), "e.CIP"));
  EXPECT_EQ(stop.clashes[2].names,
            (std::vector<std::string>{JoinPath("in", "e.txt"), JoinPath("in", "E.c")}));
  EXPECT_EQ(stop.clashes[0].output, "b.CIP");
  EXPECT_EQ(stop.clashes[0].names, (std::vector<std::string>{"b.txt", "B.c", "b.java"}));
  EXPECT_EQ(stop.clashes[1].output, "a.CIP");
  EXPECT_EQ(stop.clashes[1].names, (std::vector<std::string>{"a.txt", "A.pas"}));
  EXPECT_TRUE(stop.overwrites.empty());
}

// An output that stands where an input is, under any of its names, is
// reported with the first input of that file in the run's order; outputs
// that are new, or other files, are not.
TEST(RunEngine, FindsEachOutputThatIsAnInput) {
  TempFolder temp;
  WriteBytes(temp / "in/a.txt", "a");
  WriteBytes(temp / "in/b.txt", "b");
  WriteBytes(temp / "in/b2.txt", "b2");
  WriteBytes(temp / "out/other.CIP", "not an input");
  std::filesystem::create_hard_link(FsPath(temp / "in/b.txt"), FsPath(temp / "in/b3.txt"));
  std::filesystem::create_hard_link(FsPath(temp / "in/b.txt"), FsPath(temp / "out/b.CIP"));
  HostFileServices files;
  RunEngine engine(files, RunKind::Encryption, "Secret7");
  const FolderId in = engine.Folders().AddRoot(temp / "in", "in");
  const FolderId out = engine.Folders().AddRoot(temp / "out", "out");
  for (const char* name : {"a.txt", "b.txt", "b2.txt"}) engine.Add(in, name, Links::Refuse, out);
  // b3.txt is b.txt under a second name; its output is one of the inputs.
  const FolderId elsewhere = engine.Folders().AddChild(out, "elsewhere");
  engine.Add(in, "b3.txt", Links::Refuse, elsewhere);
  WriteBytes(temp / "out/elsewhere/b3.CIP", "");
  std::filesystem::remove(FsPath(temp / "out/elsewhere/b3.CIP"));
  std::filesystem::create_hard_link(FsPath(temp / "in/b2.txt"),
                                    FsPath(temp / "out/elsewhere/b3.CIP"));
  const RunStop stop = engine.CheckOutputs();
  ASSERT_TRUE(stop.clashes.empty());
  ASSERT_EQ(stop.overwrites.size(), 2u);
  EXPECT_EQ(stop.overwrites[0].name, JoinPath("in", "b.txt"));
  EXPECT_EQ(stop.overwrites[0].output, JoinPath("out", "b.CIP"));
  EXPECT_EQ(stop.overwrites[0].input, JoinPath("in", "b.txt"));
  EXPECT_EQ(stop.overwrites[1].name, JoinPath("in", "b3.txt"));
  EXPECT_EQ(stop.overwrites[1].output, JoinPath(JoinPath("out", "elsewhere"), "b3.CIP"));
  EXPECT_EQ(stop.overwrites[1].input, JoinPath("in", "b2.txt"));
}

// A cipher file kept open from its password check to its body is read again
// from its start, and must still be the file, and the version, whose header
// was checked; the files the run may not keep are opened anew, the same.
TEST(RunEngine, RestoresFromCipherFilesKeptOpenSinceTheirCheck) {
  enum class Meanwhile { Nothing, Appended, Replaced };
  struct Case {
    const char* name;
    std::size_t keep;
    Meanwhile meanwhile;
    FileOutcome outcome;
  };
  const Case cases[] = {
      {"kept", 8, Meanwhile::Nothing, FileOutcome::Written},
      {"kept, then appended to", 8, Meanwhile::Appended, FileOutcome::Changed},
      {"kept, then another file at its name", 8, Meanwhile::Replaced, FileOutcome::Changed},
      {"opened anew", 0, Meanwhile::Nothing, FileOutcome::Written},
      {"opened anew, appended to", 0, Meanwhile::Appended, FileOutcome::Changed},
      {"opened anew, another file at its name", 0, Meanwhile::Replaced, FileOutcome::Changed},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
#ifdef _WIN32
    // Windows moves no file that a program holds open.
    if (c.keep > 0 && c.meanwhile == Meanwhile::Replaced) continue;
#endif
    TempFolder temp;
    const std::string body = "text of the first\r\n";
    WriteBytes(temp / "in/a.CIP", CipherBytes("Secret7 .txt", "0", body));
    WriteBytes(temp / "in/b.CIP", CipherBytes("Secret7 .txt", "0", "second"));
    WriteBytes(temp / "out/keep", "");
    HostFileServices files;
    RunEngine engine(files, RunKind::Restoration, "Secret7");
    engine.KeepInputsOpen(c.keep);
    engine.Add(temp / "in/a.CIP", temp / "out", Links::Follow);
    engine.Add(temp / "in/b.CIP", temp / "out", Links::Follow);
    ASSERT_TRUE(
        engine.CheckPasswords(PasswordCheck::EveryFile, UnreadableHeader::IsOutcome).empty());
    engine.PlanRestoredNames();
    ASSERT_FALSE(engine.CheckOutputs().Stops());
    if (c.meanwhile == Meanwhile::Appended) {
      std::ofstream(FsPath(temp / "in/a.CIP"), std::ios::binary | std::ios::app) << "more";
    } else if (c.meanwhile == Meanwhile::Replaced) {
      std::filesystem::rename(FsPath(temp / "in/a.CIP"), FsPath(temp / "in/a.old"));
      WriteBytes(temp / "in/a.CIP", CipherBytes("Secret7 .txt", "0", body));
    }
    engine.WritePass(Existing::Keep);
    EXPECT_EQ(engine.Files()[0].outcome, c.outcome);
    EXPECT_EQ(engine.Files()[1].outcome, FileOutcome::Written);
    EXPECT_EQ(ReadBytes(temp / "out/b.txt"), "second");
    if (c.outcome == FileOutcome::Written) {
      EXPECT_EQ(ReadBytes(temp / "out/a.txt"), body);
    } else {
      EXPECT_EQ(ListNames(temp / "out"), "b.txt keep");
    }
  }
}

// A file that fails through a fault of the system keeps the system's error,
// for the user to be told why, whichever call failed and on whichever
// thread it read; a failure that is no fault of the system's keeps none.
TEST(RunEngine, KeepsTheSystemsErrorOfAFileThatFailed) {
  struct Case {
    const char* name;
    RunKind kind;
    std::function<void(FaultyFileServices&, const std::string& input)> fault;
    FileOutcome outcome;
    std::optional<SystemFault> error;  // none: no system error
  };
  const Case cases[] = {
      {"full disk", RunKind::Encryption,
       [](FaultyFileServices& f, const std::string&) { f.diskSpace = 1000; },
       FileOutcome::CannotWrite, SystemFault::DiskFull},
      {"full disk, restoring", RunKind::Restoration,
       [](FaultyFileServices& f, const std::string&) { f.diskSpace = 1000; },
       FileOutcome::CannotWrite, SystemFault::DiskFull},
      {"read error on the reader thread", RunKind::Encryption,
       [](FaultyFileServices& f, const std::string& input) {
         f.readFailsAfter[input] = 1024 * 1024;
       },
       FileOutcome::Unreadable, SystemFault::ReadError},
      {"read error restoring", RunKind::Restoration,
       [](FaultyFileServices& f, const std::string& input) {
         f.readFailsAfter[input] = 1024 * 1024;
       },
       FileOutcome::Unreadable, SystemFault::ReadError},
      {"cannot open the source", RunKind::Encryption,
       [](FaultyFileServices& f, const std::string& input) { f.unopenable.insert(input); },
       FileOutcome::Unreadable, SystemFault::AccessDenied},
      {"sync before a replace", RunKind::Encryption,
       [](FaultyFileServices& f, const std::string&) { f.syncFails = true; },
       FileOutcome::CannotWrite, SystemFault::WriteError},
      {"close", RunKind::Restoration,
       [](FaultyFileServices& f, const std::string&) { f.closeFails = true; },
       FileOutcome::CannotWrite, SystemFault::WriteError},
#ifndef _WIN32
      // Windows lets no one replace a temporary file while it is open.
      {"another file under the temporary name", RunKind::Encryption,
       [](FaultyFileServices& f, const std::string&) { f.swapTemporaryName = true; },
       FileOutcome::SwappedMeanwhile, std::nullopt},
#endif
      {"the source changed", RunKind::Encryption,
       [](FaultyFileServices& f, const std::string& input) { f.changedWhileRead.insert(input); },
       FileOutcome::Changed, std::nullopt},
  };
  const std::string body(3 * 1024 * 1024, 'a');
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempFolder temp;
    const bool encrypts = c.kind == RunKind::Encryption;
    const std::string input = temp / (encrypts ? "memo.txt" : "memo.CIP");
    WriteBytes(input, encrypts ? body : CipherBytes("Secret7 .txt", "0", body));
    // An earlier output, so that the output replaces one and is synced first.
    WriteBytes(temp / (encrypts ? "out/memo.CIP" : "out/memo.txt"), "earlier");
    FaultyFileServices files;
    RunEngine engine(files, c.kind, "Secret7");
    engine.Add(input, temp / "out", Links::Follow);
    if (!encrypts) {
      ASSERT_TRUE(
          engine.CheckPasswords(PasswordCheck::EveryFile, UnreadableHeader::IsOutcome).empty());
      engine.PlanRestoredNames();
    }
    ASSERT_FALSE(engine.CheckOutputs().Stops());
    c.fault(files, input);
    engine.WritePass(Existing::Replace);
    const RunFile& file = engine.Files()[0];
    EXPECT_EQ(file.outcome, c.outcome);
    EXPECT_EQ(file.error, c.error ? FaultyFileServices::ErrorOf(*c.error) : 0);
    if (c.error) {
      const std::string text = SystemErrorText(file.error);
      EXPECT_FALSE(text.empty());
      EXPECT_NE(text.rfind("error ", 0), 0u) << text << ": the system has words for it";
    }
  }
}

// A cipher file that cannot be opened for its password check is unreadable
// for the system's reason.
TEST(RunEngine, KeepsTheSystemsErrorOfAHeaderThatCannotBeRead) {
  TempFolder temp;
  const std::string input = temp / "memo.CIP";
  WriteBytes(input, CipherBytes("Secret7 .txt", "0", "text"));
  FaultyFileServices files;
  files.unopenable.insert(input);
  RunEngine engine(files, RunKind::Restoration, "Secret7");
  engine.Add(input, temp / "out", Links::Follow);
  EXPECT_TRUE(engine.CheckPasswords(PasswordCheck::EveryFile, UnreadableHeader::IsOutcome).empty());
  EXPECT_EQ(engine.Files()[0].outcome, FileOutcome::Unreadable);
  EXPECT_EQ(engine.Files()[0].error, FaultyFileServices::ErrorOf(SystemFault::AccessDenied));
}

// A whole run tells its front end what it finds in the one order of a run:
// a restoration's passwords, the outputs, the confirmation, each file, the
// bad dates; and it writes nothing unless it gets as far as writing.
TEST(RunEngine, RunTellsEachStepInItsOrder) {
  const std::string matching = CipherBytes("Secret7 .txt", "0", "text");
  const std::string badDate = CipherBytes("Secret7 .txt", "x", "text");
  struct Case {
    const char* name;
    RunKind kind;
    std::vector<std::pair<std::string, std::string>> inputs;
    bool confirmed;
    AfterBadDate afterBadDate;
    RunEnd end;
    std::vector<std::string> told;
    const char* out;  // the output folder's names afterwards
  };
  const Case cases[] = {
      {"an encryption",
       RunKind::Encryption,
       {{"a.txt", "text"}},
       true,
       AfterBadDate::NoMoreTimes,
       RunEnd::Finished,
       {"confirm", "done a.txt"},
       "a.CIP keep"},
      {"an encryption of two sources of one cipher name",
       RunKind::Encryption,
       {{"a.txt", "text"}, {"a.c", "text"}},
       true,
       AfterBadDate::NoMoreTimes,
       RunEnd::Stopped,
       {"stopped"},
       "keep"},
      {"an encryption the user cancels",
       RunKind::Encryption,
       {{"a.txt", "text"}},
       false,
       AfterBadDate::NoMoreTimes,
       RunEnd::Cancelled,
       {"confirm"},
       "keep"},
      {"a restoration under another password",
       RunKind::Restoration,
       {{"a.CIP", CipherBytes("Other77 .txt", "0", "text")}},
       true,
       AfterBadDate::NoMoreTimes,
       RunEnd::WrongPassword,
       {"wrong password 0"},
       "keep"},
      {"a restoration",
       RunKind::Restoration,
       {{"a.CIP", matching}},
       true,
       AfterBadDate::NoMoreTimes,
       RunEnd::Finished,
       {"passwords matched", "confirm", "done a.CIP"},
       "a.txt keep"},
      {"a restoration whose date stops the times",
       RunKind::Restoration,
       {{"a.CIP", badDate}},
       true,
       AfterBadDate::NoMoreTimes,
       RunEnd::FinishedTimesStopped,
       {"passwords matched", "confirm", "done a.CIP", "bad date x"},
       "a.txt keep"},
      {"a restoration whose times go on",
       RunKind::Restoration,
       {{"a.CIP", badDate}},
       true,
       AfterBadDate::TimesGoOn,
       RunEnd::Finished,
       {"passwords matched", "confirm", "done a.CIP", "bad date x"},
       "a.txt keep"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempFolder temp;
    WriteBytes(temp / "out/keep", "");
    HostFileServices files;
    RunEngine engine(files, c.kind, "Secret7");
    for (const auto& [name, bytes] : c.inputs) {
      WriteBytes(temp / name, bytes);
      engine.Add(temp / name, temp / "out", Links::Follow);
    }
    std::vector<std::string> told;
    RunHooks hooks;
    hooks.wrongPassword = [&](const std::vector<std::size_t>& mismatches) {
      for (std::size_t index : mismatches)
        told.push_back("wrong password " + std::to_string(index));
    };
    hooks.passwordsMatched = [&] { told.push_back("passwords matched"); };
    hooks.stopped = [&](const RunStop&) { told.push_back("stopped"); };
    hooks.confirm = [&] {
      told.push_back("confirm");
      return c.confirmed;
    };
    hooks.fileDone = [&](const RunFile& file) { told.push_back("done " + file.input); };
    hooks.badDate = [&](const RunFile&, const std::string& line2) {
      told.push_back("bad date " + line2);
    };
    RunChoices choices;
    choices.afterBadDate = c.afterBadDate;
    EXPECT_EQ(engine.Run(choices, hooks), c.end);
    EXPECT_EQ(told, c.told);
    EXPECT_EQ(ListNames(temp / "out"), c.out);
  }
}

// A tree of more folders than the system lets the run have files open at
// once is written whole: where an open meets the limit, the run lets the
// folders it used least go, and a restoration the cipher files it kept open
// since their check, and opens again. Nothing stays open after the run.
TEST(RunEngine, WritesATreeOfMoreFoldersThanTheSystemOpensAtOnce) {
  constexpr int Subfolders = 12;
  for (const std::size_t keep : {std::size_t{0}, std::size_t{64}}) {
    SCOPED_TRACE(keep);
    TempFolder temp;
    for (int i = 0; i < Subfolders; ++i)
      WriteBytes(temp / ("in/d" + std::to_string(i) + "/f.txt"), "text " + std::to_string(i));
    for (const char* folder : {"cip", "back"})
      std::filesystem::create_directory(FsPath(temp / folder));
    LimitedOpenFiles files(5);
    const auto pass = [&](RunKind kind, const std::string& from, const std::string& to,
                          const std::string& name) {
      const int refusedBefore = files.Refused();
      RunEngine run(files, kind, "Secret7");
      if (kind == RunKind::Restoration) run.KeepInputsOpen(keep);
      const FolderId in = run.Folders().AddRoot(temp / from, from);
      const FolderId out = run.Folders().AddRoot(temp / to, to);
      for (int i = 0; i < Subfolders; ++i) {
        const std::string sub = "d" + std::to_string(i);
        run.Add(run.Folders().AddChild(in, sub), name, Links::Refuse,
                run.Folders().AddChild(out, sub));
      }
      EXPECT_EQ(run.Run(RunChoices{}, RunHooks{}), RunEnd::Finished);
      for (const RunFile* file : run.NotWritten())
        ADD_FAILURE() << run.ShownInput(*file) << ": " << static_cast<int>(file->outcome) << ", "
                      << SystemErrorText(file->error);
      EXPECT_GT(files.Refused(), refusedBefore) << "the run met the limit";
    };
    pass(RunKind::Encryption, "in", "cip", "f.txt");
    pass(RunKind::Restoration, "cip", "back", "f.CIP");
    for (int i = 0; i < Subfolders; ++i)
      EXPECT_EQ(ReadBytes(temp / ("back/d" + std::to_string(i) + "/f.txt")),
                "text " + std::to_string(i));
    EXPECT_TRUE(files.OpenFolders().empty());
    EXPECT_EQ(files.OpenInputs(), 0u);
  }
}

}  // namespace
