#pragma once

// File services for window tests that need no disk: the current folder is a
// fixed name, every working folder exists, and Txt and Cip list the names
// given. Nothing can be opened, created or changed, so a run that gets past
// its questions reports every file as not written.

#include <string>
#include <utility>
#include <vector>

#include "platform/file_names.h"
#include "platform/file_services.h"

class ListedFiles : public FileServices {
 public:
  ListedFiles(std::vector<std::string> txt, std::vector<std::string> cip)
      : txt_(std::move(txt)), cip_(std::move(cip)) {}

  std::optional<std::string> CurrentFolder() override { return std::string("C:\\work"); }
  bool IsFolder(const std::string&) override { return true; }
  bool Exists(const std::string&) override { return false; }
  std::optional<FileIdentity> NameIdentity(const std::string&) override { return std::nullopt; }
  std::optional<std::string> HeldName(const std::string&) override { return std::nullopt; }
  EntryKind KindOf(const std::string&) override { return EntryKind::None; }
  std::optional<FileStamp> Stamp(const std::string&) override { return std::nullopt; }
  bool MakeFolder(const std::string&) override { return true; }
  std::optional<std::vector<std::string>> ListFolder(const std::string& path) override {
    const std::string folder = FileNamePart(path);
    if (folder == "Txt") return txt_;
    if (folder == "Cip") return cip_;
    return std::vector<std::string>{};
  }
  std::unique_ptr<InputFile> OpenRead(const std::string&) override { return nullptr; }
  CreatedFile CreateNew(const std::string&) override { return {nullptr, FileError::Other}; }
  CreatedFile CreateTemporary(const std::string&) override { return {nullptr, FileError::Other}; }
  FileError Rename(const std::string&, const std::string&) override { return FileError::Other; }
  FileError RenameToFree(const std::string&, const std::string&) override {
    return FileError::Other;
  }
  bool Remove(const std::string&) override { return false; }
  bool RemoveUnheld(const std::string&) override { return false; }
  bool InSystemFolder(const std::string&) override { return false; }
  std::optional<std::int32_t> LastWriteTime(const std::string&) override { return std::nullopt; }
  bool SetLastWriteTime(const std::string&, std::int32_t) override { return false; }

 private:
  std::vector<std::string> txt_;
  std::vector<std::string> cip_;
};
