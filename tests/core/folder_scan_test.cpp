/*
 * Checks TxtCheck and CipCheck, which list the Txt and Cip folders named in a SharedState, on a
 * real temporary folder with a fake window standing for the screen. Each test builds a
 * ScanFixture, puts names into the folders, runs a scan and then reads back FileCount, TxtArray,
 * TxtFound, the window's rows, folder text, messages and button states. IsSourceName and
 * IsCipherName are also tried on bare names.
 */
#include "app/folder_scan.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "app/messages.h"
#include "platform/file_names.h"
#include "platform/host_file_services.h"
#include "run/run_names.h"
#include "support/fake_window.h"
#include "support/temp_folder.h"

namespace {

// The message the window is expected to show once matching names beyond the first FileLimit are
// met.
const std::string LimitText = "読込み限度20を超えました。以降は無視します！";

// A base folder with Txt and Cip, and the state the scans read.
struct ScanFixture {
  TempFolder base;
  HostFileServices files;
  FakeWindow window;
  // The scans read TxtDir and CipDir from here and write FileCount, TxtArray and TxtFound back
  // into it.
  SharedState state;

  // Both folders exist and are empty from the start, so a test that wants a folder that cannot be
  // listed must point the state elsewhere.
  ScanFixture() {
    state.TxtDir = base / "Txt";
    state.CipDir = base / "Cip";
    std::filesystem::create_directory(FsPath(state.TxtDir));
    std::filesystem::create_directory(FsPath(state.CipDir));
  }
  void AddFile(const std::string& folder, const std::string& name) {
    // One byte each, so no file is empty.
    WriteBytes(JoinPath(folder, name), "x");
  }
};

struct ExtensionCase {
  const char* name;
  bool folder;  // made as a subfolder rather than a file
  bool source;  // listed by the source scan
  bool cipher;  // listed by the cipher scan
};

// Every case sits alone in its folder beside "." and "..", which must never
// be listed themselves.
const ExtensionCase ExtensionCases[] = {
    {"memo.txt", false, true, false},
    {"MEMO.TXT", false, true, false},
    {"Memo.Txt", false, true, false},
    {"page.html", false, true, false},
    {"page.HTM", false, true, false},
    {"Main.java", false, true, false},
    {"unit.Pas", false, true, false},
    {"doc.rtf", false, true, false},
    {"main.c", false, true, false},
    {"main.CPP", false, true, false},
    {".txt", false, true, false},
    {"x.TXT", true, true, false},
    {"memo.txt.bak", false, false, false},
    {"memo", false, false, false},
    {"memo.TX", false, false, false},
    {"memo.TXT2", false, false, false},
    {"memo.h", false, false, false},
    {"memo.CIP", false, false, true},
    {"memo.cip", false, false, true},
    {"x.Cip", true, false, true},
    {"memo.CIPX", false, false, false},
    {"memo.CI", false, false, false},
#ifndef _WIN32
    // Windows drops a trailing space from a name.
    {"memo.txt ", false, false, false},
#endif
};

TEST(FolderScan, ListsOnlyTheAcceptedExtensions) {
  // A fresh fixture for each case keeps names from earlier cases out of the listing. The same name
  // is made in both folders, so each scan also shows that it skips the other scan's names.
  for (const ExtensionCase& entry : ExtensionCases) {
    SCOPED_TRACE(entry.name);
    ScanFixture scan;
    for (const std::string& folder : {scan.state.TxtDir, scan.state.CipDir}) {
      // Being a folder does not stop a name being listed: "x.TXT" as a folder counts as a source.
      if (entry.folder)
        std::filesystem::create_directory(FsPath(JoinPath(folder, entry.name)));
      else
        scan.AddFile(folder, entry.name);
    }

    TxtCheck(scan.state, scan.window, scan.files);
    EXPECT_EQ(scan.state.FileCount, entry.source ? 1 : 0);
    EXPECT_EQ(scan.state.TxtFound, entry.source);
    EXPECT_EQ(scan.window.rows[0], entry.source ? std::string(" ") + entry.name : "");

    // A fresh window keeps TxtCheck's rows out of the cipher check. The expected FileCount of 0 or
    // 1 shows that CipCheck sets the count rather than adding to it.
    FakeWindow cipherWindow;
    CipCheck(scan.state, cipherWindow, scan.files);
    EXPECT_EQ(scan.state.FileCount, entry.cipher ? 1 : 0);
    EXPECT_EQ(cipherWindow.rows[0], entry.cipher ? std::string(" ") + entry.name : "");
    EXPECT_EQ(cipherWindow.restorEnabled, entry.cipher);
  }
}

// Only the text after the last dot counts: "a.cpp.cip" is a cipher name and no source name.
TEST(FolderScan, TheNameTestsLookAtTheWholeExtension) {
  EXPECT_TRUE(IsSourceName("a.Cpp"));
  EXPECT_FALSE(IsSourceName("a.CP"));
  EXPECT_FALSE(IsSourceName("a.cpp.cip"));
  EXPECT_TRUE(IsCipherName("a.cpp.cip"));
  EXPECT_FALSE(IsCipherName("."));
  EXPECT_FALSE(IsSourceName(".."));
}

struct LimitCase {
  std::vector<std::string> extra;  // matching names sorted after the first 20
  bool limitMessage;
};

// Keeps the test names readable in CTest's list.
void PrintTo(const LimitCase& c, std::ostream* out) { *out << c.extra.size() << " extra"; }

class FolderScanLimit : public testing::TestWithParam<LimitCase> {};

// Twenty names "b00.txt" to "b19.txt", with non-matching entries between them
// that must not count. "C.txt" sorts before them by bytes but after them when
// case is ignored, as the listing sorts.
TEST_P(FolderScanLimit, StoresTheFirstTwentyInListingOrder) {
  ScanFixture scan;
  std::vector<std::string> expected;
  // The two-digit index keeps byte order and listing order the same: 7 gives "b07.txt" and 13
  // gives "b13.txt". Each name's ".bak" twin matches no extension and must not use up a place.
  for (int i = 0; i < FileLimit; ++i) {
    std::string name = (i < 10 ? "b0" : "b1") + std::to_string(i % 10) + ".txt";
    scan.AddFile(scan.state.TxtDir, name);
    scan.AddFile(scan.state.TxtDir, name + ".bak");
    expected.push_back(name);
  }
  for (const std::string& name : GetParam().extra) scan.AddFile(scan.state.TxtDir, name);

  TxtCheck(scan.state, scan.window, scan.files);

  // The count stops at FileLimit. "C.txt" sorts after "b19.txt" when case is ignored, so it is the
  // name that is dropped, not one of the twenty.
  ASSERT_EQ(scan.state.FileCount, FileLimit);
  for (std::size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(scan.state.TxtArray[i], JoinPath(scan.state.TxtDir, expected[i]));
    EXPECT_EQ(scan.window.rows[i], " " + expected[i]);
  }
  std::vector<std::string> expectedMessages;
  // Exactly twenty matches show no message; one more shows it once, however many extras there are.
  if (GetParam().limitMessage) expectedMessages.push_back(LimitText);
  EXPECT_EQ(scan.window.Messages(), expectedMessages);
  EXPECT_TRUE(scan.state.TxtFound);
  EXPECT_TRUE(scan.window.cipherEnabled);
}

INSTANTIATE_TEST_SUITE_P(Counts, FolderScanLimit,
                         testing::Values(LimitCase{{}, false}, LimitCase{{"C.txt"}, true},
                                         LimitCase{{"C.txt", "D.TXT", "e.c"}, true}),
                         [](const testing::TestParamInfo<LimitCase>& c) {
                           // For example, three extras give the name "23Files".
                           return std::to_string(20 + c.param.extra.size()) + "Files";
                         });

TEST(FolderScan, WritesUnmarkedRowsUnderTheFolderText) {
  ScanFixture scan;
#ifdef _WIN32
  // Windows holds no "*" in a name.
  const std::vector<std::string> names = {" lead.txt", "Notes.c", "メモ.txt"};
#else
  // Rows keep names as they are behind one added space, so " lead.txt" shows with two leading
  // spaces.
  const std::vector<std::string> names = {" lead.txt", "a*b.txt", "Notes.c", "メモ.txt"};
#endif
  for (const std::string& name : names) scan.AddFile(scan.state.TxtDir, name);
  // Filled first so the test can see that places past the found names are emptied, not left as
  // they were.
  scan.state.TxtArray.fill("stale");

  TxtCheck(scan.state, scan.window, scan.files);

  ASSERT_EQ(scan.state.FileCount, static_cast<int>(names.size()));
  EXPECT_EQ(scan.window.folderText, scan.state.TxtDir + PathSeparator);
  for (std::size_t i = 0; i < FileLimit; ++i) {
    SCOPED_TRACE(i);
    if (i < names.size()) {
      EXPECT_EQ(scan.window.rows[i], " " + names[i]);
      EXPECT_EQ(scan.state.TxtArray[i], JoinPath(scan.state.TxtDir, names[i]));
    } else {
      EXPECT_EQ(scan.window.rows[i], "");
      EXPECT_EQ(scan.state.TxtArray[i], "");
    }
  }
}

TEST(FolderScan, AFolderThatCannotBeListedHoldsNothing) {
  ScanFixture scan;
  // Neither path is created, so listing fails. TxtFound starts true so the test can see the scan
  // clear it.
  scan.state.TxtDir = scan.base / "missing";
  scan.state.CipDir = scan.base / "missing too";
  scan.state.TxtFound = true;

  TxtCheck(scan.state, scan.window, scan.files);
  EXPECT_FALSE(scan.state.TxtFound);
  EXPECT_EQ(scan.state.FileCount, 0);
  EXPECT_TRUE(scan.window.Messages().empty());

  CipCheck(scan.state, scan.window, scan.files);
  EXPECT_EQ(scan.state.FileCount, 0);
  // Only CipCheck tells the user there is nothing; TxtCheck stays silent for the same missing
  // folder.
  EXPECT_EQ(scan.window.Messages(), std::vector<std::string>{std::string(Messages::NoFiles)});
  EXPECT_FALSE(scan.window.cipherEnabled);
  EXPECT_FALSE(scan.window.restorEnabled);
  EXPECT_EQ(scan.window.folderText, "");
}

}  // namespace
