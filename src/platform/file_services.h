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
  Other,
};

// A file opened for reading in large blocks.
class InputFile {
 public:
  virtual ~InputFile() = default;
  // Reads up to `capacity` bytes into `buffer`. Returns the count, 0 at the
  // end of the file, or nullopt on a read error.
  [[nodiscard]] virtual std::optional<std::size_t> Read(char* buffer, std::size_t capacity) = 0;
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
  // Replaces `to` as a name: an existing link there is replaced, not followed.
  [[nodiscard]] virtual FileError Rename(const std::string& from, const std::string& to) = 0;
  [[nodiscard]] virtual bool Remove(const std::string& path) = 0;

  // The last-write time as an MS-DOS packed date and time in local time;
  // nullopt when it cannot be read or packed (before 1980, after 2107).
  virtual std::optional<std::int32_t> LastWriteTime(const std::string& path) = 0;
  // Sets the last-write time from an MS-DOS packed date and time in local
  // time. An invalid packed value sets nothing and returns false.
  [[nodiscard]] virtual bool SetLastWriteTime(const std::string& path,
                                              std::int32_t dosDateTime) = 0;
};
