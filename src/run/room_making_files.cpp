#include "run/room_making_files.h"

#include <cstdint>
#include <utility>

namespace {

// Calls `open` until it gives what `tooMany` does not take for the system's
// limit of open files, or `letGo` closes nothing more. Each turn closes at
// least one file, so that the tries come to an end; the one that can close
// none ends them, with the system's error of the last try still there for
// LastError.
template <typename Open, typename TooMany>
auto Retried(const std::function<bool()>& letGo, const Open& open, const TooMany& tooMany)
    -> decltype(open()) {
  for (;;) {
    auto result = open();
    if (!tooMany(result) || !letGo()) return result;
  }
}

bool FolderTooMany(const OpenedFolder& opened) {
  return opened.folder == nullptr && opened.error == FileError::TooManyOpen;
}

// An output file whose own opens on its way into place (the file it
// replaces, read for its permissions; a placeholder at a free name) are
// tried again in the same way; every other call goes to the file as it
// came.
class RoomMakingOutput : public OutputFile {
 public:
  RoomMakingOutput(std::unique_ptr<OutputFile> file, FileServices& files,
                   const std::function<bool()>& letGo)
      : file_(std::move(file)), files_(files), letGo_(letGo) {}

  bool Write(const char* data, std::size_t size) override { return file_->Write(data, size); }
  bool Sync() override { return file_->Sync(); }
  bool Close() override { return file_->Close(); }
  FileIdentity Identity() override { return file_->Identity(); }
  const std::string& Name() const override { return file_->Name(); }
  FileError Link(const std::string& name, LinkAs as) override { return file_->Link(name, as); }
  bool SetLastWriteTime(std::int32_t dosDateTime) override {
    return file_->SetLastWriteTime(dosDateTime);
  }

  bool TakePermissions(const std::string& name,
                       const std::optional<FileIdentity>& replaced) override {
    return Retried(
        letGo_, [&] { return file_->TakePermissions(name, replaced); },
        [&](bool taken) { return !taken && MeansTooManyOpen(files_.LastError()); });
  }

  std::optional<FileError> MoveTo(const std::string& name, bool replace) override {
    return Retried(
        letGo_, [&] { return file_->MoveTo(name, replace); },
        [](const std::optional<FileError>& moved) { return moved == FileError::TooManyOpen; });
  }

 private:
  std::unique_ptr<OutputFile> file_;
  FileServices& files_;
  const std::function<bool()>& letGo_;
};

}  // namespace

OpenedFolder RoomMakingFiles::OpenFolder(const std::string& path) {
  return Retried(
      letGo_, [&] { return files_.OpenFolder(path); }, FolderTooMany);
}

OpenedFolder RoomMakingFiles::OpenSubfolder(const Folder& parent, const std::string& name) {
  return Retried(
      letGo_, [&] { return files_.OpenSubfolder(parent, name); }, FolderTooMany);
}

// A folder made by the first try and opened by the next one is told as one
// that was there: the run then looks through it as through any other, which
// is right either way.
OpenedFolder RoomMakingFiles::MakeSubfolder(const Folder& parent, const std::string& name) {
  return Retried(
      letGo_, [&] { return files_.MakeSubfolder(parent, name); }, FolderTooMany);
}

std::optional<std::vector<std::string>> RoomMakingFiles::ListFolder(const std::string& path) {
  return Retried(
      letGo_, [&] { return files_.ListFolder(path); },
      [&](const auto& names) { return !names && MeansTooManyOpen(LastError()); });
}

std::optional<std::vector<FolderEntry>> RoomMakingFiles::List(const Folder& folder) {
  return Retried(
      letGo_, [&] { return files_.List(folder); },
      [&](const auto& entries) { return !entries && MeansTooManyOpen(LastError()); });
}

std::unique_ptr<InputFile> RoomMakingFiles::OpenRead(const Folder& folder, const std::string& name,
                                                     Links links) {
  return Retried(
      letGo_, [&] { return files_.OpenRead(folder, name, links); },
      [&](const auto& file) { return file == nullptr && MeansTooManyOpen(LastError()); });
}

CreatedFile RoomMakingFiles::CreateTemporary(const Folder& folder) {
  CreatedFile created = Retried(
      letGo_, [&] { return files_.CreateTemporary(folder); },
      [](const CreatedFile& made) {
        return made.file == nullptr && made.error == FileError::TooManyOpen;
      });
  if (created.file != nullptr)
    created.file = std::make_unique<RoomMakingOutput>(std::move(created.file), files_, letGo_);
  return created;
}

FileError RoomMakingFiles::RenameToFree(const Folder& folder, const std::string& from,
                                        const std::string& to) {
  return Retried(
      letGo_, [&] { return files_.RenameToFree(folder, from, to); },
      [](FileError moved) { return moved == FileError::TooManyOpen; });
}
