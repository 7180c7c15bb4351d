#pragma once

// File services that forward every call to others, the base of a test
// double that changes a few calls and leaves the rest to real services: it
// overrides those and calls the wrapper's own for the real work. A double
// made over the host's services (WrappedHost) owns them; one made over
// services of the test's own (another double among them) leaves them the
// test's.

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/file_services.h"
#include "platform/host_file_services.h"

class FileServicesWrapper : public FileServices {
 public:
  // `target` must outlive the wrapper.
  explicit FileServicesWrapper(FileServices& target) : target_(target) {}
  FileServicesWrapper(const FileServicesWrapper&) = delete;
  FileServicesWrapper& operator=(const FileServicesWrapper&) = delete;

  SystemError LastError() override { return target_.LastError(); }
  bool IsFolder(const std::string& path) override { return target_.IsFolder(path); }
  bool MakeFolder(const std::string& path) override { return target_.MakeFolder(path); }
  std::optional<std::vector<std::string>> ListFolder(const std::string& path) override {
    return target_.ListFolder(path);
  }
  bool InSystemFolder(const std::string& path) override { return target_.InSystemFolder(path); }
  bool SetLastWriteTime(const std::string& path, std::int32_t dosDateTime) override {
    return target_.SetLastWriteTime(path, dosDateTime);
  }
  OpenedFolder OpenFolder(const std::string& path) override { return target_.OpenFolder(path); }
  OpenedFolder OpenSubfolder(const Folder& parent, const std::string& name) override {
    return target_.OpenSubfolder(parent, name);
  }
  OpenedFolder MakeSubfolder(const Folder& parent, const std::string& name) override {
    return target_.MakeSubfolder(parent, name);
  }
  std::optional<std::vector<FolderEntry>> List(const Folder& folder) override {
    return target_.List(folder);
  }
  bool KeepsExactNames(const Folder& folder) override { return target_.KeepsExactNames(folder); }
  EntryKind KindOf(const Folder& folder, const std::string& name) override {
    return target_.KindOf(folder, name);
  }
  std::optional<FileIdentity> NameIdentity(const Folder& folder, const std::string& name) override {
    return target_.NameIdentity(folder, name);
  }
  std::optional<FileStamp> Stamp(const Folder& folder, const std::string& name,
                                 Links links) override {
    return target_.Stamp(folder, name, links);
  }
  std::optional<std::string> HeldName(const Folder& folder, const std::string& name) override {
    return target_.HeldName(folder, name);
  }
  std::unique_ptr<InputFile> OpenRead(const Folder& folder, const std::string& name,
                                      Links links) override {
    return target_.OpenRead(folder, name, links);
  }
  CreatedFile CreateTemporary(const Folder& folder) override {
    return target_.CreateTemporary(folder);
  }
  FileError Rename(const Folder& folder, const std::string& from, const std::string& to) override {
    return target_.Rename(folder, from, to);
  }
  FileError RenameToFree(const Folder& folder, const std::string& from,
                         const std::string& to) override {
    return target_.RenameToFree(folder, from, to);
  }
  bool Remove(const Folder& folder, const std::string& name) override {
    return target_.Remove(folder, name);
  }
  bool RemoveUnheld(const Folder& folder, const std::string& name) override {
    return target_.RemoveUnheld(folder, name);
  }

 protected:
  FileServices& Target() { return target_; }

 private:
  FileServices& target_;
};

// The host's own services, made before the wrapper that forwards to them.
struct OwnedHostServices {
  template <typename... Args>
  explicit OwnedHostServices(Args&&... args) : host(std::forward<Args>(args)...) {}
  HostFileServices host;
};

// A wrapper over host services of its own, made with the host services'
// own arguments, if any.
class WrappedHost : private OwnedHostServices, public FileServicesWrapper {
 public:
  template <typename... Args>
  explicit WrappedHost(Args&&... args)
      : OwnedHostServices(std::forward<Args>(args)...), FileServicesWrapper(host) {}
};
