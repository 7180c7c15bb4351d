/*
 * Opens a file's folder by its path, then reaches the file through that folder, as a run does.
 */
#include "path_entries.h"

#include "platform/file_names.h"

OpenedAt OpenAt(FileServices& files, const std::string& path) {
  // The open's error is dropped; a null folder alone tells of failure.
  return OpenedAt{files.OpenFolder(FolderPart(path)).folder, FileNamePart(path)};
}

std::optional<std::int32_t> LastWriteTimeAt(FileServices& files, const std::string& path) {
  const OpenedAt at = OpenAt(files, path);
  if (at.folder == nullptr) return std::nullopt;
  const std::unique_ptr<InputFile> in = files.OpenRead(*at.folder, at.name, Links::Follow);
  if (in == nullptr) return std::nullopt;
  return in->LastWriteTime();
}

OutputAt::OutputAt(FileServices& files, const std::string& path) {
  OpenedAt at = OpenAt(files, path);
  folder_ = std::move(at.folder);
  // With no folder, out_ stays empty and the object tests false. Otherwise the folder is kept for
  // as long as the output lives.
  if (folder_ == nullptr) return;
  std::optional<ReplacingOutput> begun = ReplacingOutput::Begin(files, *folder_, at.name);
  if (begun) out_.emplace(std::move(*begun));
}
