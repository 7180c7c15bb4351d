#pragma once

// The file services the program's logic uses: an abstract interface, so that
// the core never calls the operating system itself and a test can inject
// faults. A folder is a handle, an entry is a name in it: a run opens each
// folder it touches once, never through a link, and names every file by
// that handle and its own name, so that nothing on the way to a folder can
// change under a run and no path limit bounds a tree. Only the start of a
// run, and start-up, name a folder by its path. It holds no policy; the
// callers decide what a failure means.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// Why a file service failed, as far as the callers need to tell.
enum class FileError {
  None,
  NotFound,
  Exists,       // an entry of that name is there (a link included)
  NoSpace,      // the disk or the quota is full
  NameInvalid,  // the host cannot hold a file of that name
  ReadOnly,     // the file there is marked read-only and is not replaced
  NotAFolder,   // a link, a file or anything but a folder stands where a folder was asked for
  // The process, or the whole system, has as many files open as it may:
  // the same call may go once some are closed.
  TooManyOpen,
  Other,
};

// A failure as the system numbers it; 0 is none.
using SystemError = int;

// Which file an entry is on its volume: the device and inode on POSIX, the
// volume serial and file index on Windows. Two names of one file, through a
// hard link or a linked folder, have the same identity.
struct FileIdentity {
  std::uint64_t volume = 0;
  std::uint64_t index = 0;
  friend bool operator==(const FileIdentity&, const FileIdentity&) = default;
};

// What tells one version of a file from another: which file it is, its size
// and its last-write time in the host's finest unit (only ever compared).
struct FileStamp {
  FileIdentity identity;
  std::uint64_t size = 0;
  std::int64_t lastWrite = 0;
  friend bool operator==(const FileStamp&, const FileStamp&) = default;
};

// Whether an entry that is a symbolic link (on Windows any reparse point) is
// followed. A file the user named is read through a link, as any program
// reads a file it is given; one met in a walk never is.
enum class Links { Follow, Refuse };

// What an entry is, looked at as a name: a symbolic link (on Windows any
// reparse point, a junction among them) is a link, never what it leads to.
enum class EntryKind {
  None,  // no entry of that name, or it cannot be looked at
  File,
  Folder,
  Link,
  Other,  // a pipe, a device, a socket
};

// An open folder. It stays the folder it was opened as, wherever it is moved
// and whatever comes to stand at its path, until it is destroyed. Each host's
// file services make their own and take back only their own.
class Folder {
 public:
  virtual ~Folder() = default;
  Folder(const Folder&) = delete;
  Folder& operator=(const Folder&) = delete;

  // The path the folder had when it was opened, or its parent's joined with
  // its name: for the user's eyes and the tests' look-ups. The system is
  // never handed it again.
  const std::string& Path() const { return path_; }
  const FileIdentity& Identity() const { return identity_; }

 protected:
  Folder(std::string path, FileIdentity identity) : path_(std::move(path)), identity_(identity) {}

 private:
  std::string path_;
  FileIdentity identity_;
};

struct OpenedFolder {
  std::unique_ptr<Folder> folder;  // null when it failed
  FileError error = FileError::None;
  // Whether MakeSubfolder made it just now: a folder made by the run holds
  // nothing it has not put there.
  bool made = false;
};

// One entry of a folder's listing, with the kind the listing tells; where a
// file system tells none, the entry is looked at, links not followed.
struct FolderEntry {
  std::string name;
  EntryKind kind = EntryKind::None;
};

// A file opened for reading in large blocks.
class InputFile {
 public:
  virtual ~InputFile() = default;
  // Reads up to `capacity` bytes into `buffer`. Returns the count, 0 at the
  // end of the file, or nullopt on a read error.
  [[nodiscard]] virtual std::optional<std::size_t> Read(char* buffer, std::size_t capacity) = 0;
  // The open file's stamp; nullopt when the system cannot tell. Before the
  // first Read it may be the stamp the file had when it was opened, after
  // one it is the stamp as it is now.
  virtual std::optional<FileStamp> Stamp() = 0;
  // The last-write time the file had when it was opened, as an MS-DOS
  // packed date and time in local time; nullopt when it cannot be packed
  // (before 1980, after 2107).
  virtual std::optional<std::int32_t> LastWriteTime() = 0;
  // Goes back to the start, so that the next Read reads the file again from
  // its first byte; false where the file cannot be read again this way, and
  // the caller opens it anew.
  [[nodiscard]] virtual bool Rewind() { return false; }
};

// How OutputFile::Link names a file: under its final name, or under a
// temporary one from which it will be moved. A temporarily named file is
// held first, so that the clean-up of another run leaves it alone.
enum class LinkAs { Final, Temporary };

// A file created in a folder for writing. Writes are complete or fail.
class OutputFile {
 public:
  virtual ~OutputFile() = default;
  [[nodiscard]] virtual bool Write(const char* data, std::size_t size) = 0;
  // Waits until what was written is on the disk.
  [[nodiscard]] virtual bool Sync() = 0;
  // Closes the file; false when the system reports that what was written
  // did not all arrive. Nothing is written after it. A file destroyed
  // without it is closed all the same.
  [[nodiscard]] virtual bool Close() = 0;

  // Which file this is; asked before Close, and known from then on.
  virtual FileIdentity Identity() = 0;
  // The name the file has in its folder, or empty while it has none: a file
  // of CreateTemporary may be one the system keeps unnamed until Link, so
  // that it vanishes with the program if the program dies first.
  virtual const std::string& Name() const = 0;
  // Gives an unnamed, still open file the name `name` in its folder, which
  // must be free: FileError::Exists when any entry has it. The file keeps
  // that name.
  [[nodiscard]] virtual FileError Link(const std::string& name, LinkAs as) = 0;
  // Gives the open file the permissions it should have once it stands at
  // `name` in its folder. With `replaced`, the identity of the regular file
  // there that it is to replace, those of that file (its group, its access
  // control list and its user's extended attributes where the system
  // allows; on Windows its attributes and security), read from the file
  // itself, opened without following a link; false when the entry there is
  // no longer that file. Without, a new file's.
  [[nodiscard]] virtual bool TakePermissions(const std::string& name,
                                             const std::optional<FileIdentity>& replaced) = 0;
  // Moves the still open file, which has a name, to `name` in its folder by
  // its own handle, in place of an entry there with `replace` (a read-only
  // file excepted: FileError::ReadOnly), where the host can: Windows, so
  // that the file is marked for deletion until the very moment it takes its
  // place. nullopt where it cannot, and the caller closes the file and
  // moves it by its name.
  [[nodiscard]] virtual std::optional<FileError> MoveTo(const std::string& /*name*/,
                                                        bool /*replace*/) {
    return std::nullopt;
  }
  // Sets the open file's last-write time from an MS-DOS packed date and
  // time in local time, once the last byte is written: nothing after it
  // moves it. An invalid packed value sets nothing and returns false.
  [[nodiscard]] virtual bool SetLastWriteTime(std::int32_t dosDateTime) = 0;
};

struct CreatedFile {
  std::unique_ptr<OutputFile> file;  // null when the creation failed
  FileError error = FileError::None;
};

// The system's own words for `error`, in UTF-8 (on POSIX in the locale's
// encoding), without a closing period or line break; "error N" where the
// system has none.
std::string SystemErrorText(SystemError error);

// Whether `error` is the system's way of saying that the process, or the
// whole system, has as many files open as it may (EMFILE and ENFILE on
// POSIX), as FileError::TooManyOpen tells of a call that gives a kind.
bool MeansTooManyOpen(SystemError error);

// A reason for the user's eyes, followed by the system's words for `error`
// when the system told one.
inline std::string WithSystemReason(std::string reason, SystemError error) {
  if (error != 0) reason += ": " + SystemErrorText(error);
  return reason;
}

class FileServices {
 public:
  virtual ~FileServices() = default;

  // The system's error number (errno on POSIX, a Win32 error code on
  // Windows) of the call of these services that failed last on this
  // thread, asked at once, before any other call; 0 when the system gave
  // none. SystemErrorText tells it in words.
  virtual SystemError LastError() = 0;

  // By path: start-up and the start of a run, and the tests' looks.

  virtual bool IsFolder(const std::string& path) = 0;
  [[nodiscard]] virtual bool MakeFolder(const std::string& path) = 0;
  // Every entry of a folder, "." and ".." and hidden ones included, sorted by
  // name compared case-insensitively. nullopt when it cannot be listed.
  virtual std::optional<std::vector<std::string>> ListFolder(const std::string& path) = 0;
  // Whether `path` is the system's own folder or lies beneath it, where a
  // program of the user's has no business making folders (the Windows
  // folder). Never on a system without one.
  virtual bool InSystemFolder(const std::string& path) = 0;
  // Sets the last-write time from an MS-DOS packed date and time in local
  // time. An invalid packed value sets nothing and returns false.
  [[nodiscard]] virtual bool SetLastWriteTime(const std::string& path,
                                              std::int32_t dosDateTime) = 0;

  // Folders.

  // Opens the folder at `path`, a link on the way or at its end followed:
  // it is a folder the user named, or the program's own.
  virtual OpenedFolder OpenFolder(const std::string& path) = 0;
  // Opens the folder `name` in `parent`; a link or anything but a folder
  // there is FileError::NotAFolder, never followed.
  virtual OpenedFolder OpenSubfolder(const Folder& parent, const std::string& name) = 0;
  // Makes the folder `name` in `parent` and opens it, or opens the folder
  // that stands there already; `made` tells which. A link or anything but a
  // folder there is FileError::NotAFolder.
  virtual OpenedFolder MakeSubfolder(const Folder& parent, const std::string& name) = 0;
  // Every entry of the folder but "." and "..", sorted by name compared
  // case-insensitively, each with its kind. nullopt when it cannot be listed.
  virtual std::optional<std::vector<FolderEntry>> List(const Folder& folder) = 0;
  // Whether the folder finds entries only under the names it holds, and
  // keeps every name a file is given exactly: no letter case folded, no
  // short names, no name cut. Where it does, a file put under a name is
  // known to stand under it without a look.
  virtual bool KeepsExactNames(const Folder& folder) = 0;

  // Entries: a name in a folder.

  // What the entry is, links not followed.
  virtual EntryKind KindOf(const Folder& folder, const std::string& name) = 0;
  // Which file the entry is, the link itself when it is one (never its
  // target); nullopt when there is none.
  virtual std::optional<FileIdentity> NameIdentity(const Folder& folder,
                                                   const std::string& name) = 0;
  // The stamp of the file the entry is (with Links::Follow, that a link
  // leads to); nullopt when there is none, or it is a link not followed.
  virtual std::optional<FileStamp> Stamp(const Folder& folder, const std::string& name,
                                         Links links) = 0;
  // The name under which the folder holds the entry found by `name`: `name`
  // itself, unless the folder also finds entries under a second name (the
  // short 8.3 form of a long name on Windows, a folder that ignores letter
  // case), in which case it is the entry's own name. nullopt when there is
  // no such entry or its name cannot be told.
  virtual std::optional<std::string> HeldName(const Folder& folder, const std::string& name) = 0;
  // Null when the file cannot be opened for reading, is not a regular file
  // (a pipe or a device would block a run or feed it without end), or is a
  // link not to be followed. The entry's kind is looked at by its folder's
  // handle right before it is opened, whatever a listing told of it, so that
  // a pipe found there is not opened.
  virtual std::unique_ptr<InputFile> OpenRead(const Folder& folder, const std::string& name,
                                              Links links) = 0;
  // Creates a file in `folder` that is to be written and then put in place
  // under a name there. Only its owner may reach it while it is written. It
  // is unnamed where the system allows that (its Name() is empty until
  // Link); otherwise it has a fresh name that no one can guess, created
  // exclusively, and is held.
  virtual CreatedFile CreateTemporary(const Folder& folder) = 0;
  // Moves the entry `from` to `to` in the same folder, replacing `to` as a
  // name: an existing link there is replaced, not followed.
  [[nodiscard]] virtual FileError Rename(const Folder& folder, const std::string& from,
                                         const std::string& to) = 0;
  // Gives `from` the name `to`, which must be free: FileError::Exists when
  // any entry has it at the moment of the move, a link included.
  [[nodiscard]] virtual FileError RenameToFree(const Folder& folder, const std::string& from,
                                               const std::string& to) = 0;
  [[nodiscard]] virtual bool Remove(const Folder& folder, const std::string& name) = 0;
  // Removes the regular file `name`, a temporary file left behind by a run
  // that died, provided no running copy of the program still holds it
  // (every named temporary file is held while it is written). False, and
  // nothing removed, when it is held, is a link or no regular file, has a
  // second name (a hard link), belongs to another user (on POSIX), cannot
  // be removed, or the host cannot tell which of these it is (Wine, which
  // shows a link to a file as the file itself: there nothing is removed).
  [[nodiscard]] virtual bool RemoveUnheld(const Folder& folder, const std::string& name) = 0;
};
