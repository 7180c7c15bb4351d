#pragma once

// The host's file services with another program at work in the tree: before
// a chosen call on a chosen entry, a change of the test's own is made (a
// folder moved away and a link put in its place, a file swapped), once, so
// that a race a run could lose is run the same way every time.

#include <functional>
#include <optional>
#include <string>

#include "support/file_services_wrapper.h"

// The calls a change can be made before.
enum class Call {
  OpenSubfolder,
  MakeSubfolder,
  List,
  OpenRead,
  Stamp,
  NameIdentity,
  CreateTemporary,
  Rename,
};

// Whether the change comes right before the call or right after it.
enum class When { Before, After };

class ChangingFileServices : public WrappedHost {
 public:
  // At the first `call` on `path` (the folder's path joined with the name;
  // for List and CreateTemporary, the folder's own path), `change` runs,
  // once, before or after the call.
  void Change(When when, Call call, std::string path, std::function<void()> change) {
    when_ = when;
    call_ = call;
    path_ = std::move(path);
    change_ = std::move(change);
  }
  // Whether the change was made.
  bool Changed() const { return !change_; }

  OpenedFolder OpenSubfolder(const Folder& parent, const std::string& name) override;
  OpenedFolder MakeSubfolder(const Folder& parent, const std::string& name) override;
  std::optional<std::vector<FolderEntry>> List(const Folder& folder) override;
  std::unique_ptr<InputFile> OpenRead(const Folder& folder, const std::string& name,
                                      Links links) override;
  std::optional<FileStamp> Stamp(const Folder& folder, const std::string& name,
                                 Links links) override;
  std::optional<FileIdentity> NameIdentity(const Folder& folder, const std::string& name) override;
  CreatedFile CreateTemporary(const Folder& folder) override;
  FileError Rename(const Folder& folder, const std::string& from, const std::string& to) override;

 private:
  void At(When when, Call call, const std::string& path);
  // Runs `real` with the change before or after it.
  template <typename Real>
  auto Around(Call call, const std::string& path, Real real) {
    At(When::Before, call, path);
    auto result = real();
    At(When::After, call, path);
    return result;
  }

  When when_ = When::Before;
  Call call_ = Call::OpenRead;
  std::string path_;
  std::function<void()> change_;
};
