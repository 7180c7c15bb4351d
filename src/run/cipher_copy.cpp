#include "run/cipher_copy.h"

#include <functional>
#include <string>
#include <utility>

#include "platform/file_names.h"

namespace {

// Whether the file read through `file` from `before` on is, now that it has
// been read to its end, still the same version, and still the one its name
// leads to: another program may have cut it short, added to it or put
// another file in its place meanwhile.
bool UnchangedSince(FileServices& files, InputFile& file, const SourceEntry& entry,
                    const FileStamp& before) {
  return file.Stamp() == std::optional(before) &&
         files.Stamp(entry.folder, entry.name, entry.links) == std::optional(before);
}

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

// Writes to `output`, counting what it wrote.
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

// A file that was not written, and the system's error behind it (0 for none).
FileWrite Failed(FileOutcome outcome, SystemError error) {
  FileWrite write;
  write.outcome = outcome;
  write.error = error;
  return write;
}

// Puts a copy's output in place and tells what became of it in `outcome`:
// its size once written, the system's error when it could not be.
void CommitCopy(ReplacingOutput& out, const CommitPlan& plan, std::uint64_t bytes,
                FileWrite& outcome) {
  outcome.outcome = out.Commit(plan);
  if (outcome.outcome == FileOutcome::Written) outcome.bytes = bytes;
  if (outcome.outcome == FileOutcome::CannotWrite) outcome.error = out.Error();
}

}  // namespace

FileWrite WriteCipherFile(FileServices& files, const SourceEntry& source, const TargetEntry& output,
                          CipherWrite how) {
  std::unique_ptr<InputFile> in = files.OpenRead(source.folder, source.name, source.links);
  const std::optional<FileStamp> before =
      in == nullptr ? std::nullopt : std::optional<FileStamp>(in->Stamp());
  if (!before) return Failed(FileOutcome::Unreadable, files.LastError());
  FileWrite outcome;
  const std::int32_t date = how.date ? *how.date : in->LastWriteTime().value_or(-1);
  outcome.date = date;
  std::optional<ReplacingOutput> out = ReplacingOutput::Begin(files, output.folder, output.name);
  if (!out) {
    outcome.error = files.LastError();
    return outcome;
  }

  std::string header = CipherHeader(how.password, how.extension, date);
  // A header of a block or more (no source name makes one) goes ahead in
  // whole blocks; the first block to fill begins with the rest of it.
  const std::size_t ahead = header.size() / BlockSize * BlockSize;
  if (ahead > 0 && !out->Write(header.data(), ahead)) {
    outcome.error = out->Error();
    return outcome;
  }
  std::uint64_t bytes = ahead;
  header.erase(0, ahead);

  SourceBody blocks(*in, std::move(header), BlockSize);
  SystemError readError = 0;
  switch (CopyBlocks(ReaderOf(files, blocks, readError), WriterOf(*out, bytes),
                     how.threads.value_or(CopyThreadsFor(before->size)))) {
    case CopyEnd::FillStopped:
      if (blocks.Refusal() == SourceRefusal::CannotCarry) {
        outcome.outcome = FileOutcome::CannotCarry;
      } else {
        outcome.outcome = FileOutcome::Unreadable;
        outcome.error = readError;
      }
      return outcome;
    case CopyEnd::WriteFailed:
      outcome.error = out->Error();
      return outcome;
    case CopyEnd::Complete:
      break;
  }
  if (!UnchangedSince(files, *in, source, *before)) {
    outcome.outcome = FileOutcome::Changed;
    return outcome;
  }
  if (how.time == OutputTime::SourceDate) how.commit.date = date;
  CommitCopy(*out, how.commit, bytes, outcome);
  return outcome;
}

std::optional<HeaderLines> ReadHeaderLines(FileServices& files, const SourceEntry& cipher) {
  std::unique_ptr<InputFile> file = files.OpenRead(cipher.folder, cipher.name, cipher.links);
  if (file == nullptr) return std::nullopt;
  return ReadHeaderLines(*file);
}

FileWrite ExtractBody(FileServices& files, const SourceEntry& cipher, const TargetEntry& output,
                      BodyRestore how) {
  // A file kept open since its header was read is that very file: whether
  // it is still as the header found it is told by its stamp once it is read.
  std::unique_ptr<InputFile> in;
  std::optional<FileStamp> before;
  if (how.opened != nullptr && how.headerStamp && how.opened->Rewind()) {
    in = std::move(how.opened);
    before = how.headerStamp;
  } else {
    how.opened.reset();
    in = files.OpenRead(cipher.folder, cipher.name, cipher.links);
    if (in != nullptr) before = in->Stamp();
    if (!before) return Failed(FileOutcome::Unreadable, files.LastError());
    // The header that was checked must be the header of the body restored.
    if (how.headerStamp && *how.headerStamp != *before) return Failed(FileOutcome::Changed, 0);
  }
  std::optional<ReplacingOutput> out = ReplacingOutput::Begin(files, output.folder, output.name);
  if (!out) return Failed(FileOutcome::CannotWrite, files.LastError());

  std::uint64_t bytes = 0;
  RestoredBody blocks(*in, before->size, BlockSize);
  SystemError readError = 0;
  switch (CopyBlocks(ReaderOf(files, blocks, readError), WriterOf(*out, bytes),
                     how.threads.value_or(CopyThreadsFor(before->size)))) {
    case CopyEnd::FillStopped:
      return Failed(FileOutcome::Unreadable, readError);
    case CopyEnd::WriteFailed:
      return Failed(FileOutcome::CannotWrite, out->Error());
    case CopyEnd::Complete:
      break;
  }
  if (!UnchangedSince(files, *in, cipher, *before)) return Failed(FileOutcome::Changed, 0);
  FileWrite outcome;
  CommitCopy(*out, how.commit, bytes, outcome);
  return outcome;
}

FileWrite WriteCipherFile(FileServices& files, const std::string& sourcePath,
                          const std::string& outputPath, CipherWrite how) {
  const PathEntry source = OpenPathEntry(files, sourcePath);
  if (source.folder == nullptr) return Failed(FileOutcome::Unreadable, files.LastError());
  const PathEntry output = OpenPathEntry(files, outputPath);
  if (output.folder == nullptr) return Failed(FileOutcome::CannotWrite, files.LastError());
  return WriteCipherFile(files, SourceEntry{*source.folder, source.name, Links::Follow},
                         TargetEntry{*output.folder, output.name}, how);
}

FileWrite ExtractBody(FileServices& files, const std::string& cipherPath,
                      const std::string& outputPath, BodyRestore how) {
  const PathEntry cipher = OpenPathEntry(files, cipherPath);
  if (cipher.folder == nullptr) return Failed(FileOutcome::Unreadable, files.LastError());
  const PathEntry output = OpenPathEntry(files, outputPath);
  if (output.folder == nullptr) return Failed(FileOutcome::CannotWrite, files.LastError());
  return ExtractBody(files, SourceEntry{*cipher.folder, cipher.name, Links::Follow},
                     TargetEntry{*output.folder, output.name}, std::move(how));
}

std::optional<HeaderLines> ReadHeaderLines(FileServices& files, const std::string& cipherPath) {
  const PathEntry cipher = OpenPathEntry(files, cipherPath);
  if (cipher.folder == nullptr) return std::nullopt;
  return ReadHeaderLines(files, SourceEntry{*cipher.folder, cipher.name, Links::Follow});
}
