#pragma once

// The file services on a POSIX system: the only code that calls the operating
// system for files. Times are converted through local time.

#include <sys/types.h>

#include <map>
#include <string>
#include <utility>

#include "platform/file_services.h"

class PosixFileServices : public FileServices {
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
  explicit PosixFileServices(bool unnamedTemporaries = true,
                             FreeMove freeMove = FreeMove::NoReplace)
      : unnamedTemporaries_(unnamedTemporaries), freeMove_(freeMove), newFileMode_(NewFileMode()) {}

  std::optional<std::string> CurrentFolder() override;
  bool IsFolder(const std::string& path) override;
  bool Exists(const std::string& path) override;
  std::optional<FileIdentity> NameIdentity(const std::string& path) override;
  std::optional<std::string> HeldName(const std::string& path) override;
  EntryKind KindOf(const std::string& path) override;
  std::optional<FileStamp> Stamp(const std::string& path) override;
  bool MakeFolder(const std::string& path) override;
  std::optional<std::vector<std::string>> ListFolder(const std::string& path) override;
  std::unique_ptr<InputFile> OpenRead(const std::string& path) override;
  CreatedFile CreateNew(const std::string& path) override;
  CreatedFile CreateTemporary(const std::string& folder) override;
  FileError Rename(const std::string& from, const std::string& to) override;
  FileError RenameToFree(const std::string& from, const std::string& to) override;
  bool Remove(const std::string& path) override;
  bool RemoveUnheld(const std::string& path) override;
  bool InSystemFolder(const std::string& path) override;
  std::optional<std::int32_t> LastWriteTime(const std::string& path) override;
  bool SetLastWriteTime(const std::string& path, std::int32_t dosDateTime) override;

 private:
  // The mode a new file gets: what the process's umask leaves of 0666.
  // This program never changes its umask, so it is read once.
  static mode_t NewFileMode();

  // Whether every name under which `folder` finds an entry is a name it
  // holds: no letter case folded, no short names.
  bool FindsOnlyHeldNames(const std::string& folder);

  bool unnamedTemporaries_;
  FreeMove freeMove_;
  mode_t newFileMode_;
  // What FindsOnlyHeldNames learnt of each folder, by its device and inode.
  // A folder's way of finding names can only change while it is empty.
  std::map<std::pair<dev_t, ino_t>, bool> exactFolders_;
};
