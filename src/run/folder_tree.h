#pragma once

// The folders of a run, each held once: a root, opened by its path at the
// start of the run, or a folder beneath another, known by its name there. A
// run names every file by one of these and the file's own name, so that a
// list of any length holds each folder once. Only a bounded number of them
// is open at a time, fewer once the system has said it will open no more
// files; one that was closed is opened again through its parent's handle (a
// root by its path), never through a link, and must be the very folder it
// was, or it is not entered. It decides nothing about what a run writes.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <list>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/file_services.h"

using FolderId = std::uint32_t;

// How a folder is reached: only if it is there, or made where it is not.
enum class Reach { Open, Make };

struct ReachedFolder {
  std::shared_ptr<const Folder> folder;  // null when it cannot be reached
  FileError error = FileError::None;
  SystemError systemError = 0;  // the system's error behind `error`, when it told one
  // Whether the run made it: a folder made by the run holds nothing it has
  // not put there.
  bool made = false;
};

class FolderTree {
 public:
  // Folders open at most at a time where the process may open enough
  // files (FolderRoom tells how many where it may not): enough for a walk
  // that goes down and up a tree.
  static constexpr std::size_t DefaultOpenLimit = 64;
  // The fewest it keeps open: a folder and the one being opened beneath it.
  static constexpr std::size_t LeastOpenLimit = 2;

  explicit FolderTree(FileServices& files, std::size_t openLimit = DefaultOpenLimit)
      : files_(files), openLimit_(std::max(openLimit, LeastOpenLimit)) {}
  FolderTree(const FolderTree&) = delete;
  FolderTree& operator=(const FolderTree&) = delete;

  // Keeps at most `limit` folders open from now on (LeastOpenLimit at the
  // fewest), closing the least used beyond it.
  void SetOpenLimit(std::size_t limit);
  std::size_t OpenLimit() const { return openLimit_; }

  // For a run that the system has told it will open no more files: closes
  // the least used half of the open folders that only the tree holds (one
  // at the fewest), and from then on keeps no more open than are left and
  // the one the run was opening. False when it holds none that closing
  // would let go. A folder someone holds, or one being opened from, is
  // never closed here.
  bool LetGo();

  // The folder at `path`, shown to the user as `shown`; the same path gives
  // the same folder. It is opened at once; one that cannot be is refused,
  // and Get tells why.
  FolderId AddRoot(const std::string& path, const std::string& shown);
  // A root whose folder is opened already.
  FolderId AddRoot(std::unique_ptr<Folder> opened, const std::string& shown);
  // The folder `name` beneath `parent`; the same name gives the same folder.
  // Nothing is opened or made yet.
  FolderId AddChild(FolderId parent, const std::string& name);

  // The folder open, reopened, or with Reach::Make made level by level
  // from the nearest one that is there. A folder once refused (a link or
  // anything but a folder where it goes, or another folder than the one
  // it was) stays refused, and so does everything beneath it; one that is
  // not there, or that the system's limit of open files kept shut, is
  // tried again when next asked for.
  ReachedFolder Get(FolderId id, Reach reach = Reach::Open);

  // The path as the user would know it from the start of the run, for
  // showing and for the tests: the system is never handed it.
  std::string Path(FolderId id) const;
  std::string Shown(FolderId id) const;
  // Joins a folder's shown path and a name; a folder shown as nothing
  // shows the name alone.
  std::string Shown(FolderId id, const std::string& name) const;
  std::size_t Size() const { return nodes_.size(); }
  // A hash of the folder's path with letter case folded as the host's
  // folders may fold it (NameKey): two folders that one folder of a
  // case-insensitive file system could be have the same.
  std::uint64_t FoldedKey(FolderId id) const { return nodes_[id].foldedKey; }

 private:
  static constexpr FolderId NoParent = UINT32_MAX;

  struct Node {
    FolderId parent = NoParent;
    std::string name;   // a root's path
    std::string shown;  // a root's only
    std::optional<FileIdentity> identity;
    std::shared_ptr<const Folder> open;
    std::list<FolderId>::iterator used;  // its place in used_, while open
    bool made = false;
    bool refused = false;
    FileError error = FileError::None;
    SystemError systemError = 0;
    std::uint64_t foldedKey = 0;
  };

  // Opens one level: the node from its parent, whose handle is open.
  ReachedFolder OpenOne(FolderId id, const Folder* parent, Reach reach);
  void Keep(FolderId id, std::shared_ptr<const Folder> folder);
  void Touch(FolderId id);
  // Closes the least used folders beyond the limit; whoever still holds one
  // keeps it open until done with it.
  void CloseBeyondLimit();
  std::string Joined(FolderId id, bool shown) const;

  FileServices& files_;
  std::size_t openLimit_;
  std::vector<Node> nodes_;
  // The roots added by their paths, and the other folders by their
  // parent's id and their name.
  std::map<std::string, FolderId> roots_;
  std::unordered_map<std::string, FolderId> children_;
  // The open folders, the latest used first.
  std::list<FolderId> used_;
};
