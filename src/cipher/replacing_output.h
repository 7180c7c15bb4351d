#pragma once

// Writes a file that takes the place of a final name only once it is
// complete, so that a failed or killed run leaves any earlier file of the name
// as it was and nothing half-written beside it. The file is written unnamed
// where the system allows it, otherwise under a random name in the final
// name's folder, readable by its owner only until it is put in place. An
// existing symbolic link at the final name is replaced as a name, never
// followed. What is not committed is removed when the object goes.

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
  // Gives the file the permissions of the file it replaces (a new file's
  // when it replaces none), closes it and puts it in place, waiting first
  // until it is on the disk when it replaces an earlier file. It is put in
  // place only while its temporary name still leads to the file written
  // here. After a failure the temporary file is gone and the final name is
  // untouched.
  [[nodiscard]] bool Commit();

 private:
  ReplacingOutput(FileServices& files, std::string finalPath, std::unique_ptr<OutputFile> file);
  // Gives an unnamed file a name in the final name's folder.
  [[nodiscard]] bool LinkUnderTemporaryName();
  void Discard();

  FileServices* files_;
  std::string finalPath_;
  std::unique_ptr<OutputFile> file_;
  FileIdentity identity_;
  // The name the file has been given, once it has one.
  std::string named_;
  bool done_ = false;
};
