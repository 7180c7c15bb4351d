#pragma once

// The file services on a POSIX system: the only code that calls the operating
// system for files. Folders are descriptors opened with O_DIRECTORY and,
// beneath the folder a run starts from, O_NOFOLLOW; every entry is named by
// its folder's descriptor and its own name (openat, fstatat, linkat,
// renameat2, unlinkat, mkdirat). Times are converted through local time.

#include <sys/types.h>

#include <string>

#include "platform/file_services.h"

class LinuxFileServices : public FileServices {
 public:
  // How RenameToFree moves a file: by the system's move that refuses a
  // taken name; where a file system has none, by a second name, which is
  // refused the same way; where it has neither, over a placeholder file of
  // its own, made under the name only if the name is free.
  enum class FreeMove { NoReplace, SecondName, Placeholder };

  // Temporary files are unnamed (O_TMPFILE) wherever the file system allows
  // it; `unnamedTemporaries` false always takes the fallback of a random
  // name, as on a file system that refuses them. `freeMove` starts
  // RenameToFree at a later way, as on a file system that lacks the earlier
  // ones.
  explicit LinuxFileServices(bool unnamedTemporaries = true,
                             FreeMove freeMove = FreeMove::NoReplace)
      : unnamedTemporaries_(unnamedTemporaries), freeMove_(freeMove), newFileMode_(NewFileMode()) {}

  SystemError LastError() override;
  bool IsFolder(const std::string& path) override;
  bool MakeFolder(const std::string& path) override;
  std::optional<std::vector<std::string>> ListFolder(const std::string& path) override;
  bool InSystemFolder(const std::string& path) override;
  bool SetLastWriteTime(const std::string& path, std::int32_t dosDateTime) override;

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
  // The mode a new file gets: what the process's umask leaves of 0666.
  // This program never changes its umask, so it is read once.
  static mode_t NewFileMode();

  bool unnamedTemporaries_;
  FreeMove freeMove_;
  mode_t newFileMode_;
};
