#pragma once

// Cipher files on disk: a source's cipher file written, and a cipher file's
// body restored, each to a file of its own through a ReplacingOutput, and
// a cipher file's header read from its folder. The bytes are the format's
// (format/cipher_file.h); here they are opened, copied in blocks, checked
// against the files' stamps and put in place.
//
// Files are streamed in large blocks: memory stays the same whatever their
// size. This header does not decide which files are read or written; the run
// engine does.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "format/cipher_file.h"
#include "platform/file_services.h"
#include "run/block_copy.h"
#include "run/file_outcome.h"
#include "run/replacing_output.h"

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

// How a cipher file is written.
struct CipherWrite {
  std::string_view password;   // 7 CP932 bytes
  std::string_view extension;  // the source's extension in CP932, dot included, or empty
  // The date the header stores; nullopt takes the source's own, as the file
  // read had it when it was opened (-1 when it cannot be packed).
  std::optional<std::int32_t> date;
  OutputTime time = OutputTime::AsWritten;
  // Forces one way of copying the bytes, which changes how they are copied,
  // never what is written or the outcome; by default the file's size
  // chooses (CopyThreadsFor).
  std::optional<CopyThreads> threads;
  CommitPlan commit;
};

// How a cipher file's body is restored.
struct BodyRestore {
  // The stamp its header was read with: the file must still be that file.
  std::optional<FileStamp> headerStamp;
  // As in CipherWrite.
  std::optional<CopyThreads> threads;
  CommitPlan commit;
  // The file its header was read from, still open, when the caller kept it:
  // it is read again from its start rather than opened anew, and must still
  // be as its header found it.
  std::unique_ptr<InputFile> opened;
};

// What became of a file written.
struct FileWrite {
  // Written, or else Unreadable, Changed, CannotCarry (a cipher file only),
  // CannotWrite, or the commit's refusals (AlreadyWritten, OtherName,
  // ReadOnly, NotAtName, Exists).
  FileOutcome outcome = FileOutcome::CannotWrite;
  std::uint64_t bytes = 0;  // the output's size, once written
  // A cipher file's: the date its header stores, once the source is open.
  std::optional<std::int32_t> date;
  // The system's error behind Unreadable or CannotWrite; 0 when the system
  // told none.
  SystemError error = 0;
};

// Writes the cipher file of `source` to `output`: on any failure nothing
// replaces an earlier file of that name. The source is checked as it
// streams: a byte the body cannot carry, or an end mark with anything after
// it, drops the output unfinished.
FileWrite WriteCipherFile(FileServices& files, const SourceEntry& source, const TargetEntry& output,
                          CipherWrite how);

// Writes the restored body of `cipher` to `output` (format/cipher_file.h,
// RestoredBody): on any failure nothing replaces an earlier file of that
// name.
FileWrite ExtractBody(FileServices& files, const SourceEntry& cipher, const TargetEntry& output,
                      BodyRestore how);

// The header of the cipher file at an entry; nullopt when the file cannot be
// opened or read.
std::optional<HeaderLines> ReadHeaderLines(FileServices& files, const SourceEntry& cipher);

// The same by paths, for a file on its own: each folder is opened by its
// path, and a link at the file's name is followed.
FileWrite WriteCipherFile(FileServices& files, const std::string& sourcePath,
                          const std::string& outputPath, CipherWrite how);
FileWrite ExtractBody(FileServices& files, const std::string& cipherPath,
                      const std::string& outputPath, BodyRestore how = {});
std::optional<HeaderLines> ReadHeaderLines(FileServices& files, const std::string& cipherPath);
