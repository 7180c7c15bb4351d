#pragma once

// File services for window tests that need no disk: the current folder is a
// fixed name, every working folder exists and opens, and Txt and Cip list
// the names given. Nothing can be opened, created or changed, so a run that
// gets past its questions reports every file as not written.

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/file_names.h"
#include "platform/file_services.h"

class ListedFiles : public FileServices {
 public:
  ListedFiles(std::vector<std::string> txt, std::vector<std::string> cip)
      : txt_(std::move(txt)), cip_(std::move(cip)) {}

  SystemError LastError() override { return 0; }
  // The folder the program is started in.
  std::optional<std::string> StartFolder() const { return std::string("C:\\work"); }
  bool IsFolder(const std::string&) override { return true; }
  bool MakeFolder(const std::string&) override { return true; }
  std::optional<std::vector<std::string>> ListFolder(const std::string& path) override {
    const std::string folder = FileNamePart(path);
    if (folder == "Txt") return txt_;
    if (folder == "Cip") return cip_;
    return std::vector<std::string>{};
  }
  bool InSystemFolder(const std::string&) override { return false; }
  bool SetLastWriteTime(const std::string&, std::int32_t) override { return false; }

  OpenedFolder OpenFolder(const std::string& path) override {
    return {std::make_unique<ListedFolder>(path), FileError::None};
  }
  OpenedFolder OpenSubfolder(const Folder& parent, const std::string& name) override {
    return {std::make_unique<ListedFolder>(JoinPath(parent.Path(), name)), FileError::None};
  }
  OpenedFolder MakeSubfolder(const Folder& parent, const std::string& name) override {
    return OpenSubfolder(parent, name);
  }
  std::optional<std::vector<FolderEntry>> List(const Folder& folder) override {
    const std::optional<std::vector<std::string>> names = ListFolder(folder.Path());
    std::vector<FolderEntry> entries;
    for (const std::string& name : *names)
      if (name != "." && name != "..") entries.push_back({name, EntryKind::File});
    return entries;
  }
  bool KeepsExactNames(const Folder&) override { return false; }

  EntryKind KindOf(const Folder&, const std::string&) override { return EntryKind::None; }
  std::optional<FileIdentity> NameIdentity(const Folder&, const std::string&) override {
    return std::nullopt;
  }
  std::optional<FileStamp> Stamp(const Folder&, const std::string&, Links) override {
    return std::nullopt;
  }
  std::optional<std::string> HeldName(const Folder&, const std::string&) override {
    return std::nullopt;
  }
  std::unique_ptr<InputFile> OpenRead(const Folder&, const std::string&, Links) override {
    return nullptr;
  }
  CreatedFile CreateTemporary(const Folder&) override { return {nullptr, FileError::Other}; }
  FileError Rename(const Folder&, const std::string&, const std::string&) override {
    return FileError::Other;
  }
  FileError RenameToFree(const Folder&, const std::string&, const std::string&) override {
    return FileError::Other;
  }
  bool Remove(const Folder&, const std::string&) override { return false; }
  bool RemoveUnheld(const Folder&, const std::string&) override { return false; }

 private:
  // A folder that stands for its path alone.
  class ListedFolder : public Folder {
   public:
    explicit ListedFolder(std::string path) : Folder(std::move(path), FileIdentity{}) {}
  };

  std::vector<std::string> txt_;
  std::vector<std::string> cip_;
};
