// Feeds arbitrary bytes, as a cipher file, through everything the
// restoration run reads from one: the header lines, the stored password,
// extension and date, the extension's conversion to a host name, the
// restored name made from it, and the body extraction. The format reads the
// bytes in memory, whole and in chopped reads, with either way of copying;
// then the run's own path restores them once on disk, through the write
// path. A cipher file can come from anyone, so beyond not crashing, each
// call must keep the promises the run relies on; a broken promise aborts and
// libFuzzer keeps the input.

#include <stdlib.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "format/cipher_file.h"
#include "platform/dos_date_time.h"
#include "platform/file_names.h"
#include "platform/file_services.h"
#include "platform/linux_file_services.h"
#include "platform/text_encoding.h"
#include "run/block_copy.h"
#include "run/cipher_copy.h"
#include "run/replacing_output.h"
#include "run/run_names.h"

namespace {

constexpr char InputName[] = "input.CIP";
constexpr char OutputName[] = "restored.txt";

[[noreturn]] void Broken(const char* promise) {
  std::fprintf(stderr, "cipher_reader_fuzz: broken promise: %s\n", promise);
  std::abort();
}

void Require(bool holds, const char* promise) {
  if (!holds) Broken(promise);
}

// One folder for the whole process: making and removing a folder for every
// input would cost more than the readers themselves.
class WorkFolder {
 public:
  WorkFolder() {
    const char* base = std::getenv("TMPDIR");
    std::string pattern =
        std::string(base != nullptr && *base != '\0' ? base : "/tmp") + "/txtcip-fuzz-XXXXXX";
    if (::mkdtemp(pattern.data()) == nullptr) Broken("a temporary folder can be made");
    path_ = pattern;
  }
  ~WorkFolder() {
    // Only the two names this target writes can be here when it ends
    // normally; after a crash the folder stays for a look at it.
    ::unlink(JoinPath(path_, InputName).c_str());
    ::unlink(JoinPath(path_, OutputName).c_str());
    ::rmdir(path_.c_str());
  }
  WorkFolder(const WorkFolder&) = delete;
  WorkFolder& operator=(const WorkFolder&) = delete;

  const std::string& Path() const { return path_; }

 private:
  std::string path_;
};

WorkFolder& Work() {
  static WorkFolder folder;
  return folder;
}

// The names in the folder but "." and "..", sorted.
std::vector<std::string> Entries(FileServices& files, const std::string& folder) {
  std::optional<std::vector<std::string>> names = files.ListFolder(folder);
  Require(names.has_value(), "the work folder can be listed");
  std::vector<std::string> entries;
  for (std::string& name : *names)
    if (name != "." && name != "..") entries.push_back(std::move(name));
  return entries;
}

std::optional<std::string> ReadWhole(FileServices& files, const std::string& path) {
  const OpenedFolder folder = files.OpenFolder(FolderPart(path));
  if (folder.folder == nullptr) return std::nullopt;
  std::unique_ptr<InputFile> in = files.OpenRead(*folder.folder, FileNamePart(path), Links::Refuse);
  if (in == nullptr) return std::nullopt;
  std::string bytes;
  char buffer[4096];
  for (;;) {
    std::optional<std::size_t> got = in->Read(buffer, sizeof buffer);
    if (!got) return std::nullopt;
    if (*got == 0) return bytes;
    bytes.append(buffer, *got);
  }
}

// The input goes to disk under a file of its own, put in place whole.
void WriteInput(FileServices& files, const std::string& path, std::string_view bytes) {
  const OpenedFolder folder = files.OpenFolder(FolderPart(path));
  Require(folder.folder != nullptr, "the work folder can be opened");
  std::optional<ReplacingOutput> out =
      ReplacingOutput::Begin(files, *folder.folder, FileNamePart(path));
  Require(out.has_value(), "the input file can be created");
  Require(out->Write(bytes.data(), bytes.size()), "the input file can be written");
  Require(out->Commit(), "the input file can be put in place");
}

// The header lines as the text reading conventions give them: reading stops
// at the first byte 26, a line ends at a CR, and an LF right after that CR
// is part of the break.
HeaderLines ConventionalHeader(std::string_view bytes) {
  const std::size_t end = bytes.find(static_cast<char>(TextEndMark));
  if (end != std::string_view::npos) bytes = bytes.substr(0, end);
  HeaderLines lines;
  std::string* line[] = {&lines.line1, &lines.line2};
  std::size_t at = 0;
  for (std::string* text : line) {
    const std::size_t cr = bytes.find('\r', at);
    *text = std::string(bytes.substr(at, cr == std::string_view::npos ? bytes.npos : cr - at));
    if (cr == std::string_view::npos) {
      at = bytes.size();
      continue;
    }
    at = cr + 1;
    if (at < bytes.size() && bytes[at] == '\n') ++at;
  }
  return lines;
}

// The body by the extraction rule, byte by byte: of the bytes before the
// first end mark, a CR or LF is kept once four of them have gone before it,
// any other byte, unscrambled, once three have.
std::string ConventionalBody(std::string_view bytes) {
  std::string body;
  int breaks = 0;
  for (char c : bytes) {
    const auto b = static_cast<unsigned char>(c);
    if (b == TextEndMark) break;
    if (b == '\r' || b == '\n') {
      if (breaks >= 4) body += c;
      ++breaks;
    } else if (breaks >= 3) {
      body += static_cast<char>(Unscramble(b));
    }
  }
  return body;
}

std::string Unscrambled(std::string_view scrambled) {
  std::string plain(scrambled);
  for (char& c : plain) c = static_cast<char>(Unscramble(static_cast<unsigned char>(c)));
  return plain;
}

bool IsAscii(std::string_view text) {
  for (char c : text)
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  return true;
}

bool IsValidUtf8(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size()) {
    const auto lead = static_cast<unsigned char>(text[i]);
    std::size_t length = 0;
    std::uint32_t code = 0;
    if (lead < 0x80) {
      ++i;
      continue;
    } else if (lead >= 0xC2 && lead <= 0xDF) {
      length = 2;
      code = lead & 0x1Fu;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
      length = 3;
      code = lead & 0x0Fu;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
      length = 4;
      code = lead & 0x07u;
    } else {
      return false;
    }
    if (text.size() - i < length) return false;
    for (std::size_t k = 1; k < length; ++k) {
      const auto next = static_cast<unsigned char>(text[i + k]);
      if ((next & 0xC0u) != 0x80u) return false;
      code = code << 6 | (next & 0x3Fu);
    }
    const std::uint32_t least[] = {0, 0, 0x80, 0x800, 0x10000};
    if (code < least[length] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return false;
    i += length;
  }
  return true;
}

// Decimal text the date rule must take: leading spaces, an optional sign and
// digits to the end of the line, with a magnitude the rule allows. Its
// value, or nullopt when the text is not of that plain shape.
std::optional<std::int64_t> PlainDecimal(std::string_view text) {
  std::size_t i = text.find_first_not_of(' ');
  if (i == std::string_view::npos) return std::nullopt;
  bool negative = false;
  if (text[i] == '+' || text[i] == '-') negative = text[i++] == '-';
  if (i == text.size()) return std::nullopt;
  std::int64_t magnitude = 0;
  for (; i < text.size(); ++i) {
    if (text[i] < '0' || text[i] > '9') return std::nullopt;
    magnitude = magnitude * 10 + (text[i] - '0');
    if (magnitude > 2147483647) return std::nullopt;
  }
  return negative ? -magnitude : magnitude;
}

void CheckDate(const std::string& line2) {
  const std::optional<std::int32_t> date = StoredDate(line2);
  if (const std::optional<std::int64_t> plain = PlainDecimal(line2)) {
    Require(date.has_value(), "a plain decimal line 2 is a date");
    Require(*date == *plain, "a plain decimal line 2 gives its own value");
  }
  // Whatever the rule accepts is spelt with these bytes alone.
  if (line2.find_first_not_of(" +-$0123456789abcdefABCDEF") != std::string::npos)
    Require(!date.has_value(), "a line 2 with other bytes is not a date");
  if (line2.find_first_not_of(' ') == std::string::npos)
    Require(!date.has_value(), "an empty or blank line 2 is not a date");
}

// Hands out reads of a few bytes at a time, as a pipe or a network file
// may, so that a short input meets every place where a line break, the LF
// after a CR or the end mark falls between two reads. The sizes follow from
// the input, so a crash replays the same way.
class ChoppedInput : public InputFile {
 public:
  ChoppedInput(std::string_view bytes, std::uint32_t seed) : bytes_(bytes), state_(seed | 1u) {}

  std::optional<std::size_t> Read(char* buffer, std::size_t capacity) override {
    state_ = state_ * 1664525u + 1013904223u;
    const std::size_t chunk = 1 + (state_ >> 16) % 23;
    return bytes_.Read(buffer, capacity < chunk ? capacity : chunk);
  }
  std::optional<FileStamp> Stamp() override { return bytes_.Stamp(); }
  std::optional<std::int32_t> LastWriteTime() override { return bytes_.LastWriteTime(); }

 private:
  BytesInput bytes_;
  std::uint32_t state_;
};

std::uint32_t Fingerprint(std::string_view bytes) {
  std::uint32_t hash = 2166136261u;
  for (char c : bytes) hash = (hash ^ static_cast<unsigned char>(c)) * 16777619u;
  return hash;
}

void CheckHeader(const HeaderLines& lines, std::string_view input) {
  for (const std::string* line : {&lines.line1, &lines.line2}) {
    Require(line->find('\r') == std::string::npos, "a header line holds no CR");
    Require(line->find(static_cast<char>(TextEndMark)) == std::string::npos,
            "a header line holds no end mark");
    Require(line->size() <= MaxHeaderLineLength, "a header line is within the limit");
  }
  const HeaderLines expected = ConventionalHeader(input);
  Require(lines.line1 == expected.line1, "line 1 is read by the text conventions");
  Require(lines.line2 == expected.line2, "line 2 is read by the text conventions");

  const std::optional<std::string> password = StoredPassword(lines.line1);
  Require(password.has_value() == (lines.line1.size() >= 7),
          "a password is stored exactly when line 1 has 7 bytes");
  if (password) {
    Require(password->size() == 7, "a stored password is 7 bytes");
    Require(*password == Unscrambled(std::string_view(lines.line1).substr(0, 7)),
            "the stored password is line 1's first 7 bytes unscrambled");
  }

  const std::string extension = StoredExtension(lines.line1);
  Require(
      extension == (lines.line1.size() <= 8 ? std::string()
                                            : Unscrambled(std::string_view(lines.line1).substr(8))),
      "the stored extension is line 1 from byte 9 unscrambled");

  if (const std::optional<std::string> host = Cp932ToHost(extension)) {
    Require(IsValidUtf8(*host), "a converted extension is valid UTF-8");
    if (IsAscii(extension)) Require(*host == extension, "an ASCII extension converts to itself");
  }

  CheckDate(lines.line2);
}

// The stored extension is the one part of a hostile file that becomes a
// name the run writes to, so whatever its bytes, a name made from it must be
// a plain file name that stays directly inside Dest. The cipher names cover
// a plain name, the real path, a name with two dots and one that is all
// extension, where the header gives the whole name.
void CheckRestoredNames(const std::string& inputPath, std::string_view input) {
  const std::string extension = StoredExtension(ConventionalHeader(input).line1);
  const std::string dest = "/d/Dest";
  for (const std::string& cipher :
       {inputPath, std::string("memo.CIP"), std::string(".CIP"), std::string("a.b.CIP")}) {
    const std::optional<std::string> name = RestoredName(cipher, extension);
    if (!name) continue;
    Require(!name->empty(), "a restored name is not empty");
    Require(*name != "." && *name != "..", "a restored name is not a dot folder");
    Require(!HoldsPathSeparator(*name), "a restored name holds no separator");
    for (char c : *name)
      Require(static_cast<unsigned char>(c) >= 32, "a restored name holds no control byte");
    Require(FolderPart(JoinPath(dest, *name)) == dest + "/",
            "a restored name joined to Dest stays directly in Dest");
  }
}

// Reads the cipher file as the restoration run does, in reads of the whole
// or, with a seed, of a few bytes, and extracts its body, checking each
// result against the rules. Either way of copying gives the same body.
void ReadAndExtract(std::string_view input, std::optional<std::uint32_t> chopped,
                    CopyThreads threads) {
  auto reader = [&]() -> std::unique_ptr<InputFile> {
    if (chopped) return std::make_unique<ChoppedInput>(input, *chopped);
    return std::make_unique<BytesInput>(input);
  };

  const std::unique_ptr<InputFile> headerInput = reader();
  const std::optional<HeaderLines> lines = ReadHeaderLines(*headerInput);
  const HeaderLines expected = ConventionalHeader(input);
  const bool overlong =
      expected.line1.size() > MaxHeaderLineLength || expected.line2.size() > MaxHeaderLineLength;
  // The bytes are all there, so the header is always read; an overlong
  // line is cut at the bound and said to be overlong.
  Require(lines.has_value(), "a readable file's header is read");
  Require(lines->overlong == overlong, "a header is overlong exactly when a line passes the bound");
  Require(lines->line1 == expected.line1.substr(0, MaxHeaderLineLength),
          "line 1 holds its first bytes up to the bound");
  if (!overlong) CheckHeader(*lines, input);

  const std::unique_ptr<InputFile> bodyInput = reader();
  RestoredBody blocks(*bodyInput, input.size(), BlockSize);
  std::string body;
  const CopyEnd end = CopyBlocks([&blocks](char* block) { return blocks.Fill(block); },
                                 [&body](const char* data, std::size_t size) {
                                   body.append(data, size);
                                   return true;
                                 },
                                 threads);
  Require(end == CopyEnd::Complete, "a readable file's body is extracted");
  Require(body.size() <= input.size(), "the restored body is no longer than the input");
  Require(body == ConventionalBody(input), "the body is extracted by the rule");
}

// The run's own path on disk, once: the input written to a file, its body
// restored beside it through the write path, and nothing else left there.
// A stored date that is no valid packed time must set nothing rather than
// some other time.
void ExtractOnDisk(std::string_view input) {
  LinuxFileServices files;
  const std::string& folder = Work().Path();
  const std::string inputPath = JoinPath(folder, InputName);
  const std::string outputPath = JoinPath(folder, OutputName);
  WriteInput(files, inputPath, input);

  BodyRestore how;
  how.threads = CopyThreads::InTurns;
  const FileWrite extracted = ExtractBody(files, inputPath, outputPath, std::move(how));
  Require(extracted.outcome == FileOutcome::Written, "a readable file's body is extracted");
  Require(Entries(files, folder) == std::vector<std::string>{InputName, OutputName},
          "extraction leaves the input and the output and nothing else");
  const std::optional<std::string> body = ReadWhole(files, outputPath);
  Require(body.has_value(), "the restored body can be read");
  Require(*body == ConventionalBody(input), "the body on disk is extracted by the rule");

  const HeaderLines expected = ConventionalHeader(input);
  if (expected.line1.size() <= MaxHeaderLineLength &&
      expected.line2.size() <= MaxHeaderLineLength) {
    if (const std::optional<std::int32_t> date = StoredDate(expected.line2)) {
      const bool set = files.SetLastWriteTime(outputPath, *date);
      if (!UnpackDosDateTime(*date)) Require(!set, "an invalid packed date sets nothing");
    }
  }
  Require(std::filesystem::remove(outputPath), "the restored body can be removed");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  CheckRestoredNames(JoinPath(Work().Path(), InputName), input);
  ReadAndExtract(input, std::nullopt, CopyThreads::Pipelined);
  ReadAndExtract(input, Fingerprint(input), CopyThreads::InTurns);
  ExtractOnDisk(input);
  return 0;
}
