#include "run/replacing_output.h"

#include <utility>

#include "platform/file_names.h"
#include "platform/temporary_name.h"
#include "run/written_files.h"

namespace {

// A random name is taken only when someone put something there first, which
// is no accident: a few attempts are enough.
constexpr int LinkAttempts = 16;

}  // namespace

std::optional<ReplacingOutput> ReplacingOutput::Begin(FileServices& files, const Folder& folder,
                                                      std::string finalName) {
  // The temporary file sits in the final name's folder, so that the rename
  // which puts it in place never crosses a file system.
  CreatedFile created = files.CreateTemporary(folder);
  if (created.file == nullptr) return std::nullopt;
  return ReplacingOutput(files, folder, std::move(finalName), std::move(created.file));
}

ReplacingOutput::ReplacingOutput(FileServices& files, const Folder& folder, std::string finalName,
                                 std::unique_ptr<OutputFile> file)
    : files_(&files),
      folder_(&folder),
      finalName_(std::move(finalName)),
      file_(std::move(file)),
      named_(file_->Name()) {}

ReplacingOutput::ReplacingOutput(ReplacingOutput&& other) noexcept
    : files_(other.files_),
      folder_(other.folder_),
      finalName_(std::move(other.finalName_)),
      file_(std::move(other.file_)),
      identity_(other.identity_),
      named_(std::move(other.named_)),
      error_(other.error_),
      done_(other.done_) {
  // The temporary file now belongs to this object alone.
  other.done_ = true;
}

ReplacingOutput::~ReplacingOutput() { Discard(); }

bool ReplacingOutput::Write(const char* data, std::size_t size) {
  if (file_ == nullptr) return false;
  if (file_->Write(data, size)) return true;
  error_ = files_->LastError();
  Discard();
  return false;
}

FileIdentity ReplacingOutput::Identity() {
  if (!identity_ && file_ != nullptr) identity_ = file_->Identity();
  return identity_.value_or(FileIdentity{});
}

bool ReplacingOutput::LinkUnderTemporaryName() {
  for (int attempt = 0; attempt < LinkAttempts; ++attempt) {
    const std::string name = TemporaryName();
    const FileError linked = file_->Link(name, LinkAs::Temporary);
    if (linked == FileError::None) {
      named_ = name;
      return true;
    }
    // Kept at each failure: when every name tried was taken, the system's
    // word on the last one is the reason.
    error_ = files_->LastError();
    if (linked != FileError::Exists) return false;
  }
  return false;
}

bool ReplacingOutput::FinalNameHeld() {
  const std::optional<std::string> held = files_->HeldName(*folder_, finalName_);
  return held && NameKey(*held) == NameKey(finalName_);
}

FileOutcome ReplacingOutput::Placed(const CommitPlan& plan) {
  done_ = true;
  // The identity is taken while the file is open: a close that fails must
  // be able to tell the file at the final name for this one.
  (void)Identity();
  if (file_ != nullptr && !file_->Close()) {
    // What was written did not all arrive; the file is not kept under the
    // final name, which now leads to it.
    error_ = files_->LastError();
    file_.reset();
    if (files_->NameIdentity(*folder_, finalName_) == identity_)
      (void)files_->Remove(*folder_, finalName_);
    return FileOutcome::CannotWrite;
  }
  // A system may cut a name short or change it as it renames, and then say
  // nothing: the file is looked up again under the very name asked for,
  // unless its folder keeps names exactly.
  const bool exact = files_->KeepsExactNames(*folder_);
  file_.reset();
  if (!exact && (files_->NameIdentity(*folder_, finalName_) != identity_ || !FinalNameHeld()))
    return FileOutcome::NotAtName;
  if (plan.written != nullptr) plan.written->Add(*identity_, plan.place);
  return FileOutcome::Written;
}

FileOutcome ReplacingOutput::MayReplace(const FileIdentity& there, const CommitPlan& plan) {
  FileOutcome result = FileOutcome::Written;
  // A second name of a file this run wrote would put this output over
  // that one, and one of the two would be lost.
  if (plan.written != nullptr && plan.written->Holds(there)) {
    result = FileOutcome::AlreadyWritten;
  } else if (!FinalNameHeld()) {
    // A name that reaches a file of another name is not the user's file of
    // that name: replacing it would replace some other file.
    result = FileOutcome::OtherName;
  } else if (!file_->TakePermissions(finalName_, there)) {
    error_ = files_->LastError();
    result = FileOutcome::CannotWrite;
    // Another program may have put a file of its own at the name since it
    // was looked at (a second run replacing the same outputs): that is not
    // the file whose rights were to be taken, and it stays as it is. The
    // failure is then no fault of the system's, whatever the system said
    // of the file that went.
    if (files_->NameIdentity(*folder_, finalName_) != std::optional(there)) {
      error_ = 0;
      result = FileOutcome::SwappedMeanwhile;
    }
  } else if (!file_->Sync()) {
    // An earlier file of the name is only replaced by one that is on the
    // disk, so that a crash right after the run cannot leave neither.
    error_ = files_->LastError();
    result = FileOutcome::CannotWrite;
  }
  if (result != FileOutcome::Written) Discard();
  return result;
}

FileOutcome ReplacingOutput::Commit(const CommitPlan& plan) {
  if (file_ == nullptr) return FileOutcome::CannotWrite;
  // Told to replace nothing, the file is not looked for at all: the link or
  // move that puts the output in place fails on a taken name by itself. A
  // name seen free a moment ago is tried as a free name first, the same
  // way, by a file that is linked to it, since the link fails on a name the
  // folder finds taken; a move over it would replace whatever the folder
  // finds by it now (a long name's short form, on Windows), so a named file
  // looks first. A new name risks nothing older and is not waited for: a
  // run goes as fast as a copy.
  std::optional<FileIdentity> there;
  if (plan.replace && (!plan.seenFree || !named_.empty()))
    there = files_->NameIdentity(*folder_, finalName_);
  if (there) {
    const FileOutcome may = MayReplace(*there, plan);
    if (may != FileOutcome::Written) return may;
  } else if (!file_->TakePermissions(finalName_, std::nullopt)) {
    error_ = files_->LastError();
    Discard();
    return FileOutcome::CannotWrite;
  }
  // The time goes with the file as it takes its name: a run killed right
  // after leaves a file that carries it, and nothing is set by name later.
  if (plan.date) [[maybe_unused]]
    const bool dated = file_->SetLastWriteTime(*plan.date);

  if (named_.empty() && !there) {
    // A new name can be given to the unnamed file at once, and the file is
    // never seen under any other.
    const FileError linked = file_->Link(finalName_, LinkAs::Final);
    if (linked == FileError::None) {
      named_ = finalName_;
      return Placed(plan);
    }
    // Someone took the name meanwhile. A run that replaces nothing leaves
    // that file as it is; otherwise it is replaced like any other, once it
    // is known what it is. A name the system refuses although nothing
    // stands under it (one it cuts short onto another) goes the way of a
    // rename, which the look afterwards judges.
    if (linked != FileError::Exists || !plan.replace) {
      if (linked != FileError::Exists) error_ = files_->LastError();
      Discard();
      return linked == FileError::Exists ? FileOutcome::Exists : FileOutcome::CannotWrite;
    }
    there = files_->NameIdentity(*folder_, finalName_);
    if (there) {
      const FileOutcome may = MayReplace(*there, plan);
      if (may != FileOutcome::Written) return may;
    }
  }
  if (named_.empty() && !LinkUnderTemporaryName()) {
    Discard();
    return FileOutcome::CannotWrite;
  }
  // Only the file written here is put in place, never one that another
  // program slipped under the temporary name. The name is checked while the
  // file is still open, so that its identity cannot pass to a new file
  // meanwhile.
  if (files_->NameIdentity(*folder_, named_) != std::optional(Identity())) {
    error_ = 0;
    Discard();
    return FileOutcome::SwappedMeanwhile;
  }
  // Without `replace` the move itself refuses a taken name, so that a file
  // put there by someone else at any moment before stays as it is. Where
  // the open file cannot be moved by its handle, it is closed first and
  // moved by its name.
  std::optional<FileError> moved = file_->MoveTo(finalName_, plan.replace);
  if (!moved) {
    if (!file_->Close()) {
      error_ = files_->LastError();
      Discard();
      return FileOutcome::CannotWrite;
    }
    file_.reset();
    moved = plan.replace ? files_->Rename(*folder_, named_, finalName_)
                         : files_->RenameToFree(*folder_, named_, finalName_);
  }
  if (*moved != FileError::None) {
    error_ = files_->LastError();
    Discard();
    if (*moved == FileError::Exists && !plan.replace) return FileOutcome::Exists;
    return *moved == FileError::ReadOnly ? FileOutcome::ReadOnly : FileOutcome::CannotWrite;
  }
  named_ = finalName_;
  return Placed(plan);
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
  const bool known = identity_.has_value() || file_ != nullptr;
  const bool ours = !named_.empty() && known &&
                    files_->NameIdentity(*folder_, named_) == std::optional(Identity());
  // The file is closed before its name is removed: Windows refuses to remove
  // an open file. Nothing better can be done when even the removal fails;
  // the final name is untouched either way.
  file_.reset();
  if (ours) (void)files_->Remove(*folder_, named_);
}
