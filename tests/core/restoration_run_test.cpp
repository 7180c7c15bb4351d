// The restoration run on real temporary folders: files back under their
// names, bytes and times; a wrong password restoring nothing; and cipher
// files made by hand to reach out of Dest, clash, or break on the way.

#include "app/restoration_run.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <ctime>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "app/encryption_run.h"
#include "app/messages.h"
#include "platform/dos_date_time.h"
#include "platform/file_names.h"
#include "platform/host_file_services.h"
#include "run/cipher_copy.h"
#include "support/fake_window.h"
#include "support/faulty_file_services.h"
#include "support/run_place.h"
#include "support/temp_folder.h"

namespace {

using Kind = FakeWindow::BoxKind;

// Every cipher file that Cipher() makes stores this password, and the window types it by default,
// so a run matches unless a test types or stores something else.
const std::string Password = "Secret7";
// The run shows this as its only message when each marked row is restored.
const std::string Done = "復元処理が完了しました！";
// Heads the message listing the rows that were not restored; each such row follows on its own line
// as the cipher name, "：" and a reason.
const std::string FailedHeading = "次のﾌｧｲﾙは復元できませんでした！";

// Builds cipher-file bytes whose first line is the password, a space and the stored extension. For
// example, Cipher(".txt") stores "Secret7 .txt" with date line "0" and a two-line CRLF body.
std::string Cipher(std::string_view extension, std::string_view date = "0",
                   std::string_view body = "hello\r\nworld") {
  return CipherBytes(Password + " " + std::string(extension), date, body);
}

// A local time packed as MS-DOS date and time, and the same time in seconds.
struct DosTime {
  // -1 when the local time could not be packed.
  std::int32_t packed;
  // The expected modified time of a restored file whose date line is `packed`.
  std::int64_t seconds;
};

// Tests pass even seconds, because packing halves seconds. A time built here therefore comes back
// exactly, and the tests compare `seconds` with ==.
DosTime MakeDosTime(int year, int month, int day, int hour, int minute, int second) {
  std::tm local{};
  local.tm_year = year - 1900;
  local.tm_mon = month - 1;
  local.tm_mday = day;
  local.tm_hour = hour;
  local.tm_min = minute;
  local.tm_sec = second;
  // -1 lets mktime decide daylight saving itself, so `seconds` is the same wall-clock time that
  // was packed.
  local.tm_isdst = -1;
  const std::optional<std::int32_t> packed = PackDosDateTime(local);
  // EXPECT rather than ASSERT, since gtest's ASSERT macros only work in functions returning void.
  EXPECT_TRUE(packed.has_value());
  // mktime normalises `local` in place. Packing already happened on the line above, so it saw the
  // fields as given.
  return {packed.value_or(-1), static_cast<std::int64_t>(std::mktime(&local))};
}

// Txt, Cip and Dest in a fresh folder, the shared state over them, and a
// window that answers the confirmation with Yes.
class RestoreFolder {
 public:
  // Holds the Txt, Cip and Dest folders; a run is expected to leave nothing else in it.
  TempFolder tmp;
  SharedState state;
  FakeWindow window;

  RestoreFolder() {
    UseWorkingFoldersIn(state, tmp);
    // Tests of a wrong password overwrite this after construction and before Run.
    window.password = Password;
  }

  std::string Cip(std::string_view name) const { return JoinPath(state.CipDir, name); }
  std::string Dest(std::string_view name) const { return JoinPath(state.DestDir, name); }

  // The next row: a cipher file in Cip, listed as the scan lists it.
  void Add(const std::string& name, std::string_view bytes, bool marked = true) {
    // Writes the bytes first, then appends the row, so the file exists by the time the run reads
    // the row.
    WriteBytes(Cip(name), bytes);
    List(name, marked);
  }

  // The next row, for a file already in Cip.
  void List(const std::string& name, bool marked = true) {
    // Rows fill from 0 in call order, so the first Add or List is row 0.
    const auto row = static_cast<std::size_t>(state.FileCount++);
    state.CipArray[row] = Cip(name);
    // A row is one mark byte, "*" for marked or " " for unmarked, followed by the bare file name.
    window.rows[row] = (marked ? "*" : " ") + name;
  }

  // Tests that inject faults pass FaultyFileServices here; the no-argument form below uses the
  // real disk.
  void Run(FileServices& files) { RestorationRun(state, window, files); }
  void Run() {
    HostFileServices files;
    Run(files);
  }

  // Every box after the confirmation.
  std::vector<FakeWindow::Box> BoxesAfterConfirm() const {
    std::vector<FakeWindow::Box> after;
    // Box 0 must be the confirmation and is left out; with no boxes at all the result is simply
    // empty.
    for (std::size_t i = 0; i < window.boxes.size(); ++i) {
      if (i == 0) {
        EXPECT_EQ(window.boxes[0].kind, Kind::Confirm);
        continue;
      }
      after.push_back(window.boxes[i]);
    }
    return after;
  }
};

// Round trip: real encryption output, restored, must match every source in bytes, name and time
// (to within one second). Sources include CP932, CR-only, LF-only and empty bodies, as well as a
// non-ASCII extension.
TEST(RestorationRun, GivesBackWhatTheEncryptionRunTook) {
  struct Source {
    std::string name;
    std::string bytes;
    std::string cipher;
  };
  const std::vector<Source> sources = {
      {"sjis.txt", "\x82\xa0\x82\xa2\x82\xa4\r\n\x93\xfa\x96\x7b\r\n", "sjis.CIP"},
      {"日本語メモ.html", "<p>日本語の文章</p>\r\n", "日本語メモ.CIP"},
      {"cr.c", "one\rtwo\rthree\r", "cr.CIP"},
      {"lf.cpp", "int x;\n\nint y;\n", "lf.CIP"},
      {"empty.TXT", "", "empty.CIP"},
      {"notes.md", "# a type the scan does not list\n", "notes.CIP"},
      {"報告.テキスト", "ok\r\n", "報告.CIP"},
  };

  RestoreFolder folder;
  HostFileServices files;
  std::vector<std::int64_t> times;
  {
    // The encryption run writes its cipher files straight into Cip.
    SharedState encryption = folder.state;
    encryption.DestDir = folder.state.CipDir;
    FakeWindow window;
    window.password = Password;
    for (std::size_t i = 0; i < sources.size(); ++i) {
      const std::string path = folder.tmp / ("Txt/" + sources[i].name);
      WriteBytes(path, sources[i].bytes);
      // Times start at 1300000001 and step by an odd amount, so seconds alternate between odd and
      // even. An odd second loses one when packed, which is why up to one second behind is
      // allowed.
      times.push_back(1300000001 + static_cast<std::int64_t>(i) * 3217171);
      SetModifiedTime(path, times.back());
      encryption.TxtArray[i] = path;
      window.rows[i] = "*" + sources[i].name;
    }
    encryption.FileCount = static_cast<std::int32_t>(sources.size());
    EncryptionRun(encryption, window, files);
    // ASSERT, so the restore is never checked against cipher files that were not all written.
    ASSERT_EQ(window.Messages(), std::vector<std::string>{"暗号化処理が完了しました！"});
  }

  // List rather than Add, since the files are already in Cip. Each cipher name is the source stem
  // plus ".CIP", e.g. "報告.CIP" must come back as "報告.テキスト" from its stored extension.
  for (const Source& source : sources) folder.List(source.cipher);
  folder.Run(files);

  EXPECT_EQ(folder.window.Messages(), std::vector<std::string>{Done});
  std::vector<std::string> names;
  for (std::size_t i = 0; i < sources.size(); ++i) {
    SCOPED_TRACE(sources[i].name);
    const std::string restored = folder.Dest(sources[i].name);
    // Each restored row records its restored path in DFArray at the same index.
    EXPECT_EQ(folder.state.DFArray[i], restored);
    EXPECT_EQ(ReadBytes(restored), sources[i].bytes);
    // Packed times keep seconds halved, rounded down.
    const std::int64_t behind = times[i] - ModifiedTime(restored);
    EXPECT_TRUE(behind >= 0 && behind < 2) << behind;
    names.push_back(sources[i].name);
  }
  std::sort(names.begin(), names.end());
  std::string expected;
  // Builds the sorted names joined by single spaces, the form ListNames is compared in.
  for (const std::string& name : names) expected += (expected.empty() ? "" : " ") + name;
  EXPECT_EQ(ListNames(folder.state.DestDir), expected);
}

// A listener hears which file's password differed, the first of them, and
// the focus goes back to the password field to mend it.
TEST(RestorationRun, AnyPasswordMismatchRestoresNothing) {
  // Files are named a.CIP, b.CIP and so on in list order, all marked, and the description must
  // name only the first mismatch. For example, in the third case a and b match and c stores
  // Other77, so c.CIP is named.
  struct Case {
    const char* title;
    std::string typed;
    std::vector<std::string> ciphers;  // a.CIP, b.CIP, ... all marked
    std::string first;                 // the first whose password differs
  };
  const Case cases[] = {
      {"wrong in the last byte", "Secret8", {Cipher(".txt")}, "a.CIP"},
      {"letter case only", "secret7", {Cipher(".txt")}, "a.CIP"},
      {"another password after two good ones",
       Password,
       {Cipher(".txt"), Cipher(".txt"), CipherBytes("Other77 .txt", "0", "x")},
       "c.CIP"},
      {"line 1 of six bytes",
       "Secret7",
       {Cipher(".txt"), CipherBytes("Secret", "0", "x")},
       "b.CIP"},
      {"an empty file", Password, {Cipher(".txt"), ""}, "b.CIP"},
      {"a header line longer than the reader takes, of another password",
       Password,
       {CipherBytes("Other77 ." + std::string(2000, 'x'), "0", "x")},
       "a.CIP"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.title);
    RestoreFolder folder;
    folder.window.password = c.typed;
    std::string name = "a.CIP";
    for (const std::string& bytes : c.ciphers) {
      folder.Add(name, bytes);
      // Bumps the first letter: "a.CIP" becomes "b.CIP", then "c.CIP".
      ++name[0];
    }
    // Shows that a run stopped by a password mismatch leaves DFArray untouched.
    folder.state.DFArray[0] = "kept from an earlier run";

    folder.Run();

    // Nothing is written, even for files whose password matched.
    EXPECT_EQ(ListNames(folder.state.DestDir), "");
    const std::vector<FakeWindow::Box> boxes = folder.BoxesAfterConfirm();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(folder.window.Messages(),
              std::vector<std::string>{"正しいPasswordを入力して下さい！"});
    EXPECT_EQ(boxes[0].description, "Passwordが違うﾌｧｲﾙ：" + c.first);
    // Unlike a bad date line, a mismatch moves focus to the password field.
    EXPECT_EQ(folder.window.focused, std::vector<WindowControl>{WindowControl::EditPassword});
    EXPECT_EQ(folder.state.DFArray[0], "kept from an earlier run");
  }
}

TEST(RestorationRun, UsesAStoredExtensionOnlyWhenItStaysInDest) {
  // The restored name is the cipher name without ".CIP" plus the stored extension. A cipher named
  // ".CIP" therefore has an empty stem, and the stored text becomes the whole name, which is how
  // the device-name and parent-step cases are reached.
  struct Case {
    const char* title;
    std::string cipher;
    std::string extension;  // CP932 bytes, as stored
    std::string restored;   // the one name in Dest afterwards, "" for none
    std::string reason;     // "" when the run completes
  };
  const std::string badExtension = "格納された拡張子が不正です";
  const Case cases[] = {
      {"lower case", "memo.CIP", ".txt", "memo.txt", ""},
      {"none", "memo.CIP", "", "memo", ""},
      {"upper case", "memo.CIP", ".TXT", "memo.TXT", ""},
      {"outside the scan's list", "memo.CIP", ".xyz", "memo.xyz", ""},
#ifdef _WIN32
      // Windows drops trailing dots and spaces, refuses a few characters
      // and gives a few names to devices.
      {"a trailing dot", "memo.CIP", "..", "", badExtension},
      {"a trailing space", "memo.CIP", ".txt ", "", badExtension},
      {"a character Windows refuses", "memo.CIP", ".t?t", "", badExtension},
      {"a backslash", "memo.CIP", ".t\\xt", "", badExtension},
      {"a colon, which names a stream", "memo.CIP", ".t:xt", "", badExtension},
      {"a device name", ".CIP", "nul", "", badExtension},
      {"a device name with an extension", ".CIP", "Com1.txt", "", badExtension},
      {"a longer name than a device's", ".CIP", "CONSOLE.txt", "CONSOLE.txt", ""},
#else
      {"two dots make a plain name", "memo.CIP", "..", "memo..", ""},
#endif
      {"a CP932 trail byte 5C is no separator", "memo.CIP", ".\x83\x5c", "memo.ソ", ""},
      {"a space is no control byte", "memo.CIP", ".t xt", "memo.t xt", ""},
      {"CP932 becomes the host's encoding", "memo.CIP", ".\x83\x65\x83\x4c\x83\x58\x83\x67",
       "memo.テキスト", ""},
      {"a separator reaching the parent", ".CIP", "/../escaped.txt", "", badExtension},
      {"a relative step to the parent", ".CIP", "../escaped.txt", "", badExtension},
      {"a separator inside", "memo.CIP", ".t/xt", "", badExtension},
      {"a whole name of two dots", ".CIP", "..", "", badExtension},
      {"a whole name of one dot", ".CIP", ".", "", badExtension},
      {"an empty whole name", ".CIP", "", "", badExtension},
      {"a NUL", "memo.CIP", std::string(".t\0xt", 5), "", badExtension},
      {"a control byte", "memo.CIP", ".txt\x1f", "", badExtension},
      {"bytes that are not CP932", "memo.CIP", ".\x81", "", badExtension},
      {"too long for a file name", "memo.CIP", "." + std::string(300, 'a'), "", "書き込めません"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.title);
    RestoreFolder folder;
    // One marked row, restored with the default date and body.
    folder.Add(c.cipher, Cipher(c.extension));

    folder.Run();

    // Nothing may appear beside the three folders, so "../escaped.txt" must not create
    // tmp/escaped.txt.
    EXPECT_EQ(ListNames(folder.tmp.Path()), "Cip Dest Txt");
    EXPECT_EQ(ListNames(folder.state.DestDir), c.restored);
    if (c.reason.empty()) {
      EXPECT_EQ(folder.window.Messages(), std::vector<std::string>{Done});
      // On success the one name in Dest holds the body and is recorded in row 0.
      EXPECT_EQ(ReadBytes(folder.Dest(c.restored)), "hello\r\nworld");
      EXPECT_EQ(folder.state.DFArray[0], folder.Dest(c.restored));
    } else {
      EXPECT_EQ(folder.window.Messages(),
                std::vector<std::string>{FailedHeading + "\n" + c.cipher + "：" + c.reason});
      // A row that failed records an empty path.
      EXPECT_EQ(folder.state.DFArray[0], "");
    }
  }
}

TEST(RestorationRun, ClashingNamesStopTheRunBeforeAnyWrite) {
  struct Case {
    const char* title;
    // Every second file restores to memo.txt under some case, clashing with memo.CIP. For example,
    // "MEMO.TXT.CIP" storing "" restores to "MEMO.TXT", which clashes despite the different case.
    std::string second;           // a cipher file beside memo.CIP, which stores ".txt"
    std::string secondExtension;  // as the second one stores it
  };
  const Case cases[] = {
#ifndef _WIN32
      // On Windows these two names are one file.
      {"cipher names that differ only in case", "memo.cip", ".txt"},
#endif
      {"one restored name from two cipher names", "memo.txt.CIP", ""},
      {"restored names that differ only in case", "MEMO.TXT.CIP", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.title);
    RestoreFolder folder;
    folder.Add("memo.CIP", Cipher(".txt"));
    folder.Add(c.second, Cipher(c.secondExtension));
    // A third file with no clash, to show the check stops the whole run and not just the clashing
    // rows.
    folder.Add("other.CIP", Cipher(".txt"));

    folder.Run();

    EXPECT_EQ(ListNames(folder.state.DestDir), "");
    // The message names both cipher files and the one restored name they share.
    EXPECT_EQ(folder.window.Messages(),
              std::vector<std::string>{
                  "同じ名前のﾌｧｲﾙが作成されるため、処理を中止しました！\nmemo.CIP、" + c.second +
                  " → memo.txt"});
  }
}

TEST(RestorationRun, LeavesUnmarkedRowsAlone) {
  RestoreFolder folder;
  folder.Add("a.CIP", Cipher(".txt"));
  // Another password and the same restored name as row 0: neither counts for
  // a row that is not marked.
  folder.Add("a.txt.CIP", CipherBytes("Other77 ", "0", "x"), false);
  folder.Add("c.CIP", Cipher(".c"));
  // Every row, including those beyond FileCount, starts with a stale path.
  folder.state.DFArray.fill("kept from an earlier run");

  folder.Run();

  EXPECT_EQ(folder.window.Messages(), std::vector<std::string>{Done});
  EXPECT_EQ(ListNames(folder.state.DestDir), "a.txt c.c");
  // A completed run clears every row it did not restore: the unmarked row 1 and each row from
  // FileCount up to FileLimit.
  for (std::size_t row = 0; row < FileLimit; ++row) {
    const std::string expected = row == 0   ? folder.Dest("a.txt")
                                 : row == 2 ? folder.Dest("c.c")
                                            : "";
    EXPECT_EQ(folder.state.DFArray[row], expected) << "row " << row;
  }
}

TEST(RestorationRun, ABadDateLineStopsTheTimePassAtItsRow) {
  // Both times use even seconds, so a file that got its time matches exactly.
  const DosTime first = MakeDosTime(2011, 3, 4, 5, 6, 8);
  const DosTime third = MakeDosTime(2015, 7, 8, 9, 10, 12);
  RestoreFolder folder;
  folder.Add("a.CIP", Cipher(".txt", std::to_string(first.packed)));
  // A date line that is not an integer. Row b is still restored, but the time pass stops here.
  folder.Add("b.CIP", Cipher(".txt", "2024-01-01"));
  folder.Add("c.CIP", Cipher(".txt", std::to_string(third.packed)));

  folder.Run();

  EXPECT_EQ(ListNames(folder.state.DestDir), "a.txt b.txt c.txt");
  EXPECT_EQ(ModifiedTime(folder.Dest("a.txt")), first.seconds);
  // c comes after the bad row and keeps the time it was written at.
  EXPECT_NE(ModifiedTime(folder.Dest("c.txt")), third.seconds);
  const std::vector<FakeWindow::Box> boxes = folder.BoxesAfterConfirm();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].kind, Kind::Error);
  EXPECT_EQ(boxes[0].text, "'2024-01-01' は整数ではありません.");
  // A listener hears which file it was, and what became of the times.
  EXPECT_EQ(boxes[0].description,
            "b.CIP の日付が整数ではありません。このﾌｧｲﾙと以降のﾌｧｲﾙは書き込んだ時の日時のままです");
  // A bad date leaves the focus where it was.
  EXPECT_TRUE(folder.window.focused.empty());
}

TEST(RestorationRun, TellsFailuresEvenAfterABadDateLine) {
  RestoreFolder folder;
  // The stored extension holds a NUL, so a is not restored; its date "0" is still valid.
  folder.Add("a.CIP", Cipher(std::string(".t\0xt", 5)));
  // An empty date line counts as not an integer.
  folder.Add("b.CIP", Cipher(".txt", ""));

  folder.Run();

  EXPECT_EQ(ListNames(folder.state.DestDir), "b.txt");
  const std::vector<FakeWindow::Box> boxes = folder.BoxesAfterConfirm();
  // The date error is shown first, and the failure list still follows it.
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_EQ(boxes[0].kind, Kind::Error);
  EXPECT_EQ(boxes[0].text, "'' は整数ではありません.");
  EXPECT_EQ(boxes[1].kind, Kind::Message);
  EXPECT_EQ(boxes[1].text, FailedHeading + "\na.CIP：格納された拡張子が不正です");
}

#ifndef _WIN32
// Symbolic links are POSIX's; on Windows making one needs a privilege.
TEST(RestorationRun, ReplacesWhatIsAtTheRestoredNameWithoutFollowingLinks) {
  RestoreFolder folder;
  const std::string outside = folder.tmp / "outside.txt";
  const std::string nowhere = folder.tmp / "nowhere.txt";
  WriteBytes(outside, "keep");
  // Dest's memo.txt is a link to a file outside Dest, and dangling.txt links to a name that does
  // not exist.
  std::filesystem::create_symlink(outside, folder.Dest("memo.txt"));
  std::filesystem::create_symlink(nowhere, folder.Dest("dangling.txt"));
  WriteBytes(folder.Dest("note.txt"), "an earlier note");
  folder.Add("dangling.CIP", Cipher(".txt", "0", "d"));
  folder.Add("memo.CIP", Cipher(".txt", "0", "m"));
  folder.Add("note.CIP", Cipher(".txt", "0", "n"));

  folder.Run();

  EXPECT_EQ(folder.window.Messages(), std::vector<std::string>{Done});
  EXPECT_EQ(folder.BoxesAfterConfirm().size(), 1u);
  // Writing memo.txt replaced the link itself; the file it pointed at still holds "keep".
  EXPECT_EQ(ReadBytes(outside), "keep");
  // Restoring dangling.txt did not create the link's target.
  EXPECT_FALSE(Exists(nowhere));
  for (const char* name : {"dangling.txt", "memo.txt", "note.txt"}) {
    SCOPED_TRACE(name);
    EXPECT_FALSE(std::filesystem::is_symlink(folder.Dest(name)));
    // Each body is the first letter of its name: "d", "m" or "n".
    EXPECT_EQ(ReadBytes(folder.Dest(name)), std::string(1, name[0]));
  }
  EXPECT_EQ(ListNames(folder.state.DestDir), "dangling.txt memo.txt note.txt");
}

// A link a user put in Cip, even to a cipher file of the right password, is
// not read through: it is told among the files that could not be read and
// the other marked files are restored, with no word of a wrong password. A
// cipher file of another password still stops the run before any write.
TEST(RestorationRun, ALinkInCipIsToldAsUnreadableAndNotFollowed) {
  RestoreFolder folder;
  const std::string outside = folder.tmp / "outside.CIP";
  WriteBytes(outside, Cipher(".txt", "0", "outside"));
  folder.Add("good.CIP", Cipher(".txt", "0", "good"));
  // The link's target has the right password and a valid body, yet it must not be restored.
  std::filesystem::create_symlink(outside, folder.Cip("link.CIP"));
  folder.List("link.CIP");

  folder.Run();

  EXPECT_EQ(folder.window.Messages(),
            std::vector<std::string>{FailedHeading + "\nlink.CIP：読み込めません"});
  EXPECT_EQ(ListNames(folder.state.DestDir), "good.txt");
  EXPECT_EQ(ReadBytes(folder.Dest("good.txt")), "good");

  RestoreFolder other;
  other.Add("good.CIP", Cipher(".txt", "0", "good"));
  std::filesystem::create_symlink(outside, other.Cip("link.CIP"));
  other.List("link.CIP");
  // A mismatch in another row still wins over the unreadable link and stops the run before any
  // write.
  other.Add("wrong.CIP", CipherBytes("Other77 .txt", "0", "x"));

  other.Run();

  EXPECT_EQ(other.window.Messages(), std::vector<std::string>{"正しいPasswordを入力して下さい！"});
  EXPECT_EQ(ListNames(other.state.DestDir), "");
}
#endif

TEST(RestorationRun, AFileThatCannotBeRestoredLeavesTheEarlierOneAsItWas) {
  struct Case {
    const char* title;
    // Captureless lambdas convert to this pointer. Each one arms a fault on the second row,
    // memo.CIP, given its path and the size of its bytes before the body.
    void (*fault)(FaultyFileServices&, const std::string& cipher, std::size_t headerSize);
    std::string reason;
  };
  const Case cases[] = {
      {"the body cannot be read",
       [](FaultyFileServices& files, const std::string& cipher, std::size_t headerSize) {
         // Reads of memo.CIP fail two bytes into its body.
         files.readFailsAfter[cipher] = headerSize + 2;
       },
       "読み込めません"},
      {"the disk fills up",
       [](FaultyFileServices& files, const std::string&, std::size_t) {
         // Row 0's body "ok" is two bytes, so memo's longer body runs out of room.
         files.diskSpace = 2;  // room for row 0's body alone
       },
       "書き込めません"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.title);
    RestoreFolder folder;
    const std::string date = std::to_string(MakeDosTime(2012, 1, 2, 3, 4, 6).packed);
    folder.Add("note.CIP", Cipher(".txt", date, "ok"));
    folder.Add("memo.CIP", Cipher(".txt", date, "a body longer than the fault allows"));
    // An earlier memo.txt with a known time, which the failed restore must leave as it was.
    WriteBytes(folder.Dest("memo.txt"), "earlier");
    SetModifiedTime(folder.Dest("memo.txt"), 1200000000);
    FaultyFileServices files;
    // The header size is the length of the same cipher bytes with an empty body.
    c.fault(files, folder.Cip("memo.CIP"), Cipher(".txt", date, "").size());

    folder.Run(files);

    EXPECT_EQ(folder.window.Messages(),
              std::vector<std::string>{FailedHeading + "\nmemo.CIP：" + c.reason});
    EXPECT_EQ(ListNames(folder.state.DestDir), "memo.txt note.txt");
    EXPECT_EQ(ReadBytes(folder.Dest("memo.txt")), "earlier");
    EXPECT_EQ(ModifiedTime(folder.Dest("memo.txt")), 1200000000);
    EXPECT_EQ(ReadBytes(folder.Dest("note.txt")), "ok");
    // Row 0 still succeeds and records its path; the failed row 1 records an empty one.
    EXPECT_EQ(folder.state.DFArray[0], folder.Dest("note.txt"));
    EXPECT_EQ(folder.state.DFArray[1], "");
  }
}

}  // namespace
