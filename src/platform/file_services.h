#pragma once

// The file services the program's logic uses: an abstract interface, so that
// the core never calls the operating system itself and a test can inject
// faults. It holds no policy; the callers decide what a failure means.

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
  Exists,       // CreateNew found an entry of that name (a link included)
  NoSpace,      // the disk or the quota is full
  NameInvalid,  // the host cannot hold a file of that name
  ReadOnly,     // the file there is marked read-only and is not replaced
  Other,
};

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
};

// A file created for writing. Writes are complete or fail.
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

  // Which file this is, as recorded when it was created; it stays known
  // after Close.
  virtual FileIdentity Identity() const = 0;
  // The name the file has, or empty while it has none: a file of
  // CreateTemporary may be one the system keeps unnamed until Link, so that
  // it vanishes with the program if the program dies first.
  virtual const std::string& Name() const = 0;
  // Gives an unnamed, still open file the name `path`, which must be free:
  // FileError::Exists when any entry has it. The file keeps that name.
  [[nodiscard]] virtual FileError Link(const std::string& path) = 0;
  // Gives the open file the permissions it should have once it stands at
  // `finalPath`: those of the regular file there, which it is to replace
  // (its group, its access control list and its user's extended attributes
  // where the system allows; on Windows its attributes), or a new file's
  // when there is none.
  [[nodiscard]] virtual bool TakePermissions(const std::string& finalPath) = 0;
};

// What an entry is, looked at as a name: a symbolic link (on Windows any
// reparse point, a junction among them) is a link, never what it leads to.
enum class EntryKind {
  None,  // no entry of that name, or it cannot be looked at
  File,
  Folder,
  Link,
  Other,  // a pipe, a device, a socket
};

struct CreatedFile {
  std::unique_ptr<OutputFile> file;  // null when the creation failed
  FileError error = FileError::None;
};

class FileServices {
 public:
  virtual ~FileServices() = default;

  // The process's current folder as an absolute path.
  virtual std::optional<std::string> CurrentFolder() = 0;
  virtual bool IsFolder(const std::string& path) = 0;
  // Whether any entry has the name, a dangling link included.
  virtual bool Exists(const std::string& path) = 0;
  // Which file the entry of that name is, the link itself when it is a
  // symbolic link (never its target); nullopt when there is none.
  virtual std::optional<FileIdentity> NameIdentity(const std::string& path) = 0;
  // The name under which the folder holds the entry that `path` leads to:
  // the last part of `path` itself, unless the system also finds entries
  // under a second name (the short 8.3 form of a long name on Windows, a
  // folder that ignores letter case), in which case it is the entry's own
  // name. nullopt when there is no such entry or its name cannot be told.
  virtual std::optional<std::string> HeldName(const std::string& path) = 0;
  // What the entry of that name is, links not followed: a walk through
  // folders asks this, so that it never leaves the tree it was given.
  virtual EntryKind KindOf(const std::string& path) = 0;
  // The stamp of the file a name leads to, links followed; nullopt when
  // there is none.
  virtual std::optional<FileStamp> Stamp(const std::string& path) = 0;
  [[nodiscard]] virtual bool MakeFolder(const std::string& path) = 0;

  // Every entry of a folder, "." and ".." and hidden ones included, sorted by
  // name compared case-insensitively. nullopt when it cannot be listed.
  virtual std::optional<std::vector<std::string>> ListFolder(const std::string& path) = 0;

  // Null when the file cannot be opened for reading, or is not a regular
  // file: a pipe or a device would block a run or feed it without end.
  virtual std::unique_ptr<InputFile> OpenRead(const std::string& path) = 0;
  // Creates a file that must not exist yet; any existing entry of the name,
  // a symbolic link included, makes it fail with FileError::Exists.
  virtual CreatedFile CreateNew(const std::string& path) = 0;
  // Creates a file in `folder` that is to be written and then put in place
  // under another name. Only its owner may read it while it is written. It
  // is unnamed where the system allows that (its Name() is empty until
  // Link); otherwise it has a fresh name in `folder` that no one can guess,
  // created exclusively.
  virtual CreatedFile CreateTemporary(const std::string& folder) = 0;
  // Replaces `to` as a name: an existing link there is replaced, not followed.
  [[nodiscard]] virtual FileError Rename(const std::string& from, const std::string& to) = 0;
  // Gives `from` the name `to`, which must be free: FileError::Exists when
  // any entry has it at the moment of the move, a link included.
  [[nodiscard]] virtual FileError RenameToFree(const std::string& from, const std::string& to) = 0;
  [[nodiscard]] virtual bool Remove(const std::string& path) = 0;
  // Removes the regular file at `path`, a temporary file left behind by a
  // run that died, provided no running copy of the program still holds it
  // (every temporary file is held while it is written). False, and nothing
  // removed, when it is held, is no regular file or cannot be removed.
  [[nodiscard]] virtual bool RemoveUnheld(const std::string& path) = 0;

  // Whether `path` is the system's own folder or lies beneath it, where a
  // program of the user's has no business making folders (the Windows
  // folder). Never on a system without one.
  virtual bool InSystemFolder(const std::string& path) = 0;

  // The last-write time as an MS-DOS packed date and time in local time;
  // nullopt when it cannot be read or packed (before 1980, after 2107).
  virtual std::optional<std::int32_t> LastWriteTime(const std::string& path) = 0;
  // Sets the last-write time from an MS-DOS packed date and time in local
  // time. An invalid packed value sets nothing and returns false.
  [[nodiscard]] virtual bool SetLastWriteTime(const std::string& path,
                                              std::int32_t dosDateTime) = 0;
};
