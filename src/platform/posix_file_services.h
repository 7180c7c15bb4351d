#pragma once

// The file services on a POSIX system: the only code that calls the operating
// system for files. Times are converted through local time.

#include <ctime>

#include "platform/file_services.h"

class PosixFileServices : public FileServices {
 public:
  std::optional<std::string> CurrentFolder() override;
  bool IsFolder(const std::string& path) override;
  bool Exists(const std::string& path) override;
  bool MakeFolder(const std::string& path) override;
  std::optional<std::vector<std::string>> ListFolder(const std::string& path) override;
  std::unique_ptr<InputFile> OpenRead(const std::string& path) override;
  CreatedFile CreateNew(const std::string& path) override;
  FileError Rename(const std::string& from, const std::string& to) override;
  bool Remove(const std::string& path) override;
  std::optional<std::int32_t> LastWriteTime(const std::string& path) override;
  bool SetLastWriteTime(const std::string& path, std::int32_t dosDateTime) override;
};

// The MS-DOS packing of a broken-down local time: nullopt before 1980 or
// after 2107. Seconds are halved, rounding down.
std::optional<std::int32_t> PackDosDateTime(const std::tm& local);
// nullopt for an invalid packed value (month 0 or above 12, day 0 or past the
// month's end, hour above 23, minute above 59, seconds field above 29).
std::optional<std::tm> UnpackDosDateTime(std::int32_t packed);
