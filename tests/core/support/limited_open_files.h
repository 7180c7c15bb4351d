#pragma once

// File services that let a run hold only so many folders and input files
// open at once, as a process at its limit of open files does: an open
// beyond it fails as the system fails it (FileError::TooManyOpen and the
// host's error for it), and is counted. The folders and input files it
// gives are its own, each over the host's, so that it knows when each is
// closed; it hands the host its own back.

#include <cstddef>
#include <memory>
#include <set>
#include <string>

#include "support/file_services_wrapper.h"

class LimitedOpenFiles : public WrappedHost {
 public:
  // At most `limit` folders and input files together open at a time.
  explicit LimitedOpenFiles(std::size_t limit) : limit_(limit) {}

  // How many opens it refused.
  int Refused() const { return refused_; }
  // The paths of the folders open now.
  const std::multiset<std::string>& OpenFolders() const { return folders_; }
  // How many input files are open now.
  std::size_t OpenInputs() const { return inputs_; }

  OpenedFolder OpenFolder(const std::string& path) override;
  OpenedFolder OpenSubfolder(const Folder& parent, const std::string& name) override;
  OpenedFolder MakeSubfolder(const Folder& parent, const std::string& name) override;
  std::optional<std::vector<FolderEntry>> List(const Folder& folder) override;
  bool KeepsExactNames(const Folder& folder) override;
  EntryKind KindOf(const Folder& folder, const std::string& name) override;
  std::optional<FileIdentity> NameIdentity(const Folder& folder, const std::string& name) override;
  std::optional<FileStamp> Stamp(const Folder& folder, const std::string& name,
                                 Links links) override;
  std::optional<std::string> HeldName(const Folder& folder, const std::string& name) override;
  std::unique_ptr<InputFile> OpenRead(const Folder& folder, const std::string& name,
                                      Links links) override;
  CreatedFile CreateTemporary(const Folder& folder) override;
  FileError Rename(const Folder& folder, const std::string& from, const std::string& to) override;
  FileError RenameToFree(const Folder& folder, const std::string& from,
                         const std::string& to) override;
  bool Remove(const Folder& folder, const std::string& name) override;
  bool RemoveUnheld(const Folder& folder, const std::string& name) override;

 private:
  class CountedFolder;
  class CountedInput;

  // Whether one more file may be opened; counts a refusal, with the host's
  // error for it, when not.
  bool Room();
  // The host's folder behind one of these services' own.
  static const Folder& Host(const Folder& folder);
  OpenedFolder Counted(OpenedFolder opened);

  std::size_t limit_;
  int refused_ = 0;
  std::multiset<std::string> folders_;
  std::size_t inputs_ = 0;
};
