/*
 * Injects faults into real file services by wrapping the files they return and by intercepting a
 * few calls. OpenRead wraps the input in FaultyInput only when its path has a read limit, a change
 * at the end or an unreadable time. CreateTemporary wraps every created output in FaultyOutput,
 * which draws on the owner's shared diskSpace, syncs and writeEnds. List, CreateTemporary and
 * NameIdentity each give takenAfterLook its chance to fire. Each one-shot hook clears itself
 * before it acts, and each injected failure sets the system's error number first.
 */
#include "faulty_file_services.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <cerrno>
#endif

#include <filesystem>
#include <fstream>
#include <limits>

#include "forwarding_output.h"
#include "platform/file_names.h"
#include "temp_folder.h"

namespace {

// An injected fault leaves the system's error as the system would leave it
// for the real one, where LastError finds it.
template <typename T>
T Failing(SystemFault fault, T result) {
#ifdef _WIN32
  // The error is set just before the failing result is returned, so a check the caller makes right
  // after the call finds this fault.
  SetLastError(static_cast<DWORD>(FaultyFileServices::ErrorOf(fault)));
#else
  errno = FaultyFileServices::ErrorOf(fault);
#endif
  return result;
}

// Reads fail once the byte budget is spent, a byte can be appended to the file at its first end,
// and the write time can be hidden. Everything else is left to the real input.
class FaultyInput : public InputFile {
 public:
  FaultyInput(std::unique_ptr<InputFile> real, std::string path, std::uint64_t budget,
              bool changeAtEnd, bool timeUnreadable)
      : real_(std::move(real)),
        path_(std::move(path)),
        budget_(budget),
        changeAtEnd_(changeAtEnd),
        timeUnreadable_(timeUnreadable) {}

  std::optional<std::size_t> Read(char* buffer, std::size_t capacity) override {
    // A spent budget makes the read fail rather than return 0, so the reader sees an error, not an
    // end of file. For example, a budget of 10 with reads of 8: the first read gets 8, the second
    // is asked for 2, and the third fails. A file shorter than its budget simply ends.
    if (budget_ == 0) return Failing(SystemFault::ReadError, std::optional<std::size_t>());
    std::size_t asked = capacity;
    if (asked > budget_) asked = static_cast<std::size_t>(budget_);
    std::optional<std::size_t> got = real_->Read(buffer, asked);
    if (got) budget_ -= *got;
    // A read of 0 is the end of the file. The byte is appended by path, once, so the file changes
    // after it was read through but while it is still open.
    if (got == std::optional<std::size_t>(0) && changeAtEnd_) {
      changeAtEnd_ = false;
      std::ofstream(FsPath(path_), std::ios::binary | std::ios::app) << 'x';
    }
    return got;
  }

  std::optional<FileStamp> Stamp() override { return real_->Stamp(); }
  std::optional<std::int32_t> LastWriteTime() override {
    // Only the write time is hidden; Stamp still comes from the real file.
    return timeUnreadable_ ? std::nullopt : real_->LastWriteTime();
  }

 private:
  std::unique_ptr<InputFile> real_;
  std::string path_;
  std::uint64_t budget_;
  bool changeAtEnd_;
  bool timeUnreadable_;
};

// Holds a reference to the owning services, which must outlive it, because disk space, syncs and
// write ends are kept there for all created files together.
class FaultyOutput : public ForwardingOutput {
 public:
  FaultyOutput(std::unique_ptr<OutputFile> real, FaultyFileServices& owner)
      : ForwardingOutput(std::move(real)), owner_(owner) {}

  bool Write(const char* data, std::size_t size) override {
    if (owner_.diskSpace) {
      // A write is charged against what every created file has already taken. For example, with 5
      // bytes left, an 8-byte write puts 5 bytes on disk, leaves 0, and fails as on a full disk.
      if (size > *owner_.diskSpace) {
        // A full disk takes what fits, then fails.
        std::size_t fits = static_cast<std::size_t>(*owner_.diskSpace);
        // No partial write is tried when nothing fits, and the space drops to 0 only if the
        // partial write succeeded.
        if (fits > 0 && Real().Write(data, fits)) *owner_.diskSpace = 0;
        return Failing(SystemFault::DiskFull, false);
      }
      *owner_.diskSpace -= size;
    }
    if (!Real().Write(data, size)) return false;
    written_ += size;
    // Each file counts from its own start, so writes of two files interleave in one list.
    owner_.writeEnds.push_back(written_);
    return true;
  }

  bool Sync() override {
    ++owner_.syncs;
    // The real sync runs and is counted even when the fault then makes it fail.
    return Real().Sync() && (!owner_.syncFails || Failing(SystemFault::WriteError, false));
  }

  bool Close() override {
    bool closed = Real().Close();
    // The real close always runs first, so the file is closed even when closeFails reports a
    // failure.
    return closed && (!owner_.closeFails || Failing(SystemFault::WriteError, false));
  }

  // A file is moved by its name, through the services, where the faults
  // of a move are made.
  std::optional<FileError> MoveTo(const std::string&, bool) override { return std::nullopt; }

 private:
  FaultyFileServices& owner_;
  std::uint64_t written_ = 0;
};

}  // namespace

std::unique_ptr<InputFile> FaultyFileServices::OpenRead(const Folder& folder,
                                                        const std::string& name, Links links) {
  const std::string path = JoinPath(folder.Path(), name);
  // Fails before the real open, so the file is never opened.
  if (unopenable.count(path) != 0) return Failing(SystemFault::AccessDenied, nullptr);
  std::unique_ptr<InputFile> real = FileServicesWrapper::OpenRead(folder, name, links);
  auto limit = readFailsAfter.find(path);
  const bool changes = changedWhileRead.count(path) != 0;
  const bool timeless = timeUnreadable.count(path) != 0;
  // A failed real open, or a path with no fault set, is returned without a wrapper.
  if (real == nullptr || (limit == readFailsAfter.end() && !changes && !timeless)) return real;
  const std::uint64_t budget =
      limit == readFailsAfter.end() ? std::numeric_limits<std::uint64_t>::max() : limit->second;
  return std::make_unique<FaultyInput>(std::move(real), path, budget, changes, timeless);
}

CreatedFile FaultyFileServices::CreateTemporary(const Folder& folder) {
  CreatedFile created = FileServicesWrapper::CreateTemporary(folder);
  if (created.file != nullptr)
    created.file = std::make_unique<FaultyOutput>(std::move(created.file), *this);
  // Taken after the creation, so the other program's file turns up once the run has begun to write
  // in that folder.
  TakeAfterLookIn(folder);
  return created;
}

std::optional<std::vector<FolderEntry>> FaultyFileServices::List(const Folder& folder) {
  std::optional<std::vector<FolderEntry>> entries = FileServicesWrapper::List(folder);
  TakeAfterLookIn(folder);
  return entries;
}

std::optional<FileIdentity> FaultyFileServices::NameIdentity(const Folder& folder,
                                                             const std::string& name) {
  const std::string path = JoinPath(folder.Path(), name);
  // Only names starting with .txtcip- are taken for the run's temporaries. The swap comes before
  // the real lookup, so that lookup already sees the other program's file.
  if (swapTemporaryName && name.rfind(".txtcip-", 0) == 0) {
    // The other program's file goes in under the run's temporary name at
    // the last moment before the run looks at it.
    swapTemporaryName = false;
    std::filesystem::remove(FsPath(path));
    std::ofstream(FsPath(path), std::ios::binary) << "not the run's";
  }
  std::optional<FileIdentity> identity = FileServicesWrapper::NameIdentity(folder, name);
  // After the lookup, so the name the run looked at changes right behind its look.
  TakeAfterLook(path);
  return identity;
}

void FaultyFileServices::TakeAfterLookIn(const Folder& folder) {
  // Both sides are put in the same form: the folder part of the taken path, and the folder's path
  // joined with an empty name.
  if (takenAfterLook && FsPath(FolderPart(*takenAfterLook)) == FsPath(JoinPath(folder.Path(), "")))
    TakeAfterLook(std::string(*takenAfterLook));
}

void FaultyFileServices::TakeAfterLook(const std::string path) {
  if (takenAfterLook != path) return;
  takenAfterLook.reset();
  // Removed and written anew, so the path holds another program's content whatever stood there
  // before.
  std::filesystem::remove(FsPath(path));
  std::ofstream(FsPath(path), std::ios::binary) << "another program's";
}

FileError FaultyFileServices::Rename(const Folder& folder, const std::string& from,
                                     const std::string& to) {
  // The existence check goes through the wrapper's base, not this class's NameIdentity, so it
  // neither fires takenAfterLook nor swaps a temporary name.
  if (renameFails ||
      (replacingRenameFails && FileServicesWrapper::NameIdentity(folder, to).has_value()))
    return Failing(SystemFault::AccessDenied, FileError::Other);
  return FileServicesWrapper::Rename(folder, from, to);
}

SystemError FaultyFileServices::ErrorOf(SystemFault fault) {
  switch (fault) {
#ifdef _WIN32
    case SystemFault::DiskFull:
      return ERROR_DISK_FULL;
    case SystemFault::AccessDenied:
      return ERROR_ACCESS_DENIED;
    case SystemFault::ReadError:
      return ERROR_READ_FAULT;
    case SystemFault::WriteError:
      return ERROR_WRITE_FAULT;
#else
    case SystemFault::DiskFull:
      return ENOSPC;
    case SystemFault::AccessDenied:
      return EACCES;
    case SystemFault::ReadError:
    // On POSIX, read and write faults share one error number.
    case SystemFault::WriteError:
      return EIO;
#endif
  }
  // Returns 0 for a value outside the enumeration.
  return 0;
}
