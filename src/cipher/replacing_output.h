#pragma once

// Writes a file under a temporary name in the folder of its final name and
// puts it in place of that name only once it is complete and flushed, so a
// failed write leaves any earlier file of the name as it was. An existing
// symbolic link at the final name is replaced as a name, never followed.
// What is not committed is removed when the object goes.

#include <memory>
#include <optional>
#include <string>

#include "platform/file_services.h"

class ReplacingOutput {
 public:
  // nullopt when no temporary file can be created beside `finalPath`.
  static std::optional<ReplacingOutput> Begin(FileServices& files, const std::string& finalPath);

  ReplacingOutput(ReplacingOutput&& other) noexcept;
  ReplacingOutput& operator=(ReplacingOutput&&) = delete;
  ~ReplacingOutput();

  [[nodiscard]] bool Write(const char* data, std::size_t size);
  // Closes and renames over the final name, waiting first until the file is
  // on the disk when it replaces an earlier one. After a failure the
  // temporary file is gone and the final name is untouched.
  [[nodiscard]] bool Commit();

 private:
  ReplacingOutput(FileServices& files, std::string finalPath, std::string tempPath,
                  std::unique_ptr<OutputFile> file);
  void Discard();

  FileServices* files_;
  std::string finalPath_;
  std::string tempPath_;
  std::unique_ptr<OutputFile> file_;
  bool done_ = false;
};
