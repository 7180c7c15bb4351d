#pragma once

// The .CIP file format: a header line (the password, a space and the source
// extension, each byte scrambled, then CR LF), a date line (the source's
// last-write time as signed decimal MS-DOS date and time, then CR LF), and
// the source's bytes with every byte but CR and LF scrambled. There is no
// magic number, no length and no trailer.
//
// Every reading follows the text conventions the format was made for: reading
// ends at the end of the file or at its first byte 26; a line ends at a CR,
// and an LF right after that CR belongs to the break; a lone LF is an
// ordinary byte.
//
// Files are streamed in large blocks: memory stays the same whatever their
// size. This header does not decide which files are read or written; the runs
// do.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "format/cipher_layout.h"
#include "run/block_copy.h"
#include "run/replacing_output.h"
#include "platform/file_services.h"

// Whether the whole of a source comes back exactly: none of the three bytes
// above, and no byte 26 except as the very last byte (the text end mark,
// which is dropped).
bool CanCarry(std::string_view wholeSource);

// Whether bytes can stand in the header line (a password, an extension) and
// be read back as they are: no NUL or other control byte (DEL included), and
// none that the scramble turns into a line break or the end mark (0xFF,
// which no CP932 text holds, besides the control bytes 0x02 and 0x0F).
bool CanStoreInHeader(std::string_view bytes);

// The header line's text before its CR LF, unscrambled:
// password + " " + extension. The extension is CP932 bytes.
std::string HeaderText(std::string_view password, std::string_view extension);

enum class CipherWriteResult {
  Written,
  SourceUnreadable,  // the source cannot be opened or read
  SourceChanged,     // the source changed, or another file took its name, while it was read
  CannotCarry,       // CanCarry refuses the source's bytes
  CannotWrite,       // the cipher file cannot be created or written
  AlreadyWritten,    // the output name leads to a file the same run has written
  OtherName,         // the output name leads to a file of another name
  ReadOnly,          // the file of the output name is read-only and stays as it is
  NotAtName,         // once put in place, the cipher file is not found under its name
  Exists,            // not to replace anything, and a file took the output name meanwhile
};

// A file a run reads: a name in an open folder, and whether a link there is
// followed (a file the user named) or not (a file met in a walk).
struct SourceEntry {
  const Folder& folder;
  const std::string& name;
  Links links = Links::Follow;
};

// A file a run writes: a name in an open folder.
struct TargetEntry {
  const Folder& folder;
  const std::string& name;
};

// Which time a cipher file is given as it is put in place.
enum class OutputTime {
  AsWritten,   // the time of its writing
  SourceDate,  // the date its header stores, when that is a valid packed time
};

struct CipherWrite {
  // The date the header stores; nullopt takes the source's own, as the file
  // read had it when it was opened (-1 when it cannot be packed).
  std::optional<std::int32_t> date;
  OutputTime time = OutputTime::AsWritten;
  // Forces one way of copying the bytes, which changes how they are copied,
  // never what is written or the result; by default the source's size
  // chooses (CopyThreadsFor).
  std::optional<CopyThreads> threads;
  CommitPlan commit;
};

struct CipherWriteOutcome {
  CipherWriteResult result = CipherWriteResult::CannotWrite;
  std::uint64_t bytes = 0;           // the cipher file's size, once written
  std::optional<std::int32_t> date;  // the date its header stores, once the source is open
  // The system's error behind SourceUnreadable or CannotWrite; 0 when the
  // system told none.
  SystemError error = 0;
};

// Writes the cipher file of `source` to `output` through a ReplacingOutput:
// on any failure nothing replaces an earlier file of that name. `password`
// is 7 CP932 bytes, `extension` the source's extension in CP932 (dot
// included, or empty).
CipherWriteOutcome WriteCipherFile(FileServices& files, const TargetEntry& output,
                                   std::string_view password, std::string_view extension,
                                   const SourceEntry& source, CipherWrite how);

// The same by paths, for a file on its own: each folder is opened by its
// path. `date` is the source's packed time or -1; `written` and `replace`
// are as in CommitPlan.
CipherWriteResult WriteCipherFile(FileServices& files, const std::string& outputPath,
                                  std::string_view password, std::string_view extension,
                                  std::int32_t date, const std::string& sourcePath,
                                  std::optional<CopyThreads> threads = std::nullopt,
                                  WrittenFiles* written = nullptr, bool replace = true);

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

// nullopt when the file cannot be opened or read.
std::optional<HeaderLines> ReadHeaderLines(FileServices& files, const SourceEntry& cipher);
// The header of a file open already, read from where it stands (its start).
std::optional<HeaderLines> ReadHeaderLines(InputFile& cipher);
std::optional<HeaderLines> ReadHeaderLines(FileServices& files, const std::string& cipherPath);

// Bytes 1 to 7 of line 1, unscrambled; nullopt when the line is shorter.
std::optional<std::string> StoredPassword(std::string_view line1);
// Bytes 9 onward of line 1, unscrambled (CP932); empty for 8 bytes or fewer.
// Byte 8, the scrambled space, is skipped without being looked at.
std::string StoredExtension(std::string_view line1);
// Line 2 as a signed 32-bit integer: leading spaces, an optional "+" or "-",
// then decimal digits to the end of the line, or "$" and hexadecimal digits.
// nullopt for anything else, an empty line, or a magnitude above 2147483647.
std::optional<std::int32_t> StoredDate(std::string_view line2);

enum class ExtractResult {
  Extracted,
  CipherUnreadable,  // the cipher file cannot be opened or read
  CipherChanged,   // the cipher file is not the one its header was read from, or changed while read
  CannotWrite,     // the output cannot be created, written or put in place
  AlreadyWritten,  // the output name leads to a file the same run has written
  OtherName,       // the output name leads to a file of another name
  ReadOnly,        // the file of the output name is read-only and stays as it is
  NotAtName,       // once put in place, the restored file is not found under its name
  Exists,          // not to replace anything, and a file took the output name meanwhile
};

struct ExtractOutcome {
  ExtractResult result = ExtractResult::CannotWrite;
  std::uint64_t bytes = 0;  // the restored file's size, once written
  // The system's error behind CipherUnreadable or CannotWrite; 0 when the
  // system told none.
  SystemError error = 0;
};

// Writes the restored body of `cipher` to `output` through a
// ReplacingOutput. The reader counts the CR and LF bytes it meets: a CR or LF
// is written as it is once four have gone before it, any other byte is
// written unscrambled once three have. For a file this program wrote, that
// drops exactly the two header lines and their CR LF pairs; a hostile file's
// lone LF in line 1 counts as well, as it always has. With `headerStamp`,
// the stamp its header was read with, the file must still be that file.
// `threads` is as in CipherWrite. `opened` is the file its header was read
// from, still open, when the caller kept it: it is read again from its
// start rather than opened anew, and must still be as its header found it.
ExtractOutcome ExtractBody(FileServices& files, const SourceEntry& cipher,
                           const TargetEntry& output, const std::optional<FileStamp>& headerStamp,
                           std::optional<CopyThreads> threads, const CommitPlan& commit,
                           std::unique_ptr<InputFile> opened = nullptr);

// The same by paths, for a file on its own.
ExtractResult ExtractBody(FileServices& files, const std::string& cipherPath,
                          const std::string& outputPath,
                          const std::optional<FileStamp>& headerStamp = std::nullopt,
                          std::optional<CopyThreads> threads = std::nullopt,
                          WrittenFiles* written = nullptr, bool replace = true);
