/*
 * Counts the folders and input files these services hand out, and refuses an open once the two
 * together reach the limit. Each open first asks Room(), then passes the call to the host and
 * wraps what comes back in a CountedFolder or a CountedInput. The wrapper's constructor adds to
 * the count and its destructor takes it away, so a count falls only when the caller destroys the
 * wrapper. Every call that takes a folder unwraps it with Host() first, so the host sees only its
 * own folders.
 */
#include "support/limited_open_files.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <cerrno>
#endif

// Takes the host folder's path and identity as its own, and records that path in the owner's
// multiset for as long as it lives. Two open folders at the same path are both counted.
class LimitedOpenFiles::CountedFolder : public Folder {
 public:
  CountedFolder(std::unique_ptr<Folder> host, LimitedOpenFiles& owner)
      : Folder(host->Path(), host->Identity()), host_(std::move(host)), owner_(owner) {
    owner_.folders_.insert(Path());
  }
  // Erases a single copy of the path, so another folder still open at the same path stays counted.
  ~CountedFolder() override { owner_.folders_.erase(owner_.folders_.find(Path())); }

  const Folder& Host() const { return *host_; }

 private:
  std::unique_ptr<Folder> host_;
  // Held by reference, so the owner must outlive every folder and input file it gives.
  LimitedOpenFiles& owner_;
};

// Forwards every read call unchanged; only its lifetime matters, keeping inputs_ one higher while
// it exists.
class LimitedOpenFiles::CountedInput : public InputFile {
 public:
  CountedInput(std::unique_ptr<InputFile> host, LimitedOpenFiles& owner)
      : host_(std::move(host)), owner_(owner) {
    ++owner_.inputs_;
  }
  ~CountedInput() override { --owner_.inputs_; }

  std::optional<std::size_t> Read(char* buffer, std::size_t capacity) override {
    return host_->Read(buffer, capacity);
  }
  std::optional<FileStamp> Stamp() override { return host_->Stamp(); }
  std::optional<std::int32_t> LastWriteTime() override { return host_->LastWriteTime(); }
  bool Rewind() override { return host_->Rewind(); }

 private:
  std::unique_ptr<InputFile> host_;
  LimitedOpenFiles& owner_;
};

// Example: with limit 2 and one folder and one input open, 1 + 1 < 2 is false, so a third open is
// refused and refused_ becomes 1. The error is set where the system's own would be read.
bool LimitedOpenFiles::Room() {
  if (folders_.size() + inputs_ < limit_) return true;
  ++refused_;
#ifdef _WIN32
  SetLastError(ERROR_TOO_MANY_OPEN_FILES);
#else
  errno = EMFILE;
#endif
  return false;
}

// The cast is unchecked, so the folder must be a CountedFolder these services made.
const Folder& LimitedOpenFiles::Host(const Folder& folder) {
  return static_cast<const CountedFolder&>(folder).Host();
}

// A failed open passes through with its error untouched and is not counted.
OpenedFolder LimitedOpenFiles::Counted(OpenedFolder opened) {
  if (opened.folder != nullptr)
    opened.folder = std::make_unique<CountedFolder>(std::move(opened.folder), *this);
  return opened;
}

OpenedFolder LimitedOpenFiles::OpenFolder(const std::string& path) {
  // Refused before the host is asked, so nothing is opened and the result has no folder and made
  // false.
  if (!Room()) return {nullptr, FileError::TooManyOpen, false};
  return Counted(FileServicesWrapper::OpenFolder(path));
}

OpenedFolder LimitedOpenFiles::OpenSubfolder(const Folder& parent, const std::string& name) {
  if (!Room()) return {nullptr, FileError::TooManyOpen, false};
  return Counted(FileServicesWrapper::OpenSubfolder(Host(parent), name));
}

OpenedFolder LimitedOpenFiles::MakeSubfolder(const Folder& parent, const std::string& name) {
  if (!Room()) return {nullptr, FileError::TooManyOpen, false};
  return Counted(FileServicesWrapper::MakeSubfolder(Host(parent), name));
}

std::unique_ptr<InputFile> LimitedOpenFiles::OpenRead(const Folder& folder, const std::string& name,
                                                      Links links) {
  // Checked before the host opens anything. When the host fails, null comes back uncounted, with
  // the host's own error left in place.
  if (!Room()) return nullptr;
  std::unique_ptr<InputFile> file = FileServicesWrapper::OpenRead(Host(folder), name, links);
  if (file == nullptr) return nullptr;
  return std::make_unique<CountedInput>(std::move(file), *this);
}

// Calls that keep nothing open pass straight to the host with the unwrapped folder and are never
// limited.
std::optional<std::vector<FolderEntry>> LimitedOpenFiles::List(const Folder& folder) {
  return FileServicesWrapper::List(Host(folder));
}

bool LimitedOpenFiles::KeepsExactNames(const Folder& folder) {
  return FileServicesWrapper::KeepsExactNames(Host(folder));
}

EntryKind LimitedOpenFiles::KindOf(const Folder& folder, const std::string& name) {
  return FileServicesWrapper::KindOf(Host(folder), name);
}

std::optional<FileIdentity> LimitedOpenFiles::NameIdentity(const Folder& folder,
                                                           const std::string& name) {
  return FileServicesWrapper::NameIdentity(Host(folder), name);
}

std::optional<FileStamp> LimitedOpenFiles::Stamp(const Folder& folder, const std::string& name,
                                                 Links links) {
  return FileServicesWrapper::Stamp(Host(folder), name, links);
}

std::optional<std::string> LimitedOpenFiles::HeldName(const Folder& folder,
                                                      const std::string& name) {
  return FileServicesWrapper::HeldName(Host(folder), name);
}

// The output file made here is not counted; only folders and input files are.
CreatedFile LimitedOpenFiles::CreateTemporary(const Folder& folder) {
  return FileServicesWrapper::CreateTemporary(Host(folder));
}

FileError LimitedOpenFiles::Rename(const Folder& folder, const std::string& from,
                                   const std::string& to) {
  return FileServicesWrapper::Rename(Host(folder), from, to);
}

FileError LimitedOpenFiles::RenameToFree(const Folder& folder, const std::string& from,
                                         const std::string& to) {
  return FileServicesWrapper::RenameToFree(Host(folder), from, to);
}

bool LimitedOpenFiles::Remove(const Folder& folder, const std::string& name) {
  return FileServicesWrapper::Remove(Host(folder), name);
}

bool LimitedOpenFiles::RemoveUnheld(const Folder& folder, const std::string& name) {
  return FileServicesWrapper::RemoveUnheld(Host(folder), name);
}
