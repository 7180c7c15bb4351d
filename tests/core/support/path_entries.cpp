#include "path_entries.h"

#include "platform/file_names.h"

OpenedAt OpenAt(FileServices& files, const std::string& path) {
  return OpenedAt{files.OpenFolder(FolderPart(path)).folder, FileNamePart(path)};
}

OutputAt::OutputAt(FileServices& files, const std::string& path) {
  OpenedAt at = OpenAt(files, path);
  folder_ = std::move(at.folder);
  if (folder_ == nullptr) return;
  std::optional<ReplacingOutput> begun = ReplacingOutput::Begin(files, *folder_, at.name);
  if (begun) out_.emplace(std::move(*begun));
}
