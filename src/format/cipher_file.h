#pragma once

// The .CIP file format over bytes: the header a writer puts first, the
// header lines read back, the values stored in them, and the body as blocks
// are filled from a source or from a cipher file.
//
// Every reading follows the text conventions the format was made for: reading
// ends at the end of the file or at its first byte 26; a line ends at a CR,
// and an LF right after that CR belongs to the break; a lone LF is an
// ordinary byte.
//
// It reads from an InputFile, which may be a file or bytes in memory
// (BytesInput), and fills blocks the caller hands it; it opens, writes and
// commits nothing. Which files are read or written is the run's business.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "format/cipher_layout.h"
#include "platform/file_services.h"

// Whether the whole of a source comes back exactly: none of the three bytes
// the body cannot carry, and no byte 26 except as the very last byte (the
// text end mark, which is dropped).
bool CanCarry(std::string_view wholeSource);

// Whether bytes can stand in the header line (a password, an extension) and
// be read back as they are: no NUL or other control byte (DEL included), and
// none that the scramble turns into a line break or the end mark (0xFF,
// which no CP932 text holds, besides the control bytes 0x02 and 0x0F).
bool CanStoreInHeader(std::string_view bytes);

// The header line's text before its CR LF, unscrambled:
// password + " " + extension. The extension is CP932 bytes.
std::string HeaderText(std::string_view password, std::string_view extension);

// The two header lines as a writer puts them before the body: line 1
// scrambled, the date in signed decimal, each with its CR LF. `password` is
// 7 CP932 bytes, `extension` the source's extension in CP932 (dot included,
// or empty), `date` its packed time or -1.
std::string CipherHeader(std::string_view password, std::string_view extension, std::int32_t date);

struct HeaderLines {
  std::string line1;  // either may be empty: a missing line reads as empty
  std::string line2;
  // Whether a line ran past MaxHeaderLineLength. That line then holds its
  // first MaxHeaderLineLength bytes, so the password can still be checked,
  // and nothing after it is read: a following line 2 reads as empty.
  bool overlong = false;
  // The file as it was when its header was read, so that a later reading
  // can tell whether it is still the same file.
  FileStamp stamp;
};

// The header of a file open already, read from where it stands (its start);
// nullopt when it cannot be read.
std::optional<HeaderLines> ReadHeaderLines(InputFile& cipher);

// Bytes 1 to 7 of line 1, unscrambled; nullopt when the line is shorter.
std::optional<std::string> StoredPassword(std::string_view line1);
// Bytes 9 onward of line 1, unscrambled (CP932); empty for 8 bytes or fewer.
// Byte 8, the scrambled space, is skipped without being looked at.
std::string StoredExtension(std::string_view line1);
// Line 2 as a signed 32-bit integer: leading spaces, an optional "+" or "-",
// then decimal digits to the end of the line, or "$" and hexadecimal digits.
// nullopt for anything else, an empty line, or a magnitude above 2147483647.
std::optional<std::int32_t> StoredDate(std::string_view line2);

// Why a source gets no cipher file, as the format sees it.
enum class SourceRefusal : std::uint8_t {
  None,
  Unreadable,   // a read failed
  CannotCarry,  // CanCarry refuses the source's bytes
};

// Reads a source as its cipher file's body: each block scrambled, the
// source refused at the first byte the body cannot carry, and cut at an end
// mark, which must be its last byte. Blocks are filled whole until the
// source ends; the first begins with the header, which it is handed ready
// to write, so that every write of the cipher file ends on a block boundary
// of the file, the last aside, and a small file takes one write.
class SourceBody {
 public:
  // `header` is shorter than `blockSize`, the size of every block Fill is
  // handed.
  SourceBody(InputFile& source, std::string header, std::size_t blockSize);

  // Fills a block: the bytes to write, 0 at the end, nullopt once Refusal()
  // tells why the source gets no cipher file.
  std::optional<std::size_t> Fill(char* block);

  SourceRefusal Refusal() const { return refusal_; }

 private:
  std::nullopt_t Refuse(SourceRefusal why);

  InputFile& source_;
  std::size_t blockSize_;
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
  SourceRefusal refusal_ = SourceRefusal::None;
};

// Reads a cipher file as its restored body. The reader counts the CR and LF
// bytes it meets: a CR or LF is written as it is once four have gone before
// it, any other byte is written unscrambled once three have. For a file this
// program wrote, that drops exactly the two header lines and their CR LF
// pairs; a hostile file's lone LF in line 1 counts as well, as it always
// has. Reading ends at the first end mark. Blocks are filled whole with body
// until the file ends, so that every write of the restored file begins on a
// block boundary of the file.
class RestoredBody {
 public:
  // `size` is the cipher file's size as it was opened; `blockSize` the size
  // of every block Fill is handed.
  RestoredBody(InputFile& cipher, std::uint64_t size, std::size_t blockSize);

  // Fills a block: the body bytes, 0 at the end, nullopt on a read error.
  std::optional<std::size_t> Fill(char* block);

 private:
  // Turns `size` bytes just read into body in place; returns how many there
  // are, from `bytes` on.
  std::size_t TakeBody(unsigned char* bytes, std::size_t size);

  InputFile& cipher_;
  std::size_t blockSize_;
  std::size_t wholeSize_;
  int breaks_ = 0;
  bool ended_ = false;
};

// Bytes in memory read as a file: a cipher file or a source that never was
// on a disk. Its stamp is the same for as long as it lives; it has no time.
class BytesInput : public InputFile {
 public:
  explicit BytesInput(std::string_view bytes) : bytes_(bytes) {}

  std::optional<std::size_t> Read(char* buffer, std::size_t capacity) override;
  std::optional<FileStamp> Stamp() override;
  std::optional<std::int32_t> LastWriteTime() override { return std::nullopt; }
  bool Rewind() override {
    next_ = 0;
    return true;
  }

 private:
  std::string_view bytes_;
  std::size_t next_ = 0;
};
