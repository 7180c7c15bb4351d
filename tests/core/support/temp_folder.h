#pragma once

// A fresh folder under the system's temporary folder for one test, removed
// with everything in it when the test ends, and small helpers to put files
// into it and read them back.

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

// A path in the program's UTF-8 as the standard library takes it. A plain
// std::string would be read in the system's code page on Windows.
std::filesystem::path FsPath(std::string_view utf8);

class TempFolder {
 public:
  TempFolder();
  ~TempFolder();
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  const std::string& Path() const { return path_; }
  // Path() joined with `relative`, whose "/" become the host's separator.
  std::string operator/(std::string_view relative) const;

 private:
  std::string path_;
};

// Writes `bytes` to `path`, creating the folders on the way.
void WriteBytes(const std::string& path, std::string_view bytes);
// The whole content of a file; fails the test when it cannot be read.
std::string ReadBytes(const std::string& path);
bool Exists(const std::string& path);
// Sets a file's modification time to `secondsSinceEpoch`.
void SetModifiedTime(const std::string& path, std::int64_t secondsSinceEpoch);
std::int64_t ModifiedTime(const std::string& path);
// The names in a folder, sorted, without "." and "..".
std::string ListNames(const std::string& folder);

struct SharedState;
// Points the shared state's working folders at Txt, Cip and Dest beneath
// `base` and makes the three folders, as start-up would.
void UseWorkingFoldersIn(SharedState& state, const TempFolder& base);
