// The platform layer's helpers: file names, CP932 conversion and the MS-DOS
// time packing, each as the host decides it. The file services have tests
// of their own, one file a host.

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "platform/dos_date_time.h"
#include "platform/file_names.h"
#include "platform/text_encoding.h"

namespace {

// Each case splits one path into its extension, name and folder, and gives the name it takes with
// ".CIP"; the tables differ by host because the characters that end a folder differ.
TEST(FileNames, TakePathsApart) {
  struct Case {
    const char* path;
    const char* extension;
    const char* name;
    const char* folder;
    const char* cipherName;  // the extension replaced by ".CIP"
  };
#ifdef _WIN32
  // A backslash, "/" and ":" all end a folder.
  const Case cases[] = {
      {"C:\\w\\Txt\\memo.txt", ".txt", "memo.txt", "C:\\w\\Txt\\", "C:\\w\\Txt\\memo.CIP"},
      {"C:\\w\\Txt\\Main.java", ".java", "Main.java", "C:\\w\\Txt\\", "C:\\w\\Txt\\Main.CIP"},
      {"C:\\w\\Txt\\memo", "", "memo", "C:\\w\\Txt\\", "C:\\w\\Txt\\memo.CIP"},
      {"C:\\w\\a.b\\memo", "", "memo", "C:\\w\\a.b\\", "C:\\w\\a.b\\memo.CIP"},
      {"C:\\w\\..", ".", "..", "C:\\w\\", "C:\\w\\..CIP"},
      {"C:\\w/a.b/memo.txt", ".txt", "memo.txt", "C:\\w/a.b/", "C:\\w/a.b/memo.CIP"},
      {"C:memo.txt", ".txt", "memo.txt", "C:", "C:memo.CIP"},
      {"C:\\w\\a.b:c", "", "c", "C:\\w\\a.b:", "C:\\w\\a.b:c.CIP"},
      // The trail byte of "ソ" (83 5C in CP932) is no byte of its UTF-8.
      {"C:\\w\\ソ.txt", ".txt", "ソ.txt", "C:\\w\\", "C:\\w\\ソ.CIP"},
  };
#else
  // Only "/" ends a folder here, and the extension starts at the last dot of the name part:
  // "memo.txt.bak" keeps "memo.txt", and "a.b\\c" has ".b\\c" as its extension, so its cipher name
  // becomes "/w/a.CIP". The names "." and ".." take their last dot as the extension, giving ".CIP"
  // and "..CIP". A path with no "/" has an empty folder.
  const Case cases[] = {
      {"/w/Txt/memo.txt", ".txt", "memo.txt", "/w/Txt/", "/w/Txt/memo.CIP"},
      {"/w/Txt/Main.java", ".java", "Main.java", "/w/Txt/", "/w/Txt/Main.CIP"},
      {"/w/Txt/memo", "", "memo", "/w/Txt/", "/w/Txt/memo.CIP"},
      {"/w/Txt/memo.txt.bak", ".bak", "memo.txt.bak", "/w/Txt/", "/w/Txt/memo.txt.CIP"},
      {"/w/a.b/memo", "", "memo", "/w/a.b/", "/w/a.b/memo.CIP"},
      {"/w/.", ".", ".", "/w/", "/w/.CIP"},
      {"/w/..", ".", "..", "/w/", "/w/..CIP"},
      // On this host a backslash and ":" are ordinary name characters.
      {"/w/a.b\\c", ".b\\c", "a.b\\c", "/w/", "/w/a.CIP"},
      {"/w/c:memo.txt", ".txt", "c:memo.txt", "/w/", "/w/c:memo.CIP"},
      {"memo.txt", ".txt", "memo.txt", "", "memo.CIP"},
  };
#endif
  // SCOPED_TRACE adds the path to every failing expectation of the case.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(FileExtension(c.path), c.extension);
    EXPECT_EQ(FileNamePart(c.path), c.name);
    EXPECT_EQ(FolderPart(c.path), c.folder);
    EXPECT_EQ(ReplaceExtension(c.path, ".CIP"), c.cipherName);
  }
  // Replacing with an empty extension takes ".CIP" off, the way back from a cipher name.
  EXPECT_EQ(ReplaceExtension("memo.CIP", ""), "memo");
#ifdef _WIN32
  EXPECT_EQ(JoinPath("C:\\", "Txt"), "C:\\Txt");
  EXPECT_EQ(JoinPath("C:\\w", "Txt"), "C:\\w\\Txt");
  EXPECT_EQ(JoinPath("C:\\w/", "Txt"), "C:\\w/Txt");
  EXPECT_TRUE(HoldsPathSeparator("a\\b"));
  EXPECT_TRUE(HoldsPathSeparator("a:b"));
  EXPECT_FALSE(HoldsPathSeparator("ソ"));
#else
  // JoinPath adds "/" only where the folder does not already end in one, so neither "/" nor "/w/"
  // gets a doubled separator.
  EXPECT_EQ(JoinPath("/", "Txt"), "/Txt");
  EXPECT_EQ(JoinPath("/w", "Txt"), "/w/Txt");
  EXPECT_EQ(JoinPath("/w/", "Txt"), "/w/Txt");
  // Neither a backslash nor ":" counts as a separator on this host.
  EXPECT_FALSE(HoldsPathSeparator("a\\b:c"));
#endif
  // "/" is a separator on both hosts.
  EXPECT_TRUE(HoldsPathSeparator("a/b"));
  // Only ASCII letters are upper-cased; "ä" and "ß" pass through unchanged.
  EXPECT_EQ(AsciiUpper("memo.Txt-äß"), "MEMO.TXT-äß");
}

// NameBefore ignores case, yet in this list "B.txt" still comes before "b.txt", so names that
// differ only in case keep a fixed order; "." and ".." come first.
TEST(FileNames, ListingOrderIgnoresCaseAndKeysFollowTheHost) {
  std::vector<std::string> names = {"b.txt", "A.txt", "c.TXT", ".hidden", "B.txt", "..", "."};
  std::sort(names.begin(), names.end(), NameBefore);
  EXPECT_EQ(names,
            (std::vector<std::string>{".", "..", ".hidden", "A.txt", "B.txt", "b.txt", "c.TXT"}));
  // ASCII case is folded on every host, so two cipher names that differ only in case get one key.
  EXPECT_EQ(NameKey("memo.Cip"), NameKey("MEMO.cIP"));
  EXPECT_NE(NameKey("memo.CIP"), NameKey("memo2.CIP"));
#ifdef _WIN32
  // Windows folders compare every letter without case.
  EXPECT_EQ(NameKey("Äpfel.CIP"), NameKey("äpfel.cip"));
  EXPECT_EQ(NameKey("ＡＢ.CIP"), NameKey("ａｂ.CIP"));
#else
  // On this host letters outside ASCII are not folded, so "Ä" and "ä" give different keys.
  EXPECT_NE(NameKey("Äpfel.CIP"), NameKey("äpfel.CIP"));
#endif
}

TEST(FileNames, HostKeepsOnlyPlainNames) {
  struct Case {
    const char* name;
    bool kept;
  };
  // Names that are empty, "." or "..", or that hold "/", are refused on both hosts. On Windows so
  // are the reserved characters, a tab, a trailing dot or space, and device names with or without
  // an extension, in any case; names that only start like a device, such as "COM10.txt",
  // "CONSOLE.txt" or "xCON.txt", are kept. On other hosts a backslash, ":", "*", a trailing dot
  // and "CON" are ordinary.
  const Case cases[] = {
      {"memo.txt", true},
      {"ソ.txt", true},
      {".hidden", true},
      {"a b.txt", true},
      {"", false},
      {".", false},
      {"..", false},
      {"a/b", false},
#ifdef _WIN32
      {"a\\b", false},
      {"a:b", false},
      {"a<b", false},
      {"a>b", false},
      {"a\"b", false},
      {"a|b", false},
      {"a?b", false},
      {"a*b", false},
      {"a\tb", false},
      {"memo.", false},
      {"memo ", false},
      {"CON", false},
      {"con.txt", false},
      {"Nul.tar.gz", false},
      {"AUX .c", false},
      {"prn", false},
      {"COM1.txt", false},
      {"lpt9", false},
      {"COM\u00B9.txt", false},
      {"CONIN$", false},
      {"COM0.txt", true},
      {"COM10.txt", true},
      {"CONSOLE.txt", true},
      {"LPT.txt", true},
      {"xCON.txt", true},
#else
      {"a\\b", true},     {"a:b", true},    {"a*b", true},     {"memo.", true},   {"CON", true},
#endif
  };
  for (const Case& c : cases) EXPECT_EQ(HostKeepsName(c.name), c.kept) << c.name;
}

// Both directions return nullopt when the text cannot be converted in full, so a character is
// never replaced by another.
TEST(TextEncoding, ConvertsBetweenUtf8AndCp932) {
  // "あ" is 82 A0 in CP932; the half-width katakana "ｱ" is one byte, B1.
  EXPECT_EQ(HostToCp932("aあｱ"), std::optional<std::string>("a\x82\xA0\xB1"));
  EXPECT_EQ(Cp932ToHost("a\x82\xA0\xB1"), std::optional<std::string>("aあｱ"));
  // CP932's own characters, which plain Shift-JIS lacks: "①" is 87 40.
  EXPECT_EQ(HostToCp932("①"), std::optional<std::string>("\x87\x40"));
  // "ソ" ends in 5C, the byte of a backslash.
  EXPECT_EQ(HostToCp932("ソ"), std::optional<std::string>("\x83\x5C"));
  EXPECT_EQ(Cp932ToHost("\x83\x5C"), std::optional<std::string>("ソ"));
  // Characters outside CP932 make the whole conversion fail.
  EXPECT_EQ(HostToCp932("😀"), std::nullopt);
  EXPECT_EQ(HostToCp932("é"), std::nullopt) << "no best fit stands in";
  EXPECT_EQ(HostToCp932("\xFF"), std::nullopt);  // not UTF-8
  EXPECT_EQ(Cp932ToHost("\x82"), std::nullopt);  // half a character
  EXPECT_EQ(HostToCp932(""), std::optional<std::string>(""));
}

// The packing follows the MS-DOS layout: years since 1980 from bit 25, the month from bit 21, the
// day from bit 16, the hour from bit 11, the minute from bit 5, and the seconds halved in the low
// five bits. Here 2026 packs as 46, December as 12 and 13 seconds as 6.
TEST(DosDateTime, PacksAndUnpacks) {
  std::tm local{};
  local.tm_year = 2026 - 1900;
  // tm_mon counts from 0, so 11 is December, which packs as 12.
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
  // Unpacking doubles the seconds field, so 13 seconds come back as 12: an odd second is lost.
  EXPECT_EQ(back->tm_sec, 12);

  // Years from 2044 on are negative as signed values.
  local.tm_year = 2050 - 1900;
  packed = PackDosDateTime(local);
  ASSERT_TRUE(packed);
  // 2050 packs as 70, whose top bit lands in bit 31, the sign bit; such a value must still unpack.
  EXPECT_LT(*packed, 0);
  EXPECT_TRUE(UnpackDosDateTime(*packed));

  // 1979 is before the 1980 start, and 2108 would need 128, more than the year's seven bits hold,
  // so both are refused.
  local.tm_year = 1979 - 1900;
  EXPECT_FALSE(PackDosDateTime(local));
  local.tm_year = 2108 - 1900;
  EXPECT_FALSE(PackDosDateTime(local));

  // valid is 28 February 2026 at midnight; each invalid case breaks one field of it, and adding
  // one day gives 29 February, which 2026 lacks.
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

}  // namespace
