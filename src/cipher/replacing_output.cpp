#include "cipher/replacing_output.h"

#include <utility>

#include "cipher/written_files.h"
#include "platform/file_names.h"
#include "platform/temporary_name.h"

namespace {

// A random name is taken only when someone put something there first, which
// is no accident: a few attempts are enough.
constexpr int LinkAttempts = 16;

}  // namespace

std::optional<ReplacingOutput> ReplacingOutput::Begin(FileServices& files,
                                                      const std::string& finalPath) {
  // The temporary file sits in the final name's folder, so that the rename
  // which puts it in place never crosses a file system.
  CreatedFile created = files.CreateTemporary(FolderPart(finalPath));
  if (created.file == nullptr) return std::nullopt;
  return ReplacingOutput(files, finalPath, std::move(created.file));
}

ReplacingOutput::ReplacingOutput(FileServices& files, std::string finalPath,
                                 std::unique_ptr<OutputFile> file)
    : files_(&files),
      finalPath_(std::move(finalPath)),
      file_(std::move(file)),
      identity_(file_->Identity()),
      named_(file_->Name()) {}

ReplacingOutput::ReplacingOutput(ReplacingOutput&& other) noexcept
    : files_(other.files_),
      finalPath_(std::move(other.finalPath_)),
      file_(std::move(other.file_)),
      identity_(other.identity_),
      named_(std::move(other.named_)),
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

bool ReplacingOutput::LinkUnderTemporaryName() {
  const std::string folder = FolderPart(finalPath_);
  for (int attempt = 0; attempt < LinkAttempts; ++attempt) {
    const std::string name = JoinPath(folder, TemporaryName());
    const FileError linked = file_->Link(name);
    if (linked == FileError::None) {
      named_ = name;
      return true;
    }
    if (linked != FileError::Exists) return false;
  }
  return false;
}

bool ReplacingOutput::FinalNameHeld() {
  const std::optional<std::string> held = files_->HeldName(finalPath_);
  return held && NameKey(*held) == NameKey(FileNamePart(finalPath_));
}

CommitResult ReplacingOutput::Placed(WrittenFiles* written) {
  done_ = true;
  if (file_ != nullptr && !file_->Close()) {
    // What was written did not all arrive; the file is not kept under the
    // final name, which now leads to it.
    file_.reset();
    if (files_->NameIdentity(finalPath_) == std::optional(identity_))
      (void)files_->Remove(finalPath_);
    return CommitResult::CannotWrite;
  }
  file_.reset();
  // A system may cut a name short or change it as it renames, and then
  // say nothing: the file is looked up again under the very name asked for.
  if (files_->NameIdentity(finalPath_) != std::optional(identity_) || !FinalNameHeld())
    return CommitResult::NotAtName;
  if (written != nullptr) written->Add(identity_);
  return CommitResult::Committed;
}

CommitResult ReplacingOutput::Commit(WrittenFiles* written, bool replace) {
  if (file_ == nullptr) return CommitResult::CannotWrite;
  // An earlier file of the name is only replaced by one that is on the disk,
  // so that a crash right after the run cannot leave neither. A new name
  // risks nothing older and is not waited for: a run goes as fast as a copy.
  // Told to replace nothing, the file is not looked for at all: the link or
  // move that puts the output in place fails on a taken name by itself.
  const bool replacing = replace && files_->Exists(finalPath_);
  if (replacing) {
    // A second name of a file this run wrote would put this output over
    // that one, and one of the two would be lost.
    const std::optional<FileIdentity> there = files_->NameIdentity(finalPath_);
    if (written != nullptr && there && written->Holds(*there)) {
      Discard();
      return CommitResult::AlreadyWritten;
    }
    // A name that reaches a file of another name is not the user's file
    // of that name: replacing it would replace some other file.
    if (!FinalNameHeld()) {
      Discard();
      return CommitResult::OtherName;
    }
  }
  if (!file_->TakePermissions(finalPath_) || (replacing && !file_->Sync())) {
    Discard();
    return CommitResult::CannotWrite;
  }
  if (named_.empty() && !replacing) {
    // A new name can be given to the unnamed file at once, and the file is
    // never seen under any other.
    const FileError linked = file_->Link(finalPath_);
    if (linked == FileError::None) {
      named_ = finalPath_;
      return Placed(written);
    }
    // Someone took the name meanwhile. A run that replaces nothing leaves
    // that file as it is; otherwise it is replaced like any other.
    if (linked != FileError::Exists || !replace) {
      Discard();
      return linked == FileError::Exists ? CommitResult::Exists : CommitResult::CannotWrite;
    }
  }
  if (named_.empty() && !LinkUnderTemporaryName()) {
    Discard();
    return CommitResult::CannotWrite;
  }
  // Only the file written here is put in place, never one that another
  // program slipped under the temporary name. The name is checked while the
  // file is still open, so that its identity cannot pass to a new file
  // meanwhile; it is closed before its name moves, as Windows wants it.
  if (files_->NameIdentity(named_) != std::optional(identity_) || !file_->Close()) {
    Discard();
    return CommitResult::CannotWrite;
  }
  // Without `replace` the move itself refuses a taken name, so that a file
  // put there by someone else at any moment before stays as it is.
  const FileError renamed =
      replace ? files_->Rename(named_, finalPath_) : files_->RenameToFree(named_, finalPath_);
  if (renamed != FileError::None) {
    Discard();
    if (renamed == FileError::Exists && !replace) return CommitResult::Exists;
    return renamed == FileError::ReadOnly ? CommitResult::ReadOnly : CommitResult::CannotWrite;
  }
  file_.reset();
  return Placed(written);
}

void ReplacingOutput::Discard() {
  if (done_) {
    file_.reset();
    return;
  }
  done_ = true;
  // A name that no longer leads to this file belongs to someone else now and
  // is left alone. It is looked at while the file is still open, when no
  // other file can have this one's identity.
  const bool ours = !named_.empty() && files_->NameIdentity(named_) == std::optional(identity_);
  // The file is closed before its name is removed: Windows refuses to remove
  // an open file. Nothing better can be done when even the removal fails;
  // the final name is untouched either way.
  file_.reset();
  if (ours) (void)files_->Remove(named_);
}
