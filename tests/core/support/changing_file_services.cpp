/*
 * Every overridden call goes through Around, which gives an armed change its chance right before
 * and right after the real call made through the wrapper's base. Each call is matched on one path:
 * the folder's path joined with the name, or the folder's own path for List and CreateTemporary.
 * The change must be armed with Change before the run reaches the call. Once it fires, the change
 * is cleared, so one arming fires at most once.
 */
#include "changing_file_services.h"

#include <filesystem>

#include "platform/file_names.h"
#include "temp_folder.h"

namespace {

// One path for comparing: a folder's path may end in a separator.
std::filesystem::path Normal(const std::string& path) { return FsPath(path).lexically_normal(); }

}  // namespace

// Fires only when a change is armed and the moment, the call and the path all match. Paths are
// compared after lexical normalisation, so a folder path ending in a separator matches the same
// path without one.
void ChangingFileServices::At(When when, Call call, const std::string& path) {
  if (!change_ || when != when_ || call != call_ || Normal(path) != Normal(path_)) return;
  // The change is moved out and cleared before it runs. A change that itself calls these services
  // therefore cannot fire a second time, and one that arms a new change through Change keeps that
  // new one armed.
  const std::function<void()> change = std::move(change_);
  change_ = nullptr;
  change();
}

OpenedFolder ChangingFileServices::OpenSubfolder(const Folder& parent, const std::string& name) {
  return Around(Call::OpenSubfolder, JoinPath(parent.Path(), name),
                [&] { return FileServicesWrapper::OpenSubfolder(parent, name); });
}

OpenedFolder ChangingFileServices::MakeSubfolder(const Folder& parent, const std::string& name) {
  return Around(Call::MakeSubfolder, JoinPath(parent.Path(), name),
                [&] { return FileServicesWrapper::MakeSubfolder(parent, name); });
}

std::optional<std::vector<FolderEntry>> ChangingFileServices::List(const Folder& folder) {
  return Around(Call::List, folder.Path(), [&] { return FileServicesWrapper::List(folder); });
}

std::unique_ptr<InputFile> ChangingFileServices::OpenRead(const Folder& folder,
                                                          const std::string& name, Links links) {
  return Around(Call::OpenRead, JoinPath(folder.Path(), name),
                [&] { return FileServicesWrapper::OpenRead(folder, name, links); });
}

std::optional<FileStamp> ChangingFileServices::Stamp(const Folder& folder, const std::string& name,
                                                     Links links) {
  return Around(Call::Stamp, JoinPath(folder.Path(), name),
                [&] { return FileServicesWrapper::Stamp(folder, name, links); });
}

std::optional<FileIdentity> ChangingFileServices::NameIdentity(const Folder& folder,
                                                               const std::string& name) {
  return Around(Call::NameIdentity, JoinPath(folder.Path(), name),
                [&] { return FileServicesWrapper::NameIdentity(folder, name); });
}

CreatedFile ChangingFileServices::CreateTemporary(const Folder& folder) {
  return Around(Call::CreateTemporary, folder.Path(),
                [&] { return FileServicesWrapper::CreateTemporary(folder); });
}

FileError ChangingFileServices::Rename(const Folder& folder, const std::string& from,
                                       const std::string& to) {
  // Rename is matched on the name it renames to, not on the one it renames from.
  return Around(Call::Rename, JoinPath(folder.Path(), to),
                [&] { return FileServicesWrapper::Rename(folder, from, to); });
}
