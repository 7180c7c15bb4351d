#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "run/block_copy.h"
#include "run/cipher_copy.h"
#include "support/faulty_file_services.h"
#include "support/temp_folder.h"

using namespace std::string_literals;

namespace {

// How a test writes a cipher file: the header's password, extension and
// date, and a way of copying when it forces one.
CipherWrite Writing(std::string_view password, std::string_view extension, std::int32_t date,
                    std::optional<CopyThreads> threads = std::nullopt) {
  CipherWrite how;
  how.password = password;
  how.extension = extension;
  how.date = date;
  how.threads = threads;
  return how;
}

BodyRestore Restoring(std::optional<CopyThreads> threads) {
  BodyRestore how;
  how.threads = threads;
  return how;
}

// File services whose reads deliver at most `chunk` bytes at a time, so that
// every position in a small file falls at the end of some read. They note
// where in its file each read started.
class ChunkedFileServices : public FaultyFileServices {
 public:
  explicit ChunkedFileServices(std::size_t chunk) : chunk_(chunk) {}

  std::unique_ptr<InputFile> OpenRead(const Folder& folder, const std::string& name,
                                      Links links) override {
    std::unique_ptr<InputFile> real = FaultyFileServices::OpenRead(folder, name, links);
    if (real == nullptr) return nullptr;
    return std::make_unique<ChunkedInput>(std::move(real), chunk_, readStarts);
  }

  std::vector<std::uint64_t> readStarts;

 private:
  class ChunkedInput : public InputFile {
   public:
    ChunkedInput(std::unique_ptr<InputFile> real, std::size_t chunk,
                 std::vector<std::uint64_t>& starts)
        : real_(std::move(real)), chunk_(chunk), starts_(starts) {}
    std::optional<std::size_t> Read(char* buffer, std::size_t capacity) override {
      starts_.push_back(position_);
      const std::optional<std::size_t> got = real_->Read(buffer, std::min(capacity, chunk_));
      position_ += got.value_or(0);
      return got;
    }
    std::optional<FileStamp> Stamp() override { return real_->Stamp(); }
    std::optional<std::int32_t> LastWriteTime() override { return real_->LastWriteTime(); }

   private:
    std::unique_ptr<InputFile> real_;
    std::size_t chunk_;
    std::vector<std::uint64_t>& starts_;
    std::uint64_t position_ = 0;
  };

  std::size_t chunk_;
};

std::string Scrambled(std::string_view text) {
  std::string out;
  for (char c : text) out += static_cast<char>(Scramble(static_cast<unsigned char>(c)));
  return out;
}

// A body as the writer scrambles it: CR and LF as they are.
std::string ScrambledBody(std::string_view text) {
  std::string out;
  for (char c : text)
    out +=
        (c == '\r' || c == '\n') ? c : static_cast<char>(Scramble(static_cast<unsigned char>(c)));
  return out;
}

// Both ways of copying a file's blocks, which may differ in nothing that is
// written or returned.
constexpr CopyThreads BothCopies[] = {CopyThreads::Pipelined, CopyThreads::InTurns};

std::string CopyName(CopyThreads threads) {
  return threads == CopyThreads::Pipelined ? "pipelined copy" : "copy in turns";
}

// `size` bytes of every value the body carries, in no order.
std::string CarryableBytes(std::size_t size) {
  std::string text(size, '\0');
  std::uint32_t state = 12345;
  for (char& c : text) {
    state = state * 1103515245u + 12345u;
    unsigned char b = static_cast<unsigned char>(state >> 24);
    if (b == 0xFF || b == 0x02 || b == 0x0F || b == TextEndMark) b = 'a';
    c = static_cast<char>(b);
  }
  return text;
}

class CipherFileTest : public ::testing::Test {
 protected:
  TempFolder folder;
  HostFileServices files;
  const std::string source = folder / "source.txt";
  const std::string cipher = folder / "source.CIP";
  const std::string restored = folder / "restored.txt";
};

TEST_F(CipherFileTest, WritesTheMemoExampleByteForByte) {
  WriteBytes(source, "ab\r\nc");
  ASSERT_EQ(WriteCipherFile(files, source, cipher, Writing("abcdefg", ".txt", 1234)).outcome,
            FileOutcome::Written);
  // Every scrambled byte is its value plus 11: "a" is "l", the space "+",
  // the dot "9", "t" 0x7F and "x" 0x83.
  EXPECT_EQ(ReadBytes(cipher), "lmnopqr+9\x7f\x83\x7f\r\n1234\r\nlm\r\nn");

  std::optional<HeaderLines> lines = ReadHeaderLines(files, cipher);
  ASSERT_TRUE(lines);
  EXPECT_EQ(StoredPassword(lines->line1), "abcdefg");
  EXPECT_EQ(StoredExtension(lines->line1), ".txt");
  EXPECT_EQ(StoredDate(lines->line2), 1234);
  ASSERT_EQ(ExtractBody(files, cipher, restored).outcome, FileOutcome::Written);
  EXPECT_EQ(ReadBytes(restored), "ab\r\nc");
  EXPECT_EQ(ListNames(folder.Path()), "restored.txt source.CIP source.txt");
}

TEST_F(CipherFileTest, RoundTripRestoresTheSource) {
  std::string everyCarryable;
  for (int b = 0; b < 256; ++b)
    if (b != 0xFF && b != 0x02 && b != 0x0F && b != TextEndMark)
      everyCarryable += static_cast<char>(b);
  const struct {
    const char* name;
    std::string source;
    std::string body;
  } cases[] = {
      {"every carryable byte", everyCarryable, everyCarryable},
      {"LF-only breaks", "one\ntwo\n\nthree\n", "one\ntwo\n\nthree\n"},
      {"CR-only breaks", "one\rtwo\r\rthree\r", "one\rtwo\r\rthree\r"},
      {"CR LF breaks", "one\r\ntwo\r\n\r\n", "one\r\ntwo\r\n\r\n"},
      {"breaks right after the header", "\n\r\nx", "\n\r\nx"},
      {"empty source", "", ""},
      // 表 ends in 0x5C and ｱ is a single-byte kana.
      {"Shift-JIS text", "\x93\xfa\x96\x7b\x8c\xea\x95\x5c\xb1\r\n",
       "\x93\xfa\x96\x7b\x8c\xea\x95\x5c\xb1\r\n"},
      {"UTF-8 text", "\xe6\x97\xa5\xe6\x9c\xac\xe8\xaa\x9e \xef\xbd\xb1\n",
       "\xe6\x97\xa5\xe6\x9c\xac\xe8\xaa\x9e \xef\xbd\xb1\n"},
      {"end mark as the last byte", "abc\r\n\x1a", "abc\r\n"},
      {"end mark alone", "\x1a", ""},
  };
  for (const auto& c : cases) {
    WriteBytes(source, c.source);
    for (CopyThreads threads : BothCopies) {
      SCOPED_TRACE(std::string(c.name) + ", " + CopyName(threads));
      // New files each time: replacing one would wait for the disk.
      std::filesystem::remove(FsPath(cipher));
      std::filesystem::remove(FsPath(restored));
      ASSERT_EQ(
          WriteCipherFile(files, source, cipher, Writing("pass123", ".txt", 0, threads)).outcome,
          FileOutcome::Written);
      EXPECT_EQ(ReadBytes(cipher), Scrambled("pass123 .txt") + "\r\n0\r\n" + ScrambledBody(c.body));
      ASSERT_EQ(ExtractBody(files, cipher, restored, Restoring(threads)).outcome,
                FileOutcome::Written);
      EXPECT_EQ(ReadBytes(restored), c.body);
    }
  }
}

// The writer refuses what CanCarry refuses, and then leaves nothing behind.
TEST_F(CipherFileTest, WriterRefusesWhatCanCarryRefuses) {
  const struct {
    const char* name;
    std::string source;
    bool carried;
  } cases[] = {
      {"0xFF",
       "ab\xff"
       "cd",
       false},
      {"0x02", "\x02", false},
      {"0x0F", "text\x0f", false},
      {"end mark in the middle",
       "ab\x1a"
       "cd",
       false},
      {"two end marks at the end", "ab\x1a\x1a", false},
      {"end mark at the end", "ab\x1a", true},
      {"plain text", "Plain text, 1 + 1 = 2.\r\n", true},
      {"empty", "", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(CanCarry(c.source), c.carried);
    std::filesystem::remove(FsPath(cipher));
    WriteBytes(source, c.source);
    EXPECT_EQ(WriteCipherFile(files, source, cipher, Writing("pass123", ".txt", 0)).outcome,
              c.carried ? FileOutcome::Written : FileOutcome::CannotCarry);
    EXPECT_EQ(ListNames(folder.Path()), c.carried ? "source.CIP source.txt" : "source.txt");
  }
}

TEST_F(CipherFileTest, HeaderLinesHoldTheExtensionAndTheDate) {
  const struct {
    const char* extension;
    std::int32_t date;
    std::size_t line1Length;
    const char* line2;
  } cases[] = {
      {".c", -1, 10, "-1"},
      {"", 0, 8, "0"},
      {".Html", 1234567890, 13, "1234567890"},
      {".txt", -2013265920, 12, "-2013265920"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line2);
    WriteBytes(source, "body");
    ASSERT_EQ(
        WriteCipherFile(files, source, cipher, Writing("pass123", c.extension, c.date)).outcome,
        FileOutcome::Written);
    EXPECT_EQ(ReadBytes(cipher),
              Scrambled("pass123 "s + c.extension) + "\r\n" + c.line2 + "\r\n" + Scrambled("body"));
    std::optional<HeaderLines> lines = ReadHeaderLines(files, cipher);
    ASSERT_TRUE(lines);
    EXPECT_EQ(lines->line1.size(), c.line1Length);
    EXPECT_EQ(lines->line2, c.line2);
    EXPECT_EQ(StoredExtension(lines->line1), c.extension);
    EXPECT_EQ(StoredDate(lines->line2), c.date);
  }
}

TEST(StoredFields, PasswordAndExtensionFollowTheLineLength) {
  EXPECT_EQ(StoredPassword(Scrambled("abcdef")), std::nullopt);
  EXPECT_EQ(StoredPassword(Scrambled("abcdefg")), "abcdefg");
  EXPECT_EQ(StoredPassword(Scrambled("abcdefg .txt")), "abcdefg");
  EXPECT_EQ(StoredExtension(Scrambled("abcdefg ")), "");
  EXPECT_EQ(StoredExtension(Scrambled("abc")), "");
  // Byte 8 is skipped whatever it holds.
  EXPECT_EQ(StoredExtension(Scrambled("abcdefg") + "\r" + Scrambled(".c")), ".c");
}

TEST(StoredFields, DateFollowsTheIntegerRule) {
  const struct {
    const char* line;
    std::optional<std::int32_t> value;
  } cases[] = {
      {"123", 123},
      {"  -5", -5},
      {"+7", 7},
      {"$1F", 31},
      {"  $7fffffff", 2147483647},
      {"0000000000042", 42},
      {"$", std::nullopt},
      {"", std::nullopt},
      {" ", std::nullopt},
      {"-", std::nullopt},
      {"abc", std::nullopt},
      {"12a", std::nullopt},
      {"1 2", std::nullopt},
      {"12 ", std::nullopt},
      {"\t12", std::nullopt},
      {"-$1F", std::nullopt},
      {"$80000000", std::nullopt},
      {"2147483647", 2147483647},
      {"2147483648", std::nullopt},
      {"-2147483647", -2147483647},
      {"-2147483648", std::nullopt},
      {"99999999999999999999", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    EXPECT_EQ(StoredDate(c.line), c.value);
  }
}

// The header reader and the body extraction at every read boundary: each
// file is read with reads of 1, 2, 3 and 5 bytes as well as whole.
TEST_F(CipherFileTest, ReadsTheHeaderByTheReadingConventions) {
  const struct {
    const char* name;
    std::string file;
    std::string line1;
    std::string line2;
  } cases[] = {
      {"CR LF breaks", "line1\r\nline2\r\nbody", "line1", "line2"},
      {"CR-only breaks", "line1\rline2\rbody", "line1", "line2"},
      {"lone LF inside a line", "a\nb\r\n\n12\r\n", "a\nb", "\n12"},
      {"empty second line", "x\r\r\nbody", "x", ""},
      {"missing second line", "abc\r\n", "abc", ""},
      {"no CR at all", "abc", "abc", ""},
      {"empty file", "", "", ""},
      {"end mark in line 1", "ab\x1a\r\ncd", "ab", ""},
      {"end mark in line 2",
       "ab\r\n1\x1a"
       "2\r\n",
       "ab", "1"},
  };
  for (std::size_t chunk : {1, 2, 3, 5, 1 << 20}) {
    ChunkedFileServices chunked(chunk);
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(c.name) + ", reads of " + std::to_string(chunk));
      WriteBytes(cipher, c.file);
      std::optional<HeaderLines> lines = ReadHeaderLines(chunked, cipher);
      ASSERT_TRUE(lines);
      EXPECT_EQ(lines->line1, c.line1);
      EXPECT_EQ(lines->line2, c.line2);
    }
  }
}

// A line past the bound is cut there and told, so that the password can
// still be checked while a file without a CR is never held whole.
TEST_F(CipherFileTest, HeaderReaderCutsLinesPastTheBound) {
  const std::string longest(MaxHeaderLineLength, 'x');
  const struct {
    const char* name;
    std::string file;
    bool overlong;
    std::string line1;
    std::string line2;
  } cases[] = {
      {"lines at the bound", longest + "\r\n" + longest + "\r\n", false, longest, longest},
      {"line 1 past the bound", "Secret7" + longest + "\r\n1\r\n", true,
       ("Secret7" + longest).substr(0, MaxHeaderLineLength), ""},
      {"line 2 past the bound", "x\r\n" + longest + "1", true, "x", longest},
      {"megabytes without a CR", std::string(4 << 20, 'y'), true,
       std::string(MaxHeaderLineLength, 'y'), ""},
  };
  for (std::size_t chunk : {3, 1 << 20}) {
    ChunkedFileServices chunked(chunk);
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(c.name) + ", reads of " + std::to_string(chunk));
      WriteBytes(cipher, c.file);
      const std::optional<HeaderLines> lines = ReadHeaderLines(chunked, cipher);
      ASSERT_TRUE(lines);
      EXPECT_EQ(lines->overlong, c.overlong);
      EXPECT_EQ(lines->line1, c.line1);
      EXPECT_EQ(lines->line2, c.line2);
    }
  }
  EXPECT_EQ(ReadHeaderLines(files, folder / "missing.CIP"), std::nullopt);
}

// Cipher files made by hand show the break count rule where the writer
// would never go.
TEST_F(CipherFileTest, ExtractionCountsLineBreaks) {
  const std::string header = Scrambled("pass123 .txt") + "\r\n0\r\n";
  const struct {
    const char* name;
    std::string file;
    std::string body;
  } cases[] = {
      {"header only", header, ""},
      {"body carried up to the end mark", header + Scrambled("ab") + "\x1a" + Scrambled("cd"),
       "ab"},
      {"end mark in the header", Scrambled("pass123") + "\x1a\r\n0\r\n" + Scrambled("ab"), ""},
      {"no line break", Scrambled("abc"), ""},
      {"lone LF breaks", "\n\n\n" + Scrambled("X") + "\n" + Scrambled("Y") + "\n", "XY\n"},
      {"empty lines", "\r\n\r\n" + Scrambled("a") + "\r\n", "a\r\n"},
      {"empty file", "", ""},
  };
  for (std::size_t chunk : {1, 2, 3, 5, 1 << 20}) {
    ChunkedFileServices chunked(chunk);
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(c.name) + ", reads of " + std::to_string(chunk));
      WriteBytes(cipher, c.file);
      ASSERT_EQ(ExtractBody(chunked, cipher, restored).outcome, FileOutcome::Written);
      EXPECT_EQ(ReadBytes(restored), c.body);
    }
  }
}

// A few megabytes with CR LF pairs across every 64 KiB boundary of both the
// source and the cipher file, so that whatever large block size the files
// move in, breaks fall across the ends of blocks.
TEST_F(CipherFileTest, LargeSourceStreamsAcrossBlocks) {
  const std::string extension = ".txt";
  const std::size_t headerSize = 7 + 1 + extension.size() + 2 + 1 + 2;
  const std::size_t size = (3 << 20) + 12345;
  std::string text = CarryableBytes(size);
  for (std::size_t boundary = 64 << 10; boundary < size; boundary += 64 << 10) {
    text.replace(boundary - 1, 2, "\r\n");
    text.replace(boundary - headerSize - 1, 2, "\r\n");
  }
  const std::string expected =
      Scrambled("pass123 " + extension) + "\r\n0\r\n" + ScrambledBody(text);
  ASSERT_EQ(expected.size(), headerSize + size);

  for (CopyThreads threads : BothCopies) {
    SCOPED_TRACE(CopyName(threads));
    WriteBytes(source, text);
    ASSERT_EQ(
        WriteCipherFile(files, source, cipher, Writing("pass123", extension, 0, threads)).outcome,
        FileOutcome::Written);
    EXPECT_TRUE(ReadBytes(cipher) == expected);
    ASSERT_EQ(ExtractBody(files, cipher, restored, Restoring(threads)).outcome,
              FileOutcome::Written);
    EXPECT_TRUE(ReadBytes(restored) == text);
  }
}

// The source is read from its block boundaries and its bytes are moved on by
// the header's length into the cipher file's blocks, across the end of the
// first block, whichever way the blocks are copied. On disk, the header
// lengths where that can go wrong: none or one byte of extension, the
// longest first line the reader takes back with the shortest and the
// longest date, and headers of about a block and more, which no source
// name makes but the writer takes all the same ("pass123 " and "\r\n0\r\n"
// are 13 bytes). Every other length is walked through the format in memory
// below.
TEST_F(CipherFileTest, HeaderLengthsAtTheBoundariesShiftTheBodyIntoPlace) {
  const std::string text = CarryableBytes(BlockSize + 777);
  WriteBytes(source, text);
  const std::string body = ScrambledBody(text);
  struct Header {
    std::string extension;
    std::int32_t date;
  };
  const std::size_t longest = MaxHeaderLineLength - StoredExtensionAt;
  std::vector<Header> headers = {{"", 0},
                                 {".", 0},
                                 {".e", 12},
                                 {"." + std::string(longest - 2, 'e'), 0},
                                 {"." + std::string(longest - 1, 'e'), 0},
                                 {"." + std::string(longest - 1, 'e'), -2147483647}};
  for (std::size_t length : {BlockSize - 1, BlockSize, BlockSize + 1, 2 * BlockSize + 3})
    headers.push_back({"." + std::string(length - 14, 'e'), 0});

  for (CopyThreads threads : BothCopies) {
    SCOPED_TRACE(CopyName(threads));
    for (const Header& header : headers) {
      const std::string expected = Scrambled("pass123 " + header.extension) + "\r\n" +
                                   std::to_string(header.date) + "\r\n" + body;
      SCOPED_TRACE("header of " + std::to_string(expected.size() - body.size()) + " bytes");
      ASSERT_EQ(WriteCipherFile(files, source, cipher,
                                Writing("pass123", header.extension, header.date, threads))
                    .outcome,
                FileOutcome::Written);
      ASSERT_TRUE(ReadBytes(cipher) == expected);
      // A new file each time: replacing one waits for the disk.
      std::filesystem::remove(FsPath(cipher));
    }
  }
}

// Every header a writer can meet, from the shortest (no extension, a date
// of one digit) to the longest the reader takes back (a full first line and
// a date of eleven characters), in memory: the body shifted by the header
// across the ends of small blocks is the scrambled source, byte for byte,
// and reading it back gives the source again.
TEST(CipherFormatTest, EveryHeaderLengthShiftsTheBodyIntoPlaceInMemory) {
  // Blocks of a page, each larger than the longest header; the source spans
  // two and more of them.
  constexpr std::size_t Block = 4096;
  const std::string text = CarryableBytes(2 * Block + 777);
  const std::string body = ScrambledBody(text);
  const std::size_t longest = MaxHeaderLineLength - StoredExtensionAt;
  struct Header {
    std::string extension;
    std::int32_t date;
  };
  std::vector<Header> headers;
  for (std::size_t length = 0; length <= longest; ++length)
    headers.push_back({length == 0 ? "" : "." + std::string(length - 1, 'e'), 0});
  for (std::int32_t date :
       {12, 123, 1234, 12345, 123456, 1234567, 12345678, 123456789, 1234567890, -2147483647})
    headers.push_back({"." + std::string(longest - 1, 'e'), date});

  std::vector<char> block(Block);
  for (const Header& header : headers) {
    const std::string head = CipherHeader("pass123", header.extension, header.date);
    SCOPED_TRACE("header of " + std::to_string(head.size()) + " bytes");
    BytesInput sourceBytes(text);
    SourceBody filling(sourceBytes, head, Block);
    std::string written;
    while (const std::optional<std::size_t> got = filling.Fill(block.data())) {
      if (*got == 0) break;
      written.append(block.data(), *got);
    }
    ASSERT_EQ(filling.Refusal(), SourceRefusal::None);
    ASSERT_TRUE(written == head + body);

    BytesInput cipherBytes(written);
    RestoredBody restoring(cipherBytes, written.size(), Block);
    std::string back;
    while (const std::optional<std::size_t> got = restoring.Fill(block.data())) {
      if (*got == 0) break;
      back.append(block.data(), *got);
    }
    ASSERT_TRUE(back == text);
  }
}

// Every write but an output's last ends on a block boundary of the file, so
// that the system caches the file in whole blocks: the cipher file's header
// goes out with the first block. Reads that come back short change nothing
// about it. The source is
// read from its block boundaries too, where the system copies fastest, as
// long as its reads come back whole.
TEST_F(CipherFileTest, WritesEndOnBlockBoundaries) {
  const std::size_t size = 3 * BlockSize + 12345;
  WriteBytes(source, CarryableBytes(size));
  const std::size_t header = Scrambled("pass123 .txt").size() + 2 + 1 + 2;
  for (std::size_t chunk : {std::size_t{100000}, BlockSize, BlockSize + 1}) {
    SCOPED_TRACE("reads of " + std::to_string(chunk));
    ChunkedFileServices chunked(chunk);
    ASSERT_EQ(WriteCipherFile(chunked, source, cipher, Writing("pass123", ".txt", 0)).outcome,
              FileOutcome::Written);
    EXPECT_EQ(chunked.writeEnds,
              (std::vector<std::uint64_t>{BlockSize, 2 * BlockSize, 3 * BlockSize, header + size}));
    if (chunk >= BlockSize) {
      EXPECT_EQ(chunked.readStarts,
                (std::vector<std::uint64_t>{0, BlockSize, 2 * BlockSize, 3 * BlockSize, size}));
    }
    chunked.writeEnds.clear();
    ASSERT_EQ(ExtractBody(chunked, cipher, restored).outcome, FileOutcome::Written);
    EXPECT_EQ(chunked.writeEnds,
              (std::vector<std::uint64_t>{BlockSize, 2 * BlockSize, 3 * BlockSize, size}));
    EXPECT_TRUE(ReadBytes(restored) == ReadBytes(source));
  }
}

// Overwrites bytes of a file in place, from `at` on.
void Overwrite(const std::string& path, std::size_t at, std::string_view bytes) {
  std::fstream file(path, std::ios::binary | std::ios::in | std::ios::out);
  file.seekp(static_cast<std::streamoff>(at));
  file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  ASSERT_TRUE(file.good()) << path;
}

// Each failure far into a file of many blocks leaves an earlier file of the
// output name as it was and no temporary file in the folder, whichever way
// the blocks are copied: with the pipelined copy the reading side is then
// blocks ahead of the writing side, or behind it.
class CipherFailureTest : public ::testing::TestWithParam<CopyThreads> {
 protected:
  static constexpr std::size_t Size = 16 * BlockSize + 12345;
  // Far enough into the file that every buffer of the copy is in use.
  static constexpr std::size_t Middle = 6 * BlockSize + 4321;
  // The source's header: "pass123 .txt" CR LF "0" CR LF.
  static constexpr std::size_t HeaderSize = 17;

  void SetUp() override {
    std::string big(Size, 'x');
    for (std::size_t i = 0; i < big.size(); i += 80) big[i] = '\n';
    WriteBytes(source, big);
    ASSERT_EQ(WriteCipherFile(files, source, cipher, Writing("pass123", ".txt", 0)).outcome,
              FileOutcome::Written);
    WriteBytes(earlier, "earlier");
  }
  void ExpectEarlierIntact() {
    EXPECT_EQ(ReadBytes(earlier), "earlier");
    EXPECT_EQ(ListNames(folder.Path()), "in.CIP in.txt out");
  }

  const CopyThreads threads = GetParam();
  TempFolder folder;
  HostFileServices files;
  const std::string source = folder / "in.txt";
  const std::string cipher = folder / "in.CIP";
  const std::string earlier = folder / "out";
};

INSTANTIATE_TEST_SUITE_P(Threads, CipherFailureTest,
                         ::testing::Values(CopyThreads::Pipelined, CopyThreads::InTurns),
                         [](const auto& param) {
                           return param.param == CopyThreads::Pipelined ? "Pipelined" : "InTurns";
                         });

using Injection = std::function<void(FaultyFileServices&, const std::string&)>;

TEST_P(CipherFailureTest, WriteFailuresKeepTheEarlierFile) {
  const struct {
    const char* name;
    Injection inject;
    FileOutcome result;
  } cases[] = {
      {"unopenable source",
       [](FaultyFileServices& f, const std::string& in) { f.unopenable.insert(in); },
       FileOutcome::Unreadable},
      {"read error mid-source",
       [](FaultyFileServices& f, const std::string& in) { f.readFailsAfter[in] = Middle; },
       FileOutcome::Unreadable},
      {"full disk mid-write",
       [](FaultyFileServices& f, const std::string&) { f.diskSpace = Middle; },
       FileOutcome::CannotWrite},
      {"0xFF in the last block",
       [](FaultyFileServices&, const std::string& in) { Overwrite(in, Size - 10, "\xff"); },
       FileOutcome::CannotCarry},
      // The end mark is the last byte of a block of the source.
      {"end mark followed by bytes in later blocks",
       [](FaultyFileServices&, const std::string& in) {
         Overwrite(in, 3 * BlockSize - HeaderSize - 1, "\x1a");
       },
       FileOutcome::CannotCarry},
      {"source changed while read",
       [](FaultyFileServices& f, const std::string& in) { f.changedWhileRead.insert(in); },
       FileOutcome::Changed},
      {"close fails", [](FaultyFileServices& f, const std::string&) { f.closeFails = true; },
       FileOutcome::CannotWrite},
      {"rename fails", [](FaultyFileServices& f, const std::string&) { f.renameFails = true; },
       FileOutcome::CannotWrite},
  };
  const std::string original = ReadBytes(source);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    WriteBytes(source, original);
    FaultyFileServices faulty;
    c.inject(faulty, source);
    EXPECT_EQ(
        WriteCipherFile(faulty, source, earlier, Writing("pass123", ".txt", 0, threads)).outcome,
        c.result);
    ExpectEarlierIntact();
  }
}

TEST_P(CipherFailureTest, ExtractFailuresKeepTheEarlierFile) {
  const struct {
    const char* name;
    Injection inject;
    FileOutcome result;
  } cases[] = {
      {"unopenable cipher",
       [](FaultyFileServices& f, const std::string& in) { f.unopenable.insert(in); },
       FileOutcome::Unreadable},
      {"read error mid-cipher",
       [](FaultyFileServices& f, const std::string& in) { f.readFailsAfter[in] = Middle; },
       FileOutcome::Unreadable},
      {"full disk mid-write",
       [](FaultyFileServices& f, const std::string&) { f.diskSpace = Middle; },
       FileOutcome::CannotWrite},
      {"cipher file changed while read",
       [](FaultyFileServices& f, const std::string& in) { f.changedWhileRead.insert(in); },
       FileOutcome::Changed},
      {"close fails", [](FaultyFileServices& f, const std::string&) { f.closeFails = true; },
       FileOutcome::CannotWrite},
      {"rename fails", [](FaultyFileServices& f, const std::string&) { f.renameFails = true; },
       FileOutcome::CannotWrite},
  };
  const std::string original = ReadBytes(cipher);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    WriteBytes(cipher, original);
    FaultyFileServices faulty;
    c.inject(faulty, cipher);
    EXPECT_EQ(ExtractBody(faulty, cipher, earlier, Restoring(threads)).outcome, c.result);
    ExpectEarlierIntact();
  }
}

#ifndef _WIN32
// Symbolic links are POSIX's; on Windows making one needs a privilege.
TEST_F(CipherFileTest, SymbolicLinkAtTheOutputNameIsReplaced) {
  const std::string target = folder / "target";
  WriteBytes(target, "target");
  WriteBytes(source, "ab");
  std::filesystem::create_symlink(target, cipher);
  ASSERT_EQ(WriteCipherFile(files, source, cipher, Writing("pass123", ".txt", 0)).outcome,
            FileOutcome::Written);
  std::filesystem::create_symlink(target, restored);
  ASSERT_EQ(ExtractBody(files, cipher, restored).outcome, FileOutcome::Written);

  EXPECT_FALSE(std::filesystem::is_symlink(cipher));
  EXPECT_FALSE(std::filesystem::is_symlink(restored));
  EXPECT_EQ(ReadBytes(restored), "ab");
  EXPECT_EQ(ReadBytes(target), "target");
}

#endif

}  // namespace
