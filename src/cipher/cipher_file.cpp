#include "cipher/cipher_file.h"

#include <array>
#include <cstring>
#include <memory>

#include "cipher/replacing_output.h"

namespace {

// Sources and cipher files move in blocks of this size: a few system calls a
// megabyte, and one buffer whatever the size of the file.
constexpr std::size_t BlockSize = 256 * 1024;

// The byte loops work on groups of this many bytes. At -O2 the compiler
// vectorises only loops whose trip count it knows, so each group becomes a
// few vector instructions; the bytes after the last whole group go singly.
constexpr std::size_t GroupSize = 64;

// On x86-64 Linux the byte loops are built twice, for AVX2 and for the
// baseline every x86-64 has, and the loader picks the one the processor
// runs: twice the bytes per instruction wherever AVX2 is there.
#if defined(__x86_64__) && defined(__linux__) && defined(__GNUC__)
#define BYTE_LOOP __attribute__((target_clones("avx2", "default")))
#else
#define BYTE_LOOP
#endif

// The header reader needs no more than a header line at a time.
constexpr std::size_t HeaderBufferSize = 4096;

constexpr unsigned char CR = 13;
constexpr unsigned char LF = 10;

constexpr bool IsLineBreak(unsigned char b) { return b == CR || b == LF; }

// A byte whose scrambled value would read back as a line break or as the end
// mark cannot travel in the body.
constexpr bool IsUncarryable(unsigned char b) {
  const unsigned char s = Scramble(b);
  return s == LF || s == CR || s == TextEndMark;
}

unsigned char* Bytes(char* data) { return reinterpret_cast<unsigned char*>(data); }

// Every byte but CR and LF unscrambled, without a branch per byte.
BYTE_LOOP void UnscrambleBody(unsigned char* bytes, std::size_t size) {
  std::size_t i = 0;
  for (; i + GroupSize <= size; i += GroupSize) {
    unsigned char* group = bytes + i;
    for (std::size_t j = 0; j < GroupSize; ++j)
      group[j] = IsLineBreak(group[j]) ? group[j] : Unscramble(group[j]);
  }
  for (; i < size; ++i) bytes[i] = IsLineBreak(bytes[i]) ? bytes[i] : Unscramble(bytes[i]);
}

// Whether none of the bytes is one the body cannot carry. One flag per lane
// of a group keeps the loop free of branches and of a reduction per group.
bool AllCarryable(const unsigned char* bytes, std::size_t size) {
  std::array<unsigned char, GroupSize> refused{};
  std::size_t i = 0;
  for (; i + GroupSize <= size; i += GroupSize) {
    const unsigned char* group = bytes + i;
    for (std::size_t j = 0; j < GroupSize; ++j)
      refused[j] = static_cast<unsigned char>(refused[j] | IsUncarryable(group[j]));
  }
  unsigned char any = 0;
  for (; i < size; ++i) any = static_cast<unsigned char>(any | IsUncarryable(bytes[i]));
  for (unsigned char flag : refused) any = static_cast<unsigned char>(any | flag);
  return any == 0;
}

// What a block's scramble met besides bytes the body carries.
struct BlockFindings {
  bool uncarryable = false;  // a byte whose scrambled value reads back as CR, LF or 26
  bool endMark = false;      // a byte 26
};

// Scrambles every byte of a block but CR and LF in place and, in the same
// pass, looks for the bytes the writer must stop at. One flag per lane keeps
// the loop free of branches and of a reduction per group.
BYTE_LOOP BlockFindings ScrambleBlock(unsigned char* bytes, std::size_t size) {
  std::array<unsigned char, GroupSize> refused{};
  std::array<unsigned char, GroupSize> marks{};
  std::size_t i = 0;
  for (; i + GroupSize <= size; i += GroupSize) {
    unsigned char* group = bytes + i;
    for (std::size_t j = 0; j < GroupSize; ++j) {
      const unsigned char b = group[j];
      refused[j] = static_cast<unsigned char>(refused[j] | IsUncarryable(b));
      marks[j] = static_cast<unsigned char>(marks[j] | (b == TextEndMark));
      group[j] = IsLineBreak(b) ? b : Scramble(b);
    }
  }
  unsigned char anyRefused = 0;
  unsigned char anyMark = 0;
  for (; i < size; ++i) {
    const unsigned char b = bytes[i];
    anyRefused = static_cast<unsigned char>(anyRefused | IsUncarryable(b));
    anyMark = static_cast<unsigned char>(anyMark | (b == TextEndMark));
    bytes[i] = IsLineBreak(b) ? b : Scramble(b);
  }
  for (std::size_t j = 0; j < GroupSize; ++j) {
    anyRefused = static_cast<unsigned char>(anyRefused | refused[j]);
    anyMark = static_cast<unsigned char>(anyMark | marks[j]);
  }
  return BlockFindings{anyRefused != 0, anyMark != 0};
}

// The position of the first end mark in a block, or `size` when it holds none.
std::size_t EndMarkAt(const char* data, std::size_t size) {
  if (size == 0) return 0;
  const void* mark = std::memchr(data, TextEndMark, size);
  return mark == nullptr ? size : static_cast<std::size_t>(static_cast<const char*>(mark) - data);
}

// Reads header lines by the reading conventions through a small buffer.
class HeaderReader {
 public:
  explicit HeaderReader(InputFile& file) : file_(file) {}

  // The next line without its CR; an empty line once reading has ended.
  // nullopt on a read error. A line longer than MaxHeaderLineLength is cut
  // there, Overlong() tells so, and reading ends with it.
  std::optional<std::string> ReadLine() {
    // The LF after the last line's CR is taken only now, so that reading
    // the second line never looks past its CR.
    if (afterCr_) {
      afterCr_ = false;
      if (Fill() && buffer_[next_] == static_cast<char>(LF)) ++next_;
    }
    std::string line;
    while (Fill()) {
      const char* start = buffer_.data() + next_;
      const std::size_t available = end_ - next_;
      const void* cr = std::memchr(start, CR, available);
      const std::size_t take = cr == nullptr
                                   ? available
                                   : static_cast<std::size_t>(static_cast<const char*>(cr) - start);
      if (line.size() + take > MaxHeaderLineLength) {
        line.append(start, MaxHeaderLineLength - line.size());
        overlong_ = true;
        ended_ = true;
        next_ = end_;
        break;
      }
      line.append(start, take);
      next_ += take;
      if (cr != nullptr) {
        ++next_;
        afterCr_ = true;
        break;
      }
    }
    if (failed_) return std::nullopt;
    return line;
  }

  bool Overlong() const { return overlong_; }

 private:
  // Whether a byte is waiting; false once reading has ended or failed.
  bool Fill() {
    if (next_ < end_) return true;
    if (ended_) return false;
    std::optional<std::size_t> got = file_.Read(buffer_.data(), buffer_.size());
    next_ = 0;
    end_ = 0;
    if (!got || *got == 0) {
      failed_ = !got;
      ended_ = true;
      return false;
    }
    end_ = EndMarkAt(buffer_.data(), *got);
    ended_ = end_ < *got;
    return end_ > 0;
  }

  InputFile& file_;
  std::array<char, HeaderBufferSize> buffer_;
  std::size_t next_ = 0;
  std::size_t end_ = 0;
  bool ended_ = false;
  bool failed_ = false;
  bool afterCr_ = false;
  bool overlong_ = false;
};

// Whether the file read through `file` from `before` on is, now that it has
// been read to its end, still the same version, and still the one its name
// leads to: another program may have cut it short, added to it or put
// another file in its place meanwhile.
bool UnchangedSince(FileServices& files, InputFile& file, const std::string& path,
                    const FileStamp& before) {
  return file.Stamp() == std::optional(before) && files.Stamp(path) == std::optional(before);
}

int DigitValue(char c, int base) {
  if (c >= '0' && c <= '9') return c - '0';
  if (base == 16 && c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (base == 16 && c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

bool CanCarry(std::string_view wholeSource) {
  const std::size_t mark = EndMarkAt(wholeSource.data(), wholeSource.size());
  if (mark + 1 < wholeSource.size()) return false;
  return AllCarryable(reinterpret_cast<const unsigned char*>(wholeSource.data()), mark);
}

std::string HeaderText(std::string_view password, std::string_view extension) {
  std::string text(password);
  text += ' ';
  text += extension;
  return text;
}

CipherWriteResult WriteCipherFile(FileServices& files, const std::string& outputPath,
                                  std::string_view password, std::string_view extension,
                                  std::int32_t date, const std::string& sourcePath) {
  std::unique_ptr<InputFile> source = files.OpenRead(sourcePath);
  if (source == nullptr) return CipherWriteResult::SourceUnreadable;
  const std::optional<FileStamp> before = source->Stamp();
  if (!before) return CipherWriteResult::SourceUnreadable;
  std::optional<ReplacingOutput> output = ReplacingOutput::Begin(files, outputPath);
  if (!output) return CipherWriteResult::CannotWrite;

  std::string header = HeaderText(password, extension);
  for (char& c : header) c = static_cast<char>(Scramble(static_cast<unsigned char>(c)));
  header += "\r\n";
  header += std::to_string(date);
  header += "\r\n";
  if (!output->Write(header.data(), header.size())) return CipherWriteResult::CannotWrite;

  // The source is checked as it streams: a byte the body cannot carry, or
  // an end mark with anything after it, drops the output unfinished.
  const auto block = std::make_unique_for_overwrite<char[]>(BlockSize);
  bool endMarkRead = false;
  for (;;) {
    const std::optional<std::size_t> got = source->Read(block.get(), BlockSize);
    if (!got) return CipherWriteResult::SourceUnreadable;
    if (*got == 0) break;
    if (endMarkRead) return CipherWriteResult::CannotCarry;
    const BlockFindings found = ScrambleBlock(Bytes(block.get()), *got);
    // A byte the body cannot carry refuses the source wherever it stands:
    // before an end mark it cannot travel, and after one the end mark was
    // not the last byte.
    if (found.uncarryable) return CipherWriteResult::CannotCarry;
    std::size_t size = *got;
    if (found.endMark) {
      // Only the end mark scrambles to this value, so the first one found
      // is where the end mark stood.
      const void* mark = std::memchr(block.get(), Scramble(TextEndMark), *got);
      size = static_cast<std::size_t>(static_cast<const char*>(mark) - block.get());
      if (size + 1 < *got) return CipherWriteResult::CannotCarry;
      endMarkRead = true;
    }
    if (size > 0 && !output->Write(block.get(), size)) return CipherWriteResult::CannotWrite;
  }
  if (!UnchangedSince(files, *source, sourcePath, *before)) return CipherWriteResult::SourceChanged;
  return output->Commit() ? CipherWriteResult::Written : CipherWriteResult::CannotWrite;
}

std::optional<HeaderLines> ReadHeaderLines(FileServices& files, const std::string& cipherPath) {
  std::unique_ptr<InputFile> file = files.OpenRead(cipherPath);
  if (file == nullptr) return std::nullopt;
  const std::optional<FileStamp> stamp = file->Stamp();
  if (!stamp) return std::nullopt;
  HeaderReader reader(*file);
  std::optional<std::string> line1 = reader.ReadLine();
  if (!line1) return std::nullopt;
  std::optional<std::string> line2 = reader.ReadLine();
  if (!line2) return std::nullopt;
  return HeaderLines{std::move(*line1), std::move(*line2), reader.Overlong(), *stamp};
}

std::optional<std::string> StoredPassword(std::string_view line1) {
  if (line1.size() < 7) return std::nullopt;
  std::string password(line1.substr(0, 7));
  for (char& c : password) c = static_cast<char>(Unscramble(static_cast<unsigned char>(c)));
  return password;
}

std::string StoredExtension(std::string_view line1) {
  if (line1.size() <= 8) return {};
  std::string extension(line1.substr(8));
  for (char& c : extension) c = static_cast<char>(Unscramble(static_cast<unsigned char>(c)));
  return extension;
}

// The sign belongs to the decimal form only, so "-$1F" is not an integer:
// the hexadecimal form is "$" right after the leading spaces. Since the
// magnitude may not pass 2147483647, "-2147483648" is not an integer either,
// although it would fit in 32 bits; no file this program writes holds it,
// since a packed date with the top bit set and every other bit clear is no
// valid time.
std::optional<std::int32_t> StoredDate(std::string_view line2) {
  constexpr std::uint64_t Largest = 2147483647;
  std::size_t at = line2.find_first_not_of(' ');
  if (at == std::string_view::npos) return std::nullopt;
  int base = 10;
  bool negative = false;
  if (line2[at] == '$') {
    base = 16;
    ++at;
  } else if (line2[at] == '+' || line2[at] == '-') {
    negative = line2[at] == '-';
    ++at;
  }
  if (at == line2.size()) return std::nullopt;
  std::uint64_t magnitude = 0;
  for (; at < line2.size(); ++at) {
    const int digit = DigitValue(line2[at], base);
    if (digit < 0) return std::nullopt;
    magnitude = magnitude * static_cast<std::uint64_t>(base) + static_cast<std::uint64_t>(digit);
    if (magnitude > Largest) return std::nullopt;
  }
  const auto value = static_cast<std::int32_t>(magnitude);
  return negative ? -value : value;
}

ExtractResult ExtractBody(FileServices& files, const std::string& cipherPath,
                          const std::string& outputPath,
                          const std::optional<FileStamp>& headerStamp) {
  std::unique_ptr<InputFile> cipher = files.OpenRead(cipherPath);
  if (cipher == nullptr) return ExtractResult::CipherUnreadable;
  const std::optional<FileStamp> before = cipher->Stamp();
  if (!before) return ExtractResult::CipherUnreadable;
  // The header that was checked must be the header of the body restored.
  if (headerStamp && *headerStamp != *before) return ExtractResult::CipherChanged;
  std::optional<ReplacingOutput> output = ReplacingOutput::Begin(files, outputPath);
  if (!output) return ExtractResult::CannotWrite;

  const auto block = std::make_unique_for_overwrite<char[]>(BlockSize);
  // The CR and LF bytes seen so far. Until there are four, which for a file
  // this program wrote is the end of the two header lines, the count decides
  // byte by byte; after that every byte is body.
  int breaks = 0;
  bool endMarkRead = false;
  while (!endMarkRead) {
    const std::optional<std::size_t> got = cipher->Read(block.get(), BlockSize);
    if (!got) return ExtractResult::CipherUnreadable;
    if (*got == 0) break;
    const std::size_t size = EndMarkAt(block.get(), *got);
    endMarkRead = size < *got;

    unsigned char* bytes = Bytes(block.get());
    std::size_t bodyStart = 0;
    if (breaks < 4) {
      // A break byte is never written while the count is below four, and
      // what is kept lands at or before where it was read.
      std::size_t kept = 0;
      while (bodyStart < size && breaks < 4) {
        const unsigned char b = bytes[bodyStart++];
        if (IsLineBreak(b))
          ++breaks;
        else if (breaks >= 3)
          bytes[kept++] = Unscramble(b);
      }
      if (kept > 0 && !output->Write(block.get(), kept)) return ExtractResult::CannotWrite;
    }
    UnscrambleBody(bytes + bodyStart, size - bodyStart);
    if (size > bodyStart && !output->Write(block.get() + bodyStart, size - bodyStart))
      return ExtractResult::CannotWrite;
  }
  if (!UnchangedSince(files, *cipher, cipherPath, *before)) return ExtractResult::CipherChanged;
  return output->Commit() ? ExtractResult::Extracted : ExtractResult::CannotWrite;
}
