#pragma once

// File services through which a run opens its files while it may meet the
// process's limit of open files: when the system says it will open no more,
// the run is asked to let some of its open files go (its least used
// folders, a restoration's kept inputs) and the open is tried again, for as
// long as the run finds something to let go. The output files they create
// do the same for the files they open on their way into place. Every other
// call, and every open that fails for any other reason, goes to the
// services beneath as it came, and a failure tells the system's error of
// the last try.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/file_services.h"

class RoomMakingFiles : public FileServices {
 public:
  // `letGo` closes some of the run's open files and tells whether it closed
  // any. `files` must outlive this.
  RoomMakingFiles(FileServices& files, std::function<bool()> letGo)
      : files_(files), letGo_(std::move(letGo)) {}
  RoomMakingFiles(const RoomMakingFiles&) = delete;
  RoomMakingFiles& operator=(const RoomMakingFiles&) = delete;

  // The calls that open a descriptor, and tell a failure of the system's
  // limit apart from any other answer.
  OpenedFolder OpenFolder(const std::string& path) override;
  OpenedFolder OpenSubfolder(const Folder& parent, const std::string& name) override;
  OpenedFolder MakeSubfolder(const Folder& parent, const std::string& name) override;
  std::optional<std::vector<std::string>> ListFolder(const std::string& path) override;
  std::optional<std::vector<FolderEntry>> List(const Folder& folder) override;
  std::unique_ptr<InputFile> OpenRead(const Folder& folder, const std::string& name,
                                      Links links) override;
  CreatedFile CreateTemporary(const Folder& folder) override;
  FileError RenameToFree(const Folder& folder, const std::string& from,
                         const std::string& to) override;

  SystemError LastError() override { return files_.LastError(); }
  bool IsFolder(const std::string& path) override { return files_.IsFolder(path); }
  bool MakeFolder(const std::string& path) override { return files_.MakeFolder(path); }
  bool InSystemFolder(const std::string& path) override { return files_.InSystemFolder(path); }
  bool SetLastWriteTime(const std::string& path, std::int32_t dosDateTime) override {
    return files_.SetLastWriteTime(path, dosDateTime);
  }
  bool KeepsExactNames(const Folder& folder) override { return files_.KeepsExactNames(folder); }
  EntryKind KindOf(const Folder& folder, const std::string& name) override {
    return files_.KindOf(folder, name);
  }
  std::optional<FileIdentity> NameIdentity(const Folder& folder, const std::string& name) override {
    return files_.NameIdentity(folder, name);
  }
  std::optional<FileStamp> Stamp(const Folder& folder, const std::string& name,
                                 Links links) override {
    return files_.Stamp(folder, name, links);
  }
  // Not tried again: its answer of no name may leave no system error
  // behind to tell it from a failure, and a run meets it only where a
  // folder may change names, after its files are open.
  std::optional<std::string> HeldName(const Folder& folder, const std::string& name) override {
    return files_.HeldName(folder, name);
  }
  FileError Rename(const Folder& folder, const std::string& from, const std::string& to) override {
    return files_.Rename(folder, from, to);
  }
  bool Remove(const Folder& folder, const std::string& name) override {
    return files_.Remove(folder, name);
  }
  // Not tried again either: a leftover it cannot open stays for a later
  // run, and a file held by a live copy leaves no system error to tell.
  bool RemoveUnheld(const Folder& folder, const std::string& name) override {
    return files_.RemoveUnheld(folder, name);
  }

 private:
  FileServices& files_;
  std::function<bool()> letGo_;
};
