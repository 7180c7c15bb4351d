#include "run/cipher_file.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <functional>
#include <memory>

#include "format/block_scramble.h"
#include "run/replacing_output.h"
#include "platform/file_names.h"

namespace {

// The header reader needs no more than a header line at a time.
constexpr std::size_t HeaderBufferSize = 4096;

unsigned char* Bytes(char* data) { return reinterpret_cast<unsigned char*>(data); }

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

// Reads a source as its cipher file's body: each block scrambled, the
// source refused at the first byte the body cannot carry, and cut at an end
// mark, which must be its last byte. Blocks are filled whole until the
// source ends; the first begins with the header, which it is handed ready
// to write, so that every write of the cipher file ends on a block boundary
// of the file, the last aside, and a small file takes one write.
//
// The source is read in whole blocks from its own block boundaries, where
// the system copies a read out of its cache fastest (reads that start just
// short of a page boundary measured half as slow again while the other
// thread writes). The scramble moves a block read that way on by the
// header's length in place, in the same pass, and the source bytes it would
// push past the block's end are carried to the start of the next one.
class SourceBlocks {
 public:
  // `header` is shorter than a block.
  SourceBlocks(InputFile& source, std::string header)
      : source_(source), capacity_(BlockSize - header.size()), header_(header.size()) {
    nextCarry_.reserve(header.size());
    // The header stands where carried bytes stand in every later block.
    carry_ = std::move(header);
  }

  // A FillBlock: the bytes to write, 0 at the end, nullopt once Refusal()
  // tells why the source gets no cipher file.
  std::optional<std::size_t> Fill(char* block) {
    std::size_t got = 0;
    while (got < BlockSize && !ended_) {
      const std::optional<std::size_t> read = source_.Read(block + got, BlockSize - got);
      if (!read) return Refuse(CipherWriteResult::SourceUnreadable);
      if (*read == 0) {
        ended_ = true;
        break;
      }
      // The end mark was not the last byte.
      if (endMarkRead_) return Refuse(CipherWriteResult::CannotCarry);
      got += *read;
    }
    // The block to write is what the last block carried over, then as much
    // of this read as fits; the rest is carried to the next block.
    const std::size_t kept = std::min(got, capacity_);
    nextCarry_.assign(block + kept, got - kept);
    BlockFindings found = ScrambleMovingOn(Bytes(block), kept, carry_.size());
    std::memcpy(block, carry_.data(), carry_.size());
    // The header is written as it came; carried source bytes are scrambled.
    if (header_ == 0) {
      const BlockFindings carried = ScrambleBlock(Bytes(block), carry_.size());
      found.uncarryable = found.uncarryable || carried.uncarryable;
      found.endMark = found.endMark || carried.endMark;
    }
    const std::size_t body = header_;
    header_ = 0;
    std::size_t size = carry_.size() + kept;
    carry_.swap(nextCarry_);
    capacity_ = BlockSize - carry_.size();

    // A byte the body cannot carry refuses the source wherever it stands:
    // before an end mark it cannot travel, and after one the end mark was
    // not the last byte.
    if (found.uncarryable) return Refuse(CipherWriteResult::CannotCarry);
    if (found.endMark) {
      // Only the end mark scrambles to this value, so the first one found
      // is where the end mark stood. Nothing may follow it, in this block or
      // carried to the next; the source is still read to its end, to be
      // sure nothing follows there either.
      const void* mark = std::memchr(block + body, Scramble(TextEndMark), size - body);
      const auto at = static_cast<std::size_t>(static_cast<const char*>(mark) - block);
      if (at + 1 < size || !carry_.empty()) return Refuse(CipherWriteResult::CannotCarry);
      endMarkRead_ = true;
      size = at;
    }
    return size;
  }

  CipherWriteResult Refusal() const { return refusal_; }

 private:
  std::nullopt_t Refuse(CipherWriteResult why) {
    refusal_ = why;
    return std::nullopt;
  }

  InputFile& source_;
  // How much of the next source block goes into the next block to write.
  std::size_t capacity_;
  // The header's length while the first block is still to fill, then 0.
  std::size_t header_;
  // Source bytes read but not yet in a block to write, at most the header's
  // length; before the first block, the header.
  std::string carry_;
  std::string nextCarry_;
  bool ended_ = false;
  bool endMarkRead_ = false;
  CipherWriteResult refusal_ = CipherWriteResult::Written;
};

// Reads a cipher file as its restored body. The reader counts the CR and LF
// bytes it meets: until there are four, which for a file this program wrote
// is the end of the two header lines, the count decides byte by byte; after
// that every byte is body. Reading ends at the first end mark. Blocks are
// filled whole with body until the file ends, so that every write of the
// restored file begins on a block boundary of the file.
class BodyBlocks {
 public:
  // `size` is the cipher file's size as it was opened.
  BodyBlocks(InputFile& cipher, std::uint64_t size)
      : cipher_(cipher), wholeSize_(size <= BlockSize ? static_cast<std::size_t>(size) : 0) {}

  // A FillBlock: the body bytes, 0 at the end, nullopt on a read error.
  std::optional<std::size_t> Fill(char* block) {
    std::size_t filled = 0;
    while (filled < BlockSize && !ended_) {
      // While the header lasts, reads are no longer than a page, so that the
      // body read with its end moves into place cheaply.
      const std::size_t room = BlockSize - filled;
      // A file no larger than a block is read whole at once.
      const std::size_t probe = std::max(HeaderProbeSize, wholeSize_);
      const std::size_t ask = breaks_ < 4 ? std::min(room, probe) : room;
      const std::optional<std::size_t> got = cipher_.Read(block + filled, ask);
      if (!got) return std::nullopt;
      if (*got == 0) {
        ended_ = true;
        break;
      }
      const std::size_t size = EndMarkAt(block + filled, *got);
      ended_ = size < *got;
      filled += TakeBody(Bytes(block + filled), size);
    }
    return filled;
  }

 private:
  static constexpr std::size_t HeaderProbeSize = 4096;

  // Turns `size` bytes just read into body in place; returns how many there
  // are, from `bytes` on.
  std::size_t TakeBody(unsigned char* bytes, std::size_t size) {
    std::size_t next = 0;
    std::size_t kept = 0;
    // A break byte is never kept while the count is below four, and what is
    // kept lands at or before where it was read.
    while (breaks_ < 4 && next < size) {
      const unsigned char b = bytes[next++];
      if (IsLineBreak(b))
        ++breaks_;
      else if (breaks_ >= 3)
        bytes[kept++] = Unscramble(b);
    }
    UnscrambleBody(bytes + next, size - next);
    if (kept < next) std::memmove(bytes + kept, bytes + next, size - next);
    return kept + size - next;
  }

  InputFile& cipher_;
  std::size_t wholeSize_;
  int breaks_ = 0;
  bool ended_ = false;
};

// Whether the file read through `file` from `before` on is, now that it has
// been read to its end, still the same version, and still the one its name
// leads to: another program may have cut it short, added to it or put
// another file in its place meanwhile.
bool UnchangedSince(FileServices& files, InputFile& file, const SourceEntry& entry,
                    const FileStamp& before) {
  return file.Stamp() == std::optional(before) &&
         files.Stamp(entry.folder, entry.name, entry.links) == std::optional(before);
}

// Writes to `output`, counting what it wrote.
// A FillBlock over `blocks` that keeps the system's error of a read that
// stops the copy: asked on the thread that read, which may be the copy's.
template <typename Blocks>
FillBlock ReaderOf(FileServices& files, Blocks& blocks, SystemError& error) {
  return [&files, &blocks, &error](char* block) {
    const std::optional<std::size_t> filled = blocks.Fill(block);
    if (!filled) error = files.LastError();
    return filled;
  };
}

WriteBlock WriterOf(ReplacingOutput& output, std::uint64_t& bytes) {
  return [&output, &bytes](const char* data, std::size_t size) {
    bytes += size;
    return output.Write(data, size);
  };
}

// A folder opened by its path for a file on its own, and the file's name
// in it.
struct PathEntry {
  std::unique_ptr<Folder> folder;
  std::string name;
};

PathEntry OpenPathEntry(FileServices& files, const std::string& path) {
  return PathEntry{files.OpenFolder(FolderPart(path)).folder, FileNamePart(path)};
}

CipherWriteResult WriteResultOf(CommitResult result) {
  switch (result) {
    case CommitResult::Committed:
      return CipherWriteResult::Written;
    case CommitResult::AlreadyWritten:
      return CipherWriteResult::AlreadyWritten;
    case CommitResult::OtherName:
      return CipherWriteResult::OtherName;
    case CommitResult::ReadOnly:
      return CipherWriteResult::ReadOnly;
    case CommitResult::NotAtName:
      return CipherWriteResult::NotAtName;
    case CommitResult::Exists:
      return CipherWriteResult::Exists;
    case CommitResult::CannotWrite:
      break;
  }
  return CipherWriteResult::CannotWrite;
}

ExtractResult ExtractResultOf(CommitResult result) {
  switch (result) {
    case CommitResult::Committed:
      return ExtractResult::Extracted;
    case CommitResult::AlreadyWritten:
      return ExtractResult::AlreadyWritten;
    case CommitResult::OtherName:
      return ExtractResult::OtherName;
    case CommitResult::ReadOnly:
      return ExtractResult::ReadOnly;
    case CommitResult::NotAtName:
      return ExtractResult::NotAtName;
    case CommitResult::Exists:
      return ExtractResult::Exists;
    case CommitResult::CannotWrite:
      break;
  }
  return ExtractResult::CannotWrite;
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

bool CanStoreInHeader(std::string_view bytes) {
  for (char c : bytes) {
    const auto byte = static_cast<unsigned char>(c);
    const unsigned char scrambled = Scramble(byte);
    if (byte < 0x20 || byte == 0x7F || scrambled == CR || scrambled == LF ||
        scrambled == TextEndMark)
      return false;
  }
  return true;
}

std::string HeaderText(std::string_view password, std::string_view extension) {
  std::string text(password);
  text += ' ';
  text += extension;
  return text;
}

CipherWriteOutcome WriteCipherFile(FileServices& files, const TargetEntry& output,
                                   std::string_view password, std::string_view extension,
                                   const SourceEntry& source, CipherWrite how) {
  CipherWriteOutcome outcome;
  std::unique_ptr<InputFile> in = files.OpenRead(source.folder, source.name, source.links);
  const std::optional<FileStamp> before =
      in == nullptr ? std::nullopt : std::optional<FileStamp>(in->Stamp());
  if (!before) {
    outcome.result = CipherWriteResult::SourceUnreadable;
    outcome.error = files.LastError();
    return outcome;
  }
  const std::int32_t date = how.date ? *how.date : in->LastWriteTime().value_or(-1);
  outcome.date = date;
  std::optional<ReplacingOutput> out = ReplacingOutput::Begin(files, output.folder, output.name);
  if (!out) {
    outcome.error = files.LastError();
    return outcome;
  }

  std::string header = HeaderText(password, extension);
  for (char& c : header) c = static_cast<char>(Scramble(static_cast<unsigned char>(c)));
  header += "\r\n";
  header += std::to_string(date);
  header += "\r\n";
  // A header of a block or more (no source name makes one) goes ahead in
  // whole blocks; the first block to fill begins with the rest of it.
  const std::size_t ahead = header.size() / BlockSize * BlockSize;
  if (ahead > 0 && !out->Write(header.data(), ahead)) {
    outcome.error = out->Error();
    return outcome;
  }
  std::uint64_t bytes = ahead;
  header.erase(0, ahead);

  // The source is checked as it streams: a byte the body cannot carry, or
  // an end mark with anything after it, drops the output unfinished.
  SourceBlocks blocks(*in, std::move(header));
  SystemError readError = 0;
  switch (CopyBlocks(ReaderOf(files, blocks, readError), WriterOf(*out, bytes),
                     how.threads.value_or(CopyThreadsFor(before->size)))) {
    case CopyEnd::FillStopped:
      outcome.result = blocks.Refusal();
      if (outcome.result == CipherWriteResult::SourceUnreadable) outcome.error = readError;
      return outcome;
    case CopyEnd::WriteFailed:
      outcome.error = out->Error();
      return outcome;
    case CopyEnd::Complete:
      break;
  }
  if (!UnchangedSince(files, *in, source, *before)) {
    outcome.result = CipherWriteResult::SourceChanged;
    return outcome;
  }
  if (how.time == OutputTime::SourceDate) how.commit.date = date;
  outcome.result = WriteResultOf(out->Commit(how.commit));
  if (outcome.result == CipherWriteResult::Written) outcome.bytes = bytes;
  if (outcome.result == CipherWriteResult::CannotWrite) outcome.error = out->Error();
  return outcome;
}

CipherWriteResult WriteCipherFile(FileServices& files, const std::string& outputPath,
                                  std::string_view password, std::string_view extension,
                                  std::int32_t date, const std::string& sourcePath,
                                  std::optional<CopyThreads> threads, WrittenFiles* written,
                                  bool replace) {
  const PathEntry source = OpenPathEntry(files, sourcePath);
  if (source.folder == nullptr) return CipherWriteResult::SourceUnreadable;
  const PathEntry output = OpenPathEntry(files, outputPath);
  if (output.folder == nullptr) return CipherWriteResult::CannotWrite;
  CipherWrite how;
  how.date = date;
  how.threads = threads;
  how.commit.written = written;
  how.commit.replace = replace;
  return WriteCipherFile(files, TargetEntry{*output.folder, output.name}, password, extension,
                         SourceEntry{*source.folder, source.name, Links::Follow}, how)
      .result;
}

std::optional<HeaderLines> ReadHeaderLines(FileServices& files, const SourceEntry& cipher) {
  std::unique_ptr<InputFile> file = files.OpenRead(cipher.folder, cipher.name, cipher.links);
  if (file == nullptr) return std::nullopt;
  return ReadHeaderLines(*file);
}

std::optional<HeaderLines> ReadHeaderLines(InputFile& file) {
  const std::optional<FileStamp> stamp = file.Stamp();
  if (!stamp) return std::nullopt;
  HeaderReader reader(file);
  std::optional<std::string> line1 = reader.ReadLine();
  if (!line1) return std::nullopt;
  std::optional<std::string> line2 = reader.ReadLine();
  if (!line2) return std::nullopt;
  return HeaderLines{std::move(*line1), std::move(*line2), reader.Overlong(), *stamp};
}

std::optional<HeaderLines> ReadHeaderLines(FileServices& files, const std::string& cipherPath) {
  const PathEntry cipher = OpenPathEntry(files, cipherPath);
  if (cipher.folder == nullptr) return std::nullopt;
  return ReadHeaderLines(files, SourceEntry{*cipher.folder, cipher.name, Links::Follow});
}

std::optional<std::string> StoredPassword(std::string_view line1) {
  if (line1.size() < PasswordLength) return std::nullopt;
  std::string password(line1.substr(0, PasswordLength));
  for (char& c : password) c = static_cast<char>(Unscramble(static_cast<unsigned char>(c)));
  return password;
}

std::string StoredExtension(std::string_view line1) {
  if (line1.size() <= StoredExtensionAt) return {};
  std::string extension(line1.substr(StoredExtensionAt));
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

ExtractOutcome ExtractBody(FileServices& files, const SourceEntry& cipher,
                           const TargetEntry& output, const std::optional<FileStamp>& headerStamp,
                           std::optional<CopyThreads> threads, const CommitPlan& commit,
                           std::unique_ptr<InputFile> opened) {
  ExtractOutcome outcome;
  // A file kept open since its header was read is that very file: whether
  // it is still as the header found it is told by its stamp once it is read.
  std::unique_ptr<InputFile> in;
  std::optional<FileStamp> before;
  if (opened != nullptr && headerStamp && opened->Rewind()) {
    in = std::move(opened);
    before = headerStamp;
  } else {
    opened.reset();
    in = files.OpenRead(cipher.folder, cipher.name, cipher.links);
    if (in != nullptr) before = in->Stamp();
    if (!before) {
      outcome.result = ExtractResult::CipherUnreadable;
      outcome.error = files.LastError();
      return outcome;
    }
    // The header that was checked must be the header of the body restored.
    if (headerStamp && *headerStamp != *before) {
      outcome.result = ExtractResult::CipherChanged;
      return outcome;
    }
  }
  std::optional<ReplacingOutput> out = ReplacingOutput::Begin(files, output.folder, output.name);
  if (!out) {
    outcome.error = files.LastError();
    return outcome;
  }

  std::uint64_t bytes = 0;
  BodyBlocks blocks(*in, before->size);
  SystemError readError = 0;
  switch (CopyBlocks(ReaderOf(files, blocks, readError), WriterOf(*out, bytes),
                     threads.value_or(CopyThreadsFor(before->size)))) {
    case CopyEnd::FillStopped:
      outcome.result = ExtractResult::CipherUnreadable;
      outcome.error = readError;
      return outcome;
    case CopyEnd::WriteFailed:
      outcome.error = out->Error();
      return outcome;
    case CopyEnd::Complete:
      break;
  }
  if (!UnchangedSince(files, *in, cipher, *before)) {
    outcome.result = ExtractResult::CipherChanged;
    return outcome;
  }
  outcome.result = ExtractResultOf(out->Commit(commit));
  if (outcome.result == ExtractResult::Extracted) outcome.bytes = bytes;
  if (outcome.result == ExtractResult::CannotWrite) outcome.error = out->Error();
  return outcome;
}

ExtractResult ExtractBody(FileServices& files, const std::string& cipherPath,
                          const std::string& outputPath,
                          const std::optional<FileStamp>& headerStamp,
                          std::optional<CopyThreads> threads, WrittenFiles* written, bool replace) {
  const PathEntry cipher = OpenPathEntry(files, cipherPath);
  if (cipher.folder == nullptr) return ExtractResult::CipherUnreadable;
  const PathEntry output = OpenPathEntry(files, outputPath);
  if (output.folder == nullptr) return ExtractResult::CannotWrite;
  CommitPlan commit;
  commit.written = written;
  commit.replace = replace;
  return ExtractBody(files, SourceEntry{*cipher.folder, cipher.name, Links::Follow},
                     TargetEntry{*output.folder, output.name}, headerStamp, threads, commit)
      .result;
}
