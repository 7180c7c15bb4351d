// The encryption run on real temporary folders: which cipher files appear in
// Dest, what they hold, their times, and what is left on disk and told to the
// user when a source or the disk fails.

#include "app/encryption_run.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/file_names.h"
#include "platform/host_file_services.h"
#include "run/cipher_copy.h"
#include "support/fake_window.h"
#include "support/faulty_file_services.h"
#include "support/path_entries.h"
#include "support/temp_folder.h"

namespace {

using Kind = FakeWindow::BoxKind;

// Password is typed into the window by Workplace and also scrambled into every expected header by
// ExpectedCipher, so both places always use this one value.
const std::string Password = "Pass123";
// Done is the only message a run leaves when every marked source was written; tests compare
// window.Messages() against a vector holding just this.
const std::string Done = "暗号化処理が完了しました！";
// FailedHeading opens the failure message; each failed source then follows on its own line as its
// name, a full-width colon and the reason.
const std::string FailedHeading = "次のﾌｧｲﾙは暗号化できませんでした！";

// Txt, Cip and Dest in a fresh folder, a window with the password typed, and
// the shared state as the scan would leave it.
struct Workplace {
  // temp is declared before state and window, so the folder exists when the constructor points the
  // working folders into it.
  TempFolder temp;
  SharedState state;
  FakeWindow window;

  Workplace() {
    // UseWorkingFoldersIn sets up the Txt, Cip and Dest paths in state inside temp; AddSource and
    // Dest build every path from them.
    UseWorkingFoldersIn(state, temp);
    window.password = Password;
  }

  // Lists a new source in the next row and returns its path.
  std::string AddSource(const std::string& name, std::string_view bytes, bool marked) {
    const std::string path = JoinPath(state.TxtDir, name);
    WriteBytes(path, bytes);
    // The post-increment hands back the old count as the row, so the first source lands in row 0
    // and FileCount becomes 1.
    const auto row = static_cast<std::size_t>(state.FileCount++);
    state.TxtArray[row] = path;
    // A row's first character is its mark: "*a.txt" is a marked row and " b.txt" an unmarked one,
    // and only marked rows get a cipher file.
    window.rows[row] = (marked ? "*" : " ") + name;
    return path;
  }

  std::string Dest(const std::string& name) const { return JoinPath(state.DestDir, name); }
};

// The cipher file the format gives for these inputs, built byte by byte.
std::string ExpectedCipher(std::string_view extension, std::int32_t date, std::string_view body) {
  // The header holds the password, a space and the extension, all scrambled, then CRLF, the
  // decimal date and CRLF; for extension ".txt" and date -1 that is scrambled "Pass123 .txt"
  // followed by "\r\n-1\r\n".
  std::string bytes;
  for (char c : Password + " " + std::string(extension))
    bytes += static_cast<char>(Scramble(static_cast<unsigned char>(c)));
  bytes += "\r\n" + std::to_string(date) + "\r\n";
  for (char c : body)
    bytes +=
        (c == '\r' || c == '\n') ? c : static_cast<char>(Scramble(static_cast<unsigned char>(c)));
  return bytes;
}

std::int32_t DosTime(const std::string& path) {
  HostFileServices files;
  // The time is read the same way the run reads it, so the expected header date matches what the
  // run stored; on failure -1 is returned, the value the run stores for an unreadable time.
  std::optional<std::int32_t> date = LastWriteTimeAt(files, path);
  EXPECT_TRUE(date.has_value()) << path;
  return date.value_or(-1);
}

// 2021-06-15 around noon: an odd second, so the 2-second rounding shows.
constexpr std::int64_t SourceTime = 1623758401;

TEST(EncryptionRun, WritesOnlyTheMarkedRowsAndReplacesOnTheNextRun) {
  Workplace place;
  const std::string a = place.AddSource("a.txt", "first\r\nline\n", true);
  const std::string b = place.AddSource("b.txt", "skipped", false);
  const std::string c = place.AddSource("c.txt", "third", true);
  // The unmarked b.txt gets the time as well, so only the mark can explain why it has no cipher
  // file.
  for (const std::string& source : {a, b, c}) SetModifiedTime(source, SourceTime);
  // This snapshot of the rows proves below that the run leaves the list and its marks as they
  // were.
  const auto rowsBefore = place.window.rows;
  HostFileServices files;

  EncryptionRun(place.state, place.window, files);

  // ListNames joins the names with single spaces in byte order, so "Main.CIP" comes before
  // "memo.CIP", and it gives "" for an empty folder.
  EXPECT_EQ(ListNames(place.state.DestDir), "a.CIP c.CIP");
  EXPECT_EQ(ReadBytes(place.Dest("a.CIP")), ExpectedCipher(".txt", DosTime(a), "first\r\nline\n"));
  EXPECT_EQ(ReadBytes(place.Dest("c.CIP")), ExpectedCipher(".txt", DosTime(c), "third"));
  ASSERT_EQ(place.window.boxes.size(), 2u);
  EXPECT_EQ(place.window.boxes[0].kind, Kind::Confirm);
  // The confirm box counts the two marked rows, not the three listed ones.
  EXPECT_EQ(place.window.boxes[0].description, "暗号化：2 ﾌｧｲﾙ");
  EXPECT_EQ(place.window.boxes[1].kind, Kind::Message);
  EXPECT_EQ(place.window.boxes[1].text, Done);
  // FirstMarked is 0 because a.txt in row 0 is the first marked row.
  EXPECT_EQ(place.state.FirstMarked, 0);

  // Sources, list, marks and password are as they were, so the run can go
  // again; it replaces the cipher files without asking anything more.
  EXPECT_EQ(ReadBytes(a), "first\r\nline\n");
  EXPECT_EQ(ModifiedTime(a), SourceTime);
  EXPECT_EQ(place.window.rows, rowsBefore);
  EXPECT_EQ(place.window.password, Password);

  WriteBytes(a, "changed");
  // An hour later changes the header date, which DosTime reads afresh for the second check.
  SetModifiedTime(a, SourceTime + 3600);
  // Clearing the boxes lets the second run's messages be compared on their own.
  place.window.boxes.clear();
  EncryptionRun(place.state, place.window, files);

  EXPECT_EQ(ListNames(place.state.DestDir), "a.CIP c.CIP");
  EXPECT_EQ(ReadBytes(place.Dest("a.CIP")), ExpectedCipher(".txt", DosTime(a), "changed"));
  EXPECT_EQ(place.window.Messages(), std::vector<std::string>{Done});
}

TEST(EncryptionRun, CipherFileCarriesTheSourceTime) {
  Workplace place;
  const std::string sources[] = {place.AddSource("a.txt", "text", true),
                                 place.AddSource("b.txt", "", true)};
  SetModifiedTime(sources[0], SourceTime);
  // Another odd second, 200 days on, on an empty source, so the time is checked apart from any
  // body.
  SetModifiedTime(sources[1], SourceTime + 86400 * 200 + 7);
  HostFileServices files;

  EncryptionRun(place.state, place.window, files);

  for (const std::string& source : sources) {
    SCOPED_TRACE(source);
    const std::string cipher = place.Dest(ReplaceExtension(FileNamePart(source), ".CIP"));
    // The cipher time may sit below the source time but by less than 2 seconds: with an odd source
    // second a cipher one second earlier passes, and one second later fails.
    const std::int64_t difference = ModifiedTime(source) - ModifiedTime(cipher);
    EXPECT_GE(difference, 0);
    EXPECT_LT(difference, 2);
  }
}

TEST(EncryptionRun, EmptySourceGivesTheTwoHeaderLines) {
  Workplace place;
  const std::string source = place.AddSource("empty.txt", "", true);
  HostFileServices files;

  EncryptionRun(place.state, place.window, files);

  EXPECT_EQ(ReadBytes(place.Dest("empty.CIP")), ExpectedCipher(".txt", DosTime(source), ""));
  EXPECT_EQ(place.window.Messages(), std::vector<std::string>{Done});
}

TEST(EncryptionRun, OutputNameAndStoredExtension) {
  struct Case {
    const char* source;
    const char* output;
    const char* extension;  // as the header stores it, letter case kept
  };
  // "page.v2.Html" shows that only the part after the last dot is replaced, and that the header
  // keeps ".Html" in its case while the output name always ends in ".CIP".
  const Case cases[] = {
      {"memo.txt", "memo.CIP", ".txt"},
      {"Main.java", "Main.CIP", ".java"},
      {"page.v2.Html", "page.v2.CIP", ".Html"},
  };
  Workplace place;
  for (const Case& c : cases) place.AddSource(c.source, "x", true);
  HostFileServices files;

  EncryptionRun(place.state, place.window, files);

  EXPECT_EQ(ListNames(place.state.DestDir), "Main.CIP memo.CIP page.v2.CIP");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.source);
    EXPECT_EQ(ReadBytes(place.Dest(c.output)),
              ExpectedCipher(c.extension, DosTime(JoinPath(place.state.TxtDir, c.source)), "x"));
  }
}

TEST(EncryptionRun, UnreadableSourceTimeGivesMinusOne) {
  Workplace place;
  const std::string source = place.AddSource("memo.txt", "abc", true);
  FaultyFileServices files;
  // Only reading the time fails; the run still writes the file with date -1 and reports success.
  files.timeUnreadable.insert(source);

  EncryptionRun(place.state, place.window, files);

  EXPECT_EQ(ReadBytes(place.Dest("memo.CIP")), ExpectedCipher(".txt", -1, "abc"));
  EXPECT_EQ(place.window.Messages(), std::vector<std::string>{Done});
}

TEST(EncryptionRun, CancelWritesNothing) {
  Workplace place;
  place.AddSource("memo.txt", "abc", true);
  // The queued answer replies to the confirm box; Cancel ends the run before anything is written.
  place.window.answers.push_back(ConfirmAnswer::Cancel);
  HostFileServices files;

  EncryptionRun(place.state, place.window, files);

  EXPECT_EQ(ListNames(place.state.DestDir), "");
  // After Cancel no second box follows, not even the completion message.
  ASSERT_EQ(place.window.boxes.size(), 1u);
  EXPECT_EQ(place.window.boxes[0].kind, Kind::Confirm);
}

// A source that cannot become a restorable cipher file gets none, its
// earlier cipher file stays as it was, the sources that can are written, and
// one message says which were not and why.
TEST(EncryptionRun, FailedSourcesAreToldAndKeepTheirEarlierFile) {
  struct Case {
    const char* title;
    std::string badName;
    std::string badBytes;
    std::function<void(FaultyFileServices&, const std::string& badPath)> fault;
    std::string message;
    std::string destAfter;
  };
  // One mebibyte, so a read failing after 70000 bytes or a disk holding 100000 bytes fails
  // part-way, after part of the output has been written.
  const std::string big(1 << 20, 'z');
  const Case cases[] = {
      {"source cannot be opened", "bad.txt", "abc",
       [](FaultyFileServices& f, const std::string& path) { f.unopenable.insert(path); },
       FailedHeading + "\nbad.txt：読み込めません", "bad.CIP good.CIP"},
      {"read error part-way", "bad.txt", big,
       [](FaultyFileServices& f, const std::string& path) { f.readFailsAfter[path] = 70000; },
       FailedHeading + "\nbad.txt：読み込めません", "bad.CIP good.CIP"},
      {"bytes the format cannot carry", "bad.txt",
       "ab\x02"
       "cd",
       [](FaultyFileServices&, const std::string&) {},
       FailedHeading + "\nbad.txt：暗号化できないﾊﾞｲﾄを含みます", "bad.CIP good.CIP"},
      {"disk full part-way", "bad.txt", big,
       [](FaultyFileServices& f, const std::string&) { f.diskSpace = 100000; },
       FailedHeading + "\nbad.txt：書き込めません", "bad.CIP good.CIP"},
      {"extension CP932 cannot hold", "bad.t\xF0\x9F\x98\x80", "abc",
       [](FaultyFileServices&, const std::string&) {},
       FailedHeading + "\nbad.t\xF0\x9F\x98\x80：書き込めません", "bad.CIP good.CIP"},
      {"an earlier file cannot be replaced", "bad.txt", "abc",
       [](FaultyFileServices& f, const std::string&) { f.replacingRenameFails = true; },
       FailedHeading + "\nbad.txt：書き込めません", "bad.CIP good.CIP"},
  };
  // Each case gets a fresh Workplace and FaultyFileServices, so no fault or file carries into the
  // next case.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.title);
    Workplace place;
    const std::string good = place.AddSource("good.txt", "fine", true);
    const std::string bad = place.AddSource(c.badName, c.badBytes, true);
    const std::string earlier = place.Dest("bad.CIP");
    // An older bad.CIP, one day before the source, lets the test prove that a failure leaves both
    // its bytes and its time untouched.
    WriteBytes(earlier, "earlier");
    SetModifiedTime(earlier, SourceTime - 86400);
    SetModifiedTime(bad, SourceTime);
    FaultyFileServices files;
    // The fault is set only on the file services the run uses; the test's own WriteBytes and
    // SetModifiedTime have already run.
    c.fault(files, bad);

    EncryptionRun(place.state, place.window, files);

    // Only the earlier bad.CIP and good.CIP remain, so a failed source leaves no partial or extra
    // file in Dest.
    EXPECT_EQ(ListNames(place.state.DestDir), c.destAfter);
    EXPECT_EQ(ReadBytes(earlier), "earlier");
    EXPECT_EQ(ModifiedTime(earlier), SourceTime - 86400);
    if (c.destAfter != "bad.CIP") {
      EXPECT_EQ(ReadBytes(place.Dest("good.CIP")), ExpectedCipher(".txt", DosTime(good), "fine"));
    }
    // The source itself is never changed, even when reading it failed part-way.
    EXPECT_EQ(ReadBytes(bad), c.badBytes);
    EXPECT_EQ(place.window.Messages(), std::vector<std::string>{c.message});
  }
}

// a.txt and a.c, both marked, would both become a.CIP; a.html is unmarked and takes no part, and
// b.txt is not written either, because the whole run stops.
TEST(EncryptionRun, ClashWritesNothingAndAsksNothing) {
  Workplace place;
  place.AddSource("a.txt", "one", true);
  place.AddSource("a.html", "not marked", false);
  place.AddSource("a.c", "two", true);
  place.AddSource("b.txt", "three", true);
  WriteBytes(place.Dest("a.CIP"), "earlier");
  HostFileServices files;

  EncryptionRun(place.state, place.window, files);

  EXPECT_EQ(ListNames(place.state.DestDir), "a.CIP");
  EXPECT_EQ(ReadBytes(place.Dest("a.CIP")), "earlier");
  // The clash is reported in a single message box before any confirm box, so the user is asked
  // nothing.
  ASSERT_EQ(place.window.boxes.size(), 1u);
  EXPECT_EQ(place.window.boxes[0].kind, Kind::Message);
  // The clashing sources are named in row order and joined by a full-width comma, with the shared
  // output name after the arrow.
  EXPECT_EQ(place.window.boxes[0].text,
            "同じ名前のﾌｧｲﾙが作成されるため、処理を中止しました！\na.txt、a.c → a.CIP");
}

#ifndef _WIN32
// Symbolic links are POSIX's; on Windows making one needs a privilege.
TEST(EncryptionRun, OutputLinkIsReplacedNotFollowed) {
  Workplace place;
  const std::string source = place.AddSource("memo.txt", "abc", true);
  const std::string target = place.temp / "elsewhere.txt";
  WriteBytes(target, "keep me");
  // The link sits at the output name and points at a file outside Dest that must survive the run.
  std::filesystem::create_symlink(target, place.Dest("memo.CIP"));
  HostFileServices files;

  EncryptionRun(place.state, place.window, files);

  // A regular file now stands in place of the link, and the target still holds its own bytes.
  EXPECT_FALSE(std::filesystem::is_symlink(place.Dest("memo.CIP")));
  EXPECT_EQ(ReadBytes(target), "keep me");
  EXPECT_EQ(ReadBytes(place.Dest("memo.CIP")), ExpectedCipher(".txt", DosTime(source), "abc"));
  EXPECT_EQ(place.window.Messages(), std::vector<std::string>{Done});
}

// A link a user put in Txt is listed, but never read through: the file it
// leads to, wherever it is, gets no cipher file, and the link is told among
// the sources that could not be read. A link to a folder is refused alike.
TEST(EncryptionRun, ALinkInTxtIsToldAsUnreadableAndNotFollowed) {
  Workplace place;
  const std::string outside = place.temp / "outside.txt";
  WriteBytes(outside, "a file outside the folders");
  std::filesystem::create_directory(place.temp / "outside.c");
  const std::string good = place.AddSource("good.txt", "fine", true);
  std::filesystem::create_symlink(outside, JoinPath(place.state.TxtDir, "link.txt"));
  std::filesystem::create_symlink(place.temp / "outside.c", JoinPath(place.state.TxtDir, "dir.c"));
  // These rows are added by hand because AddSource would write a regular file where the link has
  // to be.
  for (const char* name : {"link.txt", "dir.c"}) {
    const auto row = static_cast<std::size_t>(place.state.FileCount++);
    place.state.TxtArray[row] = JoinPath(place.state.TxtDir, name);
    place.window.rows[row] = std::string("*") + name;
  }
  HostFileServices files;

  EncryptionRun(place.state, place.window, files);

  EXPECT_EQ(ListNames(place.state.DestDir), "good.CIP");
  EXPECT_EQ(ReadBytes(place.Dest("good.CIP")), ExpectedCipher(".txt", DosTime(good), "fine"));
  // Both links come under one heading, in row order, with the same reason as a source that cannot
  // be opened.
  EXPECT_EQ(place.window.Messages(),
            std::vector<std::string>{FailedHeading +
                                     "\nlink.txt：読み込めません\ndir.c：読み込めません"});
  EXPECT_EQ(ReadBytes(outside), "a file outside the folders");
}

#endif

}  // namespace
