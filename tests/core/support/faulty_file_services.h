#pragma once

// Real file services with faults injected on request, for the failures the
// machine cannot make when the tests run as root: an unreadable file, a read
// error part-way, a full disk, a failing sync, close or rename. Also the
// doings of another program at the wrong moment: a source changed while it
// is read, a temporary name swapped for another file.

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "support/file_services_wrapper.h"

// The kinds of fault injected, each leaving the system's error the host's
// own such failure leaves.
enum class SystemFault { DiskFull, AccessDenied, ReadError, WriteError };

class FaultyFileServices : public WrappedHost {
 public:
  using WrappedHost::WrappedHost;

  // The host's error number for `fault`.
  static SystemError ErrorOf(SystemFault fault);

  // Paths whose OpenRead fails.
  std::set<std::string> unopenable;
  // Paths whose reads fail once this many bytes have been delivered.
  std::map<std::string, std::uint64_t> readFailsAfter;
  // Bytes that all created files together may still take; a write past it
  // fails as on a full disk. Unlimited when empty.
  std::optional<std::uint64_t> diskSpace;
  bool closeFails = false;
  bool syncFails = false;
  // How often a created file was synced to the disk.
  int syncs = 0;
  // Where each write to a created file ended, counted from that file's
  // start, in the order of the writes.
  std::vector<std::uint64_t> writeEnds;
  bool renameFails = false;
  // Whether a rename onto a name that exists fails, as on Windows while
  // another program holds the file there open.
  bool replacingRenameFails = false;
  // Paths whose time cannot be read.
  std::set<std::string> timeUnreadable;
  // Paths to which another program appends a byte once they have been read
  // to the end, before they are closed.
  std::set<std::string> changedWhileRead;
  // Whether another program puts a file of its own under the run's
  // temporary name, once, just before the run next looks at that name.
  bool swapTemporaryName = false;
  // A path at which another program creates a file of its own, once, right
  // after the run has looked at that name or listed its folder and found it
  // free or not, or has begun to write a file in that folder.
  std::optional<std::string> takenAfterLook;

  std::unique_ptr<InputFile> OpenRead(const Folder& folder, const std::string& name,
                                      Links links) override;
  CreatedFile CreateTemporary(const Folder& folder) override;
  std::optional<std::vector<FolderEntry>> List(const Folder& folder) override;
  std::optional<FileIdentity> NameIdentity(const Folder& folder, const std::string& name) override;
  FileError Rename(const Folder& folder, const std::string& from, const std::string& to) override;

 private:
  // `path` is its own copy: the hook forgets the path it was given.
  void TakeAfterLook(const std::string path);
  // Takes the late file when it goes into `folder`.
  void TakeAfterLookIn(const Folder& folder);
};
