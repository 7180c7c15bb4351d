#pragma once

// The file services on Windows: the only code that calls the system for
// files there. A folder is a handle, opened by its path only at the start of
// a run and otherwise through its parent's handle, never through a junction
// or a symbolic link; every entry is named by its folder's handle and its
// own name (NtCreateFile relative to the handle, renames with the handle as
// their root), so that no path is put together and handed to the system
// again and MAX_PATH bounds no tree. Paths are UTF-8 inside the program and
// UTF-16 for the system; a path that is empty, relative, or not valid UTF-8
// is refused. Times go through local file time and MS-DOS date and time.
// Windows has no unnamed files, so every temporary file has a random name;
// it is held unshared and marked for deletion from its creation until it is
// closed to be put in place, so that a killed process leaves none behind.
// Under Wine, which hides a symbolic link of Linux to a file behind the file
// it leads to, a file met in a walk is read only where the path Wine gives
// the opened file shows that it stands in its folder, and no leftover
// temporary file is removed.

#include "platform/file_services.h"
#include "platform/win32_host.h"

class Win32FileServices : public FileServices {
 public:
  // The services act as they must on `host`, by default the system the
  // program runs on; a test under Wine asks for Windows' ways too.
  explicit Win32FileServices(Win32Host host = RunningHost()) : host_(host) {}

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
  Win32Host host_;
};
