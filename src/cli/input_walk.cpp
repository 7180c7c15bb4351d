#include "cli/input_walk.h"

#include <string_view>

#include "cli/absolute_path.h"
#include "platform/file_names.h"

namespace {

// A path as given may end in a separator ("docs/"); the names beneath it
// are shown joined to it as it was typed.
std::string Beneath(const std::string& folder, const std::string& name) {
  return folder.empty() ? name : JoinPath(folder, name);
}

class Walk {
 public:
  Walk(FileServices& files, bool (*takes)(std::string_view), FoundInputs& found)
      : files_(files), takes_(takes), found_(found) {}

  // Walks `path` (shown as `shown`), whose outputs go to `subfolder`. The
  // folders still to walk are kept on a list rather than in the call
  // stack, so that no depth of tree can exhaust it.
  void Folder(const std::string& path, const std::string& shown) {
    struct Pending {
      std::string path, shown, subfolder;
    };
    std::vector<Pending> pending{{path, shown, ""}};
    while (!pending.empty()) {
      Pending folder = std::move(pending.back());
      pending.pop_back();
      const std::optional<std::vector<std::string>> names = files_.ListFolder(folder.path);
      if (!names) {
        found_.troubles.push_back(InputTrouble{folder.shown, InputProblem::Unlistable});
        continue;
      }
      // Subfolders are walked after the files of their folder, in listing
      // order; the list is last in, first out, so they go on in reverse.
      std::vector<Pending> subfolders;
      for (const std::string& name : *names) {
        if (name == "." || name == "..") continue;
        const std::string entry = JoinPath(folder.path, name);
        const std::string entryShown = JoinPath(folder.shown, name);
        switch (files_.KindOf(entry)) {
          case EntryKind::File:
            if (takes_(name))
              found_.files.push_back(FoundInput{entryShown, entry, folder.subfolder});
            break;
          case EntryKind::Folder:
            subfolders.push_back(Pending{entry, entryShown, Beneath(folder.subfolder, name)});
            break;
          case EntryKind::Link:
            found_.troubles.push_back(InputTrouble{entryShown, InputProblem::Link});
            break;
          case EntryKind::Other:
            // Only a name the walk takes is worth telling: a pipe named
            // like a text file was surely meant to be read.
            if (takes_(name))
              found_.troubles.push_back(InputTrouble{entryShown, InputProblem::NotAFile});
            break;
          case EntryKind::None:
            break;
        }
      }
      for (auto it = subfolders.rbegin(); it != subfolders.rend(); ++it)
        pending.push_back(std::move(*it));
    }
  }

 private:
  FileServices& files_;
  bool (*takes_)(std::string_view);
  FoundInputs& found_;
};

}  // namespace

FoundInputs FindInputs(FileServices& files, const std::string& currentFolder,
                       const std::vector<std::string>& paths, bool recursive,
                       bool (*takes)(std::string_view name)) {
  FoundInputs found;
  Walk walk(files, takes, found);
  for (const std::string& typed : paths) {
    const std::string path = AbsolutePath(currentFolder, typed);
    // A name given on the command line is the user's own choice: a link
    // there is followed like any file the user names.
    if (files.IsFolder(path)) {
      if (recursive) {
        walk.Folder(path, typed);
      } else {
        found.troubles.push_back(InputTrouble{typed, InputProblem::Folder});
      }
      continue;
    }
    const std::optional<FileStamp> stamp = files.Stamp(path);
    if (!stamp) {
      found.troubles.push_back(InputTrouble{typed, InputProblem::Missing});
      continue;
    }
    found.files.push_back(FoundInput{typed, path, ""});
  }
  return found;
}
