#include "format/cipher_file.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <utility>

#include "format/block_scramble.h"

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

// A page: the longest read of a cipher file while its header lasts.
constexpr std::size_t HeaderProbeSize = 4096;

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

std::string CipherHeader(std::string_view password, std::string_view extension, std::int32_t date) {
  std::string header = HeaderText(password, extension);
  for (char& c : header) c = static_cast<char>(Scramble(static_cast<unsigned char>(c)));
  const char lineEnd[] = {static_cast<char>(CR), static_cast<char>(LF)};
  header.append(lineEnd, sizeof lineEnd);
  header += std::to_string(date);
  header.append(lineEnd, sizeof lineEnd);
  return header;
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

// The source is read in whole blocks from its own block boundaries, where
// the system copies a read out of its cache fastest (reads that start just
// short of a page boundary measured half as slow again while the other
// thread writes). The scramble moves a block read that way on by the
// header's length in place, in the same pass, and the source bytes it would
// push past the block's end are carried to the start of the next one.
SourceBody::SourceBody(InputFile& source, std::string header, std::size_t blockSize)
    : source_(source),
      blockSize_(blockSize),
      capacity_(blockSize - header.size()),
      header_(header.size()) {
  nextCarry_.reserve(header.size());
  // The header stands where carried bytes stand in every later block.
  carry_ = std::move(header);
}

std::optional<std::size_t> SourceBody::Fill(char* block) {
  std::size_t got = 0;
  while (got < blockSize_ && !ended_) {
    const std::optional<std::size_t> read = source_.Read(block + got, blockSize_ - got);
    if (!read) return Refuse(SourceRefusal::Unreadable);
    if (*read == 0) {
      ended_ = true;
      break;
    }
    // The end mark was not the last byte.
    if (endMarkRead_) return Refuse(SourceRefusal::CannotCarry);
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
  capacity_ = blockSize_ - carry_.size();

  // A byte the body cannot carry refuses the source wherever it stands:
  // before an end mark it cannot travel, and after one the end mark was
  // not the last byte.
  if (found.uncarryable) return Refuse(SourceRefusal::CannotCarry);
  if (found.endMark) {
    // Only the end mark scrambles to this value, so the first one found
    // is where the end mark stood. Nothing may follow it, in this block or
    // carried to the next; the source is still read to its end, to be
    // sure nothing follows there either.
    const void* mark = std::memchr(block + body, Scramble(TextEndMark), size - body);
    const auto at = static_cast<std::size_t>(static_cast<const char*>(mark) - block);
    if (at + 1 < size || !carry_.empty()) return Refuse(SourceRefusal::CannotCarry);
    endMarkRead_ = true;
    size = at;
  }
  return size;
}

std::nullopt_t SourceBody::Refuse(SourceRefusal why) {
  refusal_ = why;
  return std::nullopt;
}

RestoredBody::RestoredBody(InputFile& cipher, std::uint64_t size, std::size_t blockSize)
    : cipher_(cipher),
      blockSize_(blockSize),
      wholeSize_(size <= blockSize ? static_cast<std::size_t>(size) : 0) {}

std::optional<std::size_t> RestoredBody::Fill(char* block) {
  std::size_t filled = 0;
  while (filled < blockSize_ && !ended_) {
    // While the header lasts, reads are no longer than a page, so that the
    // body read with its end moves into place cheaply.
    const std::size_t room = blockSize_ - filled;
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

std::size_t RestoredBody::TakeBody(unsigned char* bytes, std::size_t size) {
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

std::optional<std::size_t> BytesInput::Read(char* buffer, std::size_t capacity) {
  const std::size_t take = std::min(capacity, bytes_.size() - next_);
  if (take > 0) std::memcpy(buffer, bytes_.data() + next_, take);
  next_ += take;
  return take;
}

std::optional<FileStamp> BytesInput::Stamp() {
  FileStamp stamp;
  stamp.size = bytes_.size();
  return stamp;
}
