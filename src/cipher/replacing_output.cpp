#include "cipher/replacing_output.h"

#include <utility>

#include "platform/file_names.h"

namespace {

// Temporary names are numbered within the process; a name that is taken,
// by another run of the program or a leftover of one that was stopped, is
// simply skipped. The bound only keeps a folder that refuses every name
// from looping for ever.
constexpr int MaxNameAttempts = 10000;
unsigned long lastTempNumber = 0;

}  // namespace

std::optional<ReplacingOutput> ReplacingOutput::Begin(FileServices& files,
                                                      const std::string& finalPath) {
  // The temporary file sits in the final name's folder, so that the rename
  // which puts it in place never crosses a file system.
  const std::string folder = FolderPart(finalPath);
  for (int attempt = 0; attempt < MaxNameAttempts; ++attempt) {
    std::string tempPath = folder + ".txtcip-" + std::to_string(++lastTempNumber) + ".tmp";
    CreatedFile created = files.CreateNew(tempPath);
    if (created.file != nullptr)
      return ReplacingOutput(files, finalPath, std::move(tempPath), std::move(created.file));
    if (created.error != FileError::Exists) return std::nullopt;
  }
  return std::nullopt;
}

ReplacingOutput::ReplacingOutput(FileServices& files, std::string finalPath, std::string tempPath,
                                 std::unique_ptr<OutputFile> file)
    : files_(&files),
      finalPath_(std::move(finalPath)),
      tempPath_(std::move(tempPath)),
      file_(std::move(file)) {}

ReplacingOutput::ReplacingOutput(ReplacingOutput&& other) noexcept
    : files_(other.files_),
      finalPath_(std::move(other.finalPath_)),
      tempPath_(std::move(other.tempPath_)),
      file_(std::move(other.file_)),
      done_(other.done_) {
  // The temporary file now belongs to this object alone.
  other.done_ = true;
}

ReplacingOutput::~ReplacingOutput() { Discard(); }

bool ReplacingOutput::Write(const char* data, std::size_t size) {
  if (file_ == nullptr) return false;
  if (file_->Write(data, size)) return true;
  Discard();
  return false;
}

bool ReplacingOutput::Commit() {
  if (file_ == nullptr) return false;
  std::unique_ptr<OutputFile> file = std::move(file_);
  // An earlier file of the name is only replaced by one that is on the disk,
  // so that a crash right after the run cannot leave neither. A new name
  // risks nothing older and is not waited for: a run goes as fast as a copy.
  const bool replacing = files_->Exists(finalPath_);
  if ((replacing && !file->Sync()) || !file->Close() ||
      files_->Rename(tempPath_, finalPath_) != FileError::None) {
    Discard();
    return false;
  }
  done_ = true;
  return true;
}

void ReplacingOutput::Discard() {
  file_.reset();
  if (done_) return;
  done_ = true;
  // Nothing better can be done when even the removal fails; the final name
  // is untouched either way, and the leftover has a name no run takes.
  (void)files_->Remove(tempPath_);
}
