#include "cli/input_walk.h"

#include <memory>

#include "cli/absolute_path.h"
#include "platform/file_names.h"

namespace {

// Walks the folder `top` of the run's tree, whose outputs go to `outputTop`.
// The folders still to walk are kept on a list rather than in the call
// stack, so that no depth of tree can exhaust it; each is opened from its
// parent's handle when its turn comes.
void Walk(RunEngine& run, FolderId top, FolderId outputTop, bool (*takes)(std::string_view),
          std::vector<InputTrouble>& troubles) {
  FolderTree& folders = run.Folders();
  // The run's own services: a listing at the system's limit of open files
  // lets some of the run's folders go and tries again.
  FileServices& files = run.Services();
  struct Pending {
    FolderId input, output;
  };
  std::vector<Pending> pending{{top, outputTop}};
  while (!pending.empty()) {
    const Pending at = pending.back();
    pending.pop_back();
    const ReachedFolder folder = folders.Get(at.input);
    std::optional<std::vector<FolderEntry>> entries;
    if (folder.folder != nullptr) entries = files.List(*folder.folder);
    if (!entries) {
      // A folder that became a link after its parent was listed is told as
      // the link it now is, and not entered.
      const SystemError error = folder.folder != nullptr ? files.LastError() : folder.systemError;
      if (folder.error == FileError::NotAFolder) {
        troubles.push_back(InputTrouble{folders.Shown(at.input), InputProblem::Link});
      } else {
        troubles.push_back(InputTrouble{folders.Shown(at.input), InputProblem::Unlistable, error});
      }
      continue;
    }
    // Subfolders are walked after the files of their folder, in listing
    // order; the list is last in, first out, so they go on in reverse.
    std::vector<Pending> subfolders;
    for (FolderEntry& entry : *entries) {
      switch (entry.kind) {
        case EntryKind::File:
          if (takes(entry.name)) run.Add(at.input, std::move(entry.name), Links::Refuse, at.output);
          break;
        case EntryKind::Folder:
          subfolders.push_back(Pending{folders.AddChild(at.input, entry.name),
                                       folders.AddChild(at.output, entry.name)});
          break;
        case EntryKind::Link:
          troubles.push_back(InputTrouble{folders.Shown(at.input, entry.name), InputProblem::Link});
          break;
        case EntryKind::Other:
          // Only a name the walk takes is worth telling: a pipe named like
          // a text file was surely meant to be read.
          if (takes(entry.name))
            troubles.push_back(
                InputTrouble{folders.Shown(at.input, entry.name), InputProblem::NotAFile});
          break;
        case EntryKind::None:
          break;
      }
    }
    for (auto it = subfolders.rbegin(); it != subfolders.rend(); ++it) pending.push_back(*it);
  }
}

}  // namespace

std::vector<InputTrouble> AddInputs(FileServices& files, RunEngine& run, FolderId outputRoot,
                                    const std::string& currentFolder,
                                    const std::vector<std::string>& paths, bool recursive,
                                    bool (*takes)(std::string_view name)) {
  std::vector<InputTrouble> troubles;
  FolderTree& folders = run.Folders();
  for (const std::string& typed : paths) {
    const std::string path = AbsolutePath(currentFolder, typed);
    // A name given on the command line is the user's own choice: a link
    // there is followed like any file the user names.
    if (files.IsFolder(path)) {
      if (recursive) {
        Walk(run, folders.AddRoot(path, typed), outputRoot, takes, troubles);
      } else {
        troubles.push_back(InputTrouble{typed, InputProblem::Folder});
      }
      continue;
    }
    const FolderId folder = folders.AddRoot(FolderPart(path), FolderPart(typed));
    const ReachedFolder reached = folders.Get(folder);
    const std::string name = FileNamePart(path);
    if (reached.folder == nullptr || !files.Stamp(*reached.folder, name, Links::Follow)) {
      troubles.push_back(InputTrouble{typed, InputProblem::Missing});
      continue;
    }
    run.Add(folder, name, Links::Follow, outputRoot);
  }
  return troubles;
}

NamedFiles FindNamedFiles(FileServices& files, const std::string& currentFolder,
                          const std::vector<std::string>& paths) {
  NamedFiles found;
  for (const std::string& typed : paths) {
    const std::string path = AbsolutePath(currentFolder, typed);
    if (files.IsFolder(path)) {
      found.troubles.push_back(InputTrouble{typed, InputProblem::Folder});
      continue;
    }
    const OpenedFolder folder = files.OpenFolder(FolderPart(path));
    if (folder.folder == nullptr ||
        !files.Stamp(*folder.folder, FileNamePart(path), Links::Follow)) {
      found.troubles.push_back(InputTrouble{typed, InputProblem::Missing});
      continue;
    }
    found.files.push_back(NamedFile{typed, path});
  }
  return found;
}
