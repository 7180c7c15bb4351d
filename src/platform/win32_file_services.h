#pragma once

// The file services on Windows: the only code that calls the system for
// files there. Paths are UTF-8 inside the program and UTF-16 for the wide
// (W) functions; a path that is empty, relative, or not valid UTF-8 is
// refused. Times go through local file time and MS-DOS date and time.
// Windows has no unnamed files, so every temporary file has a random name;
// it is marked for deletion from its creation until it is put in place, so
// that a killed process leaves none behind.

#include "platform/file_services.h"

class Win32FileServices : public FileServices {
 public:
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
};
