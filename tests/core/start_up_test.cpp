#include "app/start_up.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "app/messages.h"
#include "platform/file_names.h"
#include "platform/host_file_services.h"
#include "support/fake_window.h"
#include "support/temp_folder.h"

namespace {

// Real file services whose current folder is the test's own, so that no test
// depends on where the test program was started.
class FilesStartedIn : public HostFileServices {
 public:
  explicit FilesStartedIn(std::optional<std::string> folder) : folder_(std::move(folder)) {}
  // The folder the program is started in.
  std::optional<std::string> StartFolder() const { return folder_; }

 private:
  std::optional<std::string> folder_;
};

bool IsFolder(const std::string& path) { return std::filesystem::is_directory(FsPath(path)); }

// A window as it was before start-up, with both run buttons left on, so that
// a start-up that forgot to turn them off shows.
FakeWindow WindowBeforeStartUp() {
  FakeWindow window;
  window.cipherEnabled = true;
  window.restorEnabled = true;
  return window;
}

TEST(StartUp, CreatesTheThreeFoldersAndFallsIdleInAnEmptyFolder) {
  TempFolder base;
  FilesStartedIn files(base.Path());
  FakeWindow window = WindowBeforeStartUp();
  SharedState state;
  state.FirstMarked = 5;
  state.TxtFound = true;  // would skip the cipher scan and its message

  FormCreate(state, window, files, files.StartFolder());

  EXPECT_EQ(state.BaseDir, base.Path());
  EXPECT_EQ(state.TxtDir, base / "Txt");
  EXPECT_EQ(state.CipDir, base / "Cip");
  EXPECT_EQ(state.DestDir, base / "Dest");
  EXPECT_TRUE(IsFolder(base / "Txt"));
  EXPECT_TRUE(IsFolder(base / "Cip"));
  EXPECT_TRUE(IsFolder(base / "Dest"));
  EXPECT_EQ(state.FirstMarked, 0);
  EXPECT_TRUE(window.passwordEnabled);
  EXPECT_TRUE(window.labelEnabled);
  EXPECT_FALSE(window.cipherEnabled);
  EXPECT_FALSE(window.restorEnabled);
  EXPECT_EQ(window.Messages(), std::vector<std::string>{std::string(Messages::NoFiles)});
  EXPECT_EQ(state.FileCount, 0);
  for (const std::string& row : window.rows) EXPECT_EQ(row, "");
}

struct ModeCase {
  const char* name;
  std::vector<std::string> files;  // relative to the base folder
  bool cipher;
  bool restor;
  bool noFilesMessage;
  const char* folder;  // the working folder listed, or "" for none
  std::string firstRow;
};

// Keeps the test names readable in CTest's list.
void PrintTo(const ModeCase& mode, std::ostream* out) { *out << mode.name; }

class StartUpMode : public testing::TestWithParam<ModeCase> {};

TEST_P(StartUpMode, EnablesTheRunThatFitsTheFolders) {
  const ModeCase& mode = GetParam();
  TempFolder base;
  for (const std::string& file : mode.files) WriteBytes(base / file, "x");
  WriteBytes(base / "Dest/kept.txt", "kept");
  FilesStartedIn files(base.Path());
  FakeWindow window = WindowBeforeStartUp();
  SharedState state;

  FormCreate(state, window, files, files.StartFolder());

  EXPECT_EQ(window.cipherEnabled, mode.cipher);
  EXPECT_EQ(window.restorEnabled, mode.restor);
  EXPECT_EQ(state.TxtFound, mode.cipher);
  std::vector<std::string> expectedMessages;
  if (mode.noFilesMessage) expectedMessages.emplace_back(Messages::NoFiles);
  EXPECT_EQ(window.Messages(), expectedMessages);
  const std::string folder(mode.folder);
  EXPECT_EQ(window.folderText, folder.empty() ? "" : base / folder + PathSeparator);
  EXPECT_EQ(window.rows[0], mode.firstRow);
  EXPECT_EQ(state.FileCount, mode.firstRow.empty() ? 0 : 1);
  // The cipher folder is never listed once the source folder held files.
  if (mode.cipher) {
    for (const std::string& path : state.CipArray) EXPECT_EQ(path, "");
  }
  EXPECT_EQ(ReadBytes(base / "Dest/kept.txt"), "kept");
}

INSTANTIATE_TEST_SUITE_P(
    Modes, StartUpMode,
    testing::Values(
        ModeCase{
            "Encryption", {"Txt/memo.txt", "Cip/memo.CIP"}, true, false, false, "Txt", " memo.txt"},
        ModeCase{"Restoration",
                 {"Txt/notes.doc", "Cip/memo.cip"},
                 false,
                 true,
                 false,
                 "Cip",
                 " memo.cip"},
        ModeCase{"Idle", {"Txt/notes.doc", "Cip/memo.txt"}, false, false, true, "", ""}),
    [](const testing::TestParamInfo<ModeCase>& mode) { return std::string(mode.param.name); });

// A working folder that cannot be made is said before anything else, with
// every such folder; the user goes on without it (the scan then lists what
// the other folders hold) or ends the program there, with nothing listed.
TEST(StartUp, AsksWhetherToGoOnWhenAWorkingFolderCannotBeMade) {
  for (const ConfirmAnswer answer : {ConfirmAnswer::Yes, ConfirmAnswer::Cancel}) {
    const bool goesOn = answer == ConfirmAnswer::Yes;
    SCOPED_TRACE(goesOn ? "goes on" : "ends");
    TempFolder base;
    WriteBytes(base / "Txt", "a file where the folder should be");
    WriteBytes(base / "Dest", "and another");
    WriteBytes(base / "Cip/memo.CIP", "x");
    FilesStartedIn files(base.Path());
    FakeWindow window = WindowBeforeStartUp();
    window.answers.push_back(answer);
    SharedState state;

    FormCreate(state, window, files, files.StartFolder());

    EXPECT_FALSE(IsFolder(base / "Txt"));
    ASSERT_FALSE(window.boxes.empty());
    EXPECT_EQ(window.boxes[0].kind, FakeWindow::BoxKind::Confirm);
    EXPECT_EQ(window.boxes[0].text, std::string(Messages::FoldersNotMadeBefore) + (base / "Txt") +
                                        "\n" + (base / "Dest") + "\n" +
                                        std::string(Messages::FoldersNotMadeAfter));
    EXPECT_EQ(window.boxes.size(), 1u);
    EXPECT_EQ(window.closed, !goesOn);
    EXPECT_FALSE(window.cipherEnabled);
    EXPECT_EQ(window.restorEnabled, goesOn);
    EXPECT_EQ(window.rows[0], goesOn ? " memo.CIP" : "");
  }

  // Folders that are there or can be made ask nothing.
  TempFolder base;
  WriteBytes(base / "Cip/memo.CIP", "x");
  FilesStartedIn files(base.Path());
  FakeWindow window;
  SharedState state;
  FormCreate(state, window, files, files.StartFolder());
  EXPECT_TRUE(window.boxes.empty());
  EXPECT_TRUE(IsFolder(base / "Dest"));
}

TEST(StartUp, AnUnknownCurrentFolderGivesNoWorkingFolders) {
  FilesStartedIn files(std::nullopt);
  FakeWindow window;
  SharedState state;

  FormCreate(state, window, files, files.StartFolder());

  EXPECT_EQ(state.TxtDir, "");
  EXPECT_EQ(state.CipDir, "");
  EXPECT_EQ(state.DestDir, "");
  EXPECT_EQ(window.Messages(), std::vector<std::string>{std::string(Messages::NoFiles)});
  EXPECT_FALSE(window.cipherEnabled);
  EXPECT_FALSE(window.restorEnabled);
}

}  // namespace

namespace {

// Real file services that take the folder the test was started in for the
// system's own.
class FilesStartedInTheSystemFolder : public FilesStartedIn {
 public:
  using FilesStartedIn::FilesStartedIn;
  bool InSystemFolder(const std::string& path) override { return path == system; }
  std::string system;
};

// Started in the system's folder, the program makes nothing there, lists
// nothing, says where it was started and ends.
TEST(StartUp, MakesNothingInTheSystemFolder) {
  for (const bool inSystem : {true, false}) {
    SCOPED_TRACE(inSystem ? "in the system folder" : "in a folder beside it");
    TempFolder base;
    WriteBytes(base / "Txt/memo.txt", "text");
    FilesStartedInTheSystemFolder files(base.Path());
    files.system = inSystem ? base.Path() : base / "other";
    FakeWindow window = WindowBeforeStartUp();
    SharedState state;

    FormCreate(state, window, files, files.StartFolder());

    EXPECT_EQ(window.closed, inSystem);
    EXPECT_FALSE(window.restorEnabled);
    EXPECT_EQ(window.cipherEnabled, !inSystem);
    EXPECT_EQ(IsFolder(base / "Cip"), !inSystem);
    EXPECT_EQ(IsFolder(base / "Dest"), !inSystem);
    EXPECT_EQ(state.FileCount, inSystem ? 0 : 1);
    if (inSystem) {
      EXPECT_EQ(window.Messages(),
                std::vector<std::string>{std::string(Messages::SystemFolderBefore) + base.Path() +
                                         std::string(Messages::SystemFolderAfter)});
      EXPECT_TRUE(state.DestDir.empty());
    } else {
      EXPECT_TRUE(window.Messages().empty());
    }
  }
}

}  // namespace
