// The platform layer: file-name helpers, CP932 conversion, the MS-DOS time
// packing and the POSIX file services on a real temporary folder.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/dos_date_time.h"
#include "platform/file_names.h"
#include "platform/host_file_services.h"
#include "platform/text_encoding.h"
#include "support/temp_folder.h"

namespace {

TEST(FileNames, TakePathsApart) {
  struct Case {
    const char* path;
    const char* extension;
    const char* name;
    const char* folder;
    const char* cipherName;  // the extension replaced by ".CIP"
  };
  const Case cases[] = {
      {"/w/Txt/memo.txt", ".txt", "memo.txt", "/w/Txt/", "/w/Txt/memo.CIP"},
      {"/w/Txt/Main.java", ".java", "Main.java", "/w/Txt/", "/w/Txt/Main.CIP"},
      {"/w/Txt/memo", "", "memo", "/w/Txt/", "/w/Txt/memo.CIP"},
      {"/w/Txt/memo.txt.bak", ".bak", "memo.txt.bak", "/w/Txt/", "/w/Txt/memo.txt.CIP"},
      {"/w/a.b/memo", "", "memo", "/w/a.b/", "/w/a.b/memo.CIP"},
      {"/w/.", ".", ".", "/w/", "/w/.CIP"},
      {"/w/..", ".", "..", "/w/", "/w/..CIP"},
      // On this host "\" and ":" are ordinary name characters.
      {"/w/a.b\\c", ".b\\c", "a.b\\c", "/w/", "/w/a.CIP"},
      {"/w/c:memo.txt", ".txt", "c:memo.txt", "/w/", "/w/c:memo.CIP"},
      {"memo.txt", ".txt", "memo.txt", "", "memo.CIP"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(FileExtension(c.path), c.extension);
    EXPECT_EQ(FileNamePart(c.path), c.name);
    EXPECT_EQ(FolderPart(c.path), c.folder);
    EXPECT_EQ(ReplaceExtension(c.path, ".CIP"), c.cipherName);
  }
  EXPECT_EQ(ReplaceExtension("/w/memo.CIP", ""), "/w/memo");
  EXPECT_EQ(JoinPath("/", "Txt"), "/Txt");
  EXPECT_EQ(JoinPath("/w", "Txt"), "/w/Txt");
  EXPECT_EQ(JoinPath("/w/", "Txt"), "/w/Txt");
  EXPECT_TRUE(HoldsPathSeparator("a/b"));
  EXPECT_FALSE(HoldsPathSeparator("a\\b:c"));
  EXPECT_EQ(AsciiUpper("memo.Txt-äß"), "MEMO.TXT-äß");
}

TEST(TextEncoding, ConvertsBetweenUtf8AndCp932) {
  // "あ" is 82 A0 in CP932; the half-width katakana "ｱ" is one byte, B1.
  EXPECT_EQ(HostToCp932("aあｱ"), std::optional<std::string>("a\x82\xA0\xB1"));
  EXPECT_EQ(Cp932ToHost("a\x82\xA0\xB1"), std::optional<std::string>("aあｱ"));
  // CP932's own characters, which plain Shift-JIS lacks: "①" is 87 40.
  EXPECT_EQ(HostToCp932("①"), std::optional<std::string>("\x87\x40"));
  EXPECT_EQ(HostToCp932("😀"), std::nullopt);
  EXPECT_EQ(HostToCp932("\xFF"), std::nullopt);  // not UTF-8
  EXPECT_EQ(Cp932ToHost("\x82"), std::nullopt);  // half a character
  EXPECT_EQ(HostToCp932(""), std::optional<std::string>(""));
}

TEST(DosDateTime, PacksAndUnpacks) {
  std::tm local{};
  local.tm_year = 2026 - 1900;
  local.tm_mon = 11;
  local.tm_mday = 15;
  local.tm_hour = 21;
  local.tm_min = 49;
  local.tm_sec = 13;  // halved, rounding down, to 6
  std::optional<std::int32_t> packed = PackDosDateTime(local);
  ASSERT_TRUE(packed);
  EXPECT_EQ(*packed, (46 << 25) | (12 << 21) | (15 << 16) | (21 << 11) | (49 << 5) | 6);
  std::optional<std::tm> back = UnpackDosDateTime(*packed);
  ASSERT_TRUE(back);
  EXPECT_EQ(back->tm_year, local.tm_year);
  EXPECT_EQ(back->tm_mon, 11);
  EXPECT_EQ(back->tm_mday, 15);
  EXPECT_EQ(back->tm_sec, 12);

  // Years from 2044 on are negative as signed values.
  local.tm_year = 2050 - 1900;
  packed = PackDosDateTime(local);
  ASSERT_TRUE(packed);
  EXPECT_LT(*packed, 0);
  EXPECT_TRUE(UnpackDosDateTime(*packed));

  local.tm_year = 1979 - 1900;
  EXPECT_FALSE(PackDosDateTime(local));
  local.tm_year = 2108 - 1900;
  EXPECT_FALSE(PackDosDateTime(local));

  const std::int32_t valid = (46 << 25) | (2 << 21) | (28 << 16);
  struct Invalid {
    const char* what;
    std::int32_t packed;
  };
  const Invalid invalid[] = {
      {"-1", -1},
      {"month 0", valid & ~(0xF << 21)},
      {"month 13", (valid & ~(0xF << 21)) | (13 << 21)},
      {"day 0", valid & ~(0x1F << 16)},
      {"29 February 2026", valid + (1 << 16)},
      {"hour 24", valid | (24 << 11)},
      {"minute 60", valid | (60 << 5)},
      {"seconds field 30", valid | 30},
  };
  EXPECT_TRUE(UnpackDosDateTime(valid));
  for (const Invalid& c : invalid) EXPECT_FALSE(UnpackDosDateTime(c.packed)) << c.what;
  // 2024 is a leap year.
  EXPECT_TRUE(UnpackDosDateTime((44 << 25) | (2 << 21) | (29 << 16)));
}

TEST(HostFileServices, ListsEveryEntryCaseInsensitively) {
  TempFolder temp;
  for (const char* name : {"b.txt", "A.txt", "c.TXT", ".hidden", "B.txt"})
    WriteBytes(temp / name, "x");
  HostFileServices files;
  ASSERT_TRUE(files.MakeFolder(temp / "a-folder"));
  EXPECT_TRUE(files.MakeFolder(temp / "a-folder")) << "an existing folder is fine";
  EXPECT_FALSE(files.MakeFolder(temp / "b.txt")) << "a file of that name is not a folder";
  std::optional<std::vector<std::string>> names = files.ListFolder(temp.Path());
  ASSERT_TRUE(names);
  EXPECT_EQ(*names, (std::vector<std::string>{".", "..", ".hidden", "a-folder", "A.txt", "B.txt",
                                              "b.txt", "c.TXT"}));
  EXPECT_FALSE(files.ListFolder(temp / "missing"));
}

TEST(HostFileServices, CreatesOnlyNewNamesAndRenamesOverLinks) {
  TempFolder temp;
  HostFileServices files;
  WriteBytes(temp / "outside", "keep");
  ASSERT_EQ(symlink((temp / "outside").c_str(), (temp / "link").c_str()), 0);

  EXPECT_EQ(files.CreateNew(temp / "link").error, FileError::Exists);
  EXPECT_EQ(files.CreateNew(temp / "outside").error, FileError::Exists);
  EXPECT_EQ(files.CreateNew(temp / "missing/x").error, FileError::NotFound);
  EXPECT_EQ(files.CreateNew(temp / std::string(300, 'n')).error, FileError::NameInvalid);

  CreatedFile created = files.CreateNew(temp / "new");
  ASSERT_TRUE(created.file);
  ASSERT_TRUE(created.file->Write("new", 3));
  ASSERT_TRUE(created.file->Close());
  EXPECT_EQ(files.Rename(temp / "new", temp / "link"), FileError::None);
  EXPECT_EQ(ReadBytes(temp / "link"), "new");
  EXPECT_EQ(ReadBytes(temp / "outside"), "keep");

  std::unique_ptr<InputFile> in = files.OpenRead(temp / "link");
  ASSERT_TRUE(in);
  char buffer[8];
  EXPECT_EQ(in->Read(buffer, sizeof buffer), std::optional<std::size_t>(3));
  EXPECT_EQ(in->Read(buffer, sizeof buffer), std::optional<std::size_t>(0));
  EXPECT_FALSE(files.OpenRead(temp / "missing"));
  EXPECT_TRUE(files.Remove(temp / "link"));
  EXPECT_FALSE(Exists(temp / "link"));
}

// A pipe or a device named like a text file must neither block a run nor
// feed it without end; a folder cannot be read either.
TEST(HostFileServices, OpensOnlyRegularFilesForReading) {
  TempFolder temp;
  HostFileServices files;
  ASSERT_EQ(mkfifo((temp / "pipe.txt").c_str(), 0600), 0);
  ASSERT_EQ(symlink("/dev/zero", (temp / "zero.txt").c_str()), 0);
  ASSERT_TRUE(files.MakeFolder(temp / "folder.txt"));
  WriteBytes(temp / "plain.txt", "x");
  ASSERT_EQ(symlink((temp / "plain.txt").c_str(), (temp / "link.txt").c_str()), 0);

  EXPECT_FALSE(files.OpenRead(temp / "pipe.txt"));
  EXPECT_FALSE(files.OpenRead(temp / "zero.txt"));
  EXPECT_FALSE(files.OpenRead(temp / "folder.txt"));
  std::unique_ptr<InputFile> in = files.OpenRead(temp / "link.txt");
  ASSERT_TRUE(in) << "a link to a regular file is read as the file";
  char buffer[4];
  EXPECT_EQ(in->Read(buffer, sizeof buffer), std::optional<std::size_t>(1));

  EXPECT_TRUE(files.Exists(temp / "pipe.txt"));
  ASSERT_EQ(symlink((temp / "missing").c_str(), (temp / "dangling").c_str()), 0);
  EXPECT_TRUE(files.Exists(temp / "dangling"));
  EXPECT_FALSE(files.Exists(temp / "missing"));
}

TEST(HostFileServices, ReadsAndSetsTimesInDosResolution) {
  TempFolder temp;
  HostFileServices files;
  WriteBytes(temp / "a", "");
  std::optional<std::int32_t> now = files.LastWriteTime(temp / "a");
  ASSERT_TRUE(now);
  WriteBytes(temp / "b", "");
  ASSERT_TRUE(files.SetLastWriteTime(temp / "b", *now - (1 << 25)));  // a year earlier
  EXPECT_EQ(files.LastWriteTime(temp / "b"), *now - (1 << 25));
  EXPECT_FALSE(files.SetLastWriteTime(temp / "b", -1));
  EXPECT_EQ(files.LastWriteTime(temp / "b"), *now - (1 << 25)) << "-1 sets nothing";

  SetModifiedTime(temp / "a", 0);  // 1970 cannot be packed
  EXPECT_FALSE(files.LastWriteTime(temp / "a"));
  EXPECT_FALSE(files.LastWriteTime(temp / "missing"));
}

}  // namespace
