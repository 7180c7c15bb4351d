#include "run/folder_tree.h"

#include <algorithm>
#include <cstdint>
#include <string_view>

#include "platform/file_names.h"

namespace {

// FNV-1a, going on from `hash`.
std::uint64_t Mixed(std::uint64_t hash, std::string_view bytes) {
  for (char c : bytes) {
    hash ^= static_cast<unsigned char>(c);
    hash *= 1099511628211ull;
  }
  // A separator of its own, so that "ab" then "c" is not "a" then "bc".
  hash ^= 0x100;
  hash *= 1099511628211ull;
  return hash;
}

constexpr std::uint64_t HashStart = 14695981039346656037ull;

}  // namespace

FolderId FolderTree::AddRoot(const std::string& path, const std::string& shown) {
  const auto known = roots_.find(path);
  if (known != roots_.end()) return known->second;
  OpenedFolder opened = files_.OpenFolder(path);
  if (opened.folder != nullptr) {
    const FolderId id = AddRoot(std::move(opened.folder), shown);
    roots_.emplace(path, id);
    return id;
  }
  const auto id = static_cast<FolderId>(nodes_.size());
  roots_.emplace(path, id);
  Node node;
  node.name = path;
  node.shown = shown;
  node.foldedKey = Mixed(HashStart, NameKey(path));
  // The system's limit of open files refuses nothing for good: the root is
  // opened by its path when it is next asked for.
  node.refused = opened.error != FileError::TooManyOpen;
  node.error = opened.error;
  node.systemError = files_.LastError();
  nodes_.push_back(std::move(node));
  return id;
}

FolderId FolderTree::AddRoot(std::unique_ptr<Folder> opened, const std::string& shown) {
  const auto id = static_cast<FolderId>(nodes_.size());
  Node node;
  node.name = opened->Path();
  node.shown = shown;
  node.foldedKey = Mixed(HashStart, NameKey(node.name));
  node.identity = opened->Identity();
  nodes_.push_back(std::move(node));
  Keep(id, std::shared_ptr<const Folder>(std::move(opened)));
  return id;
}

FolderId FolderTree::AddChild(FolderId parent, const std::string& name) {
  std::string key(reinterpret_cast<const char*>(&parent), sizeof parent);
  key += name;
  const auto known = children_.find(key);
  if (known != children_.end()) return known->second;
  const auto id = static_cast<FolderId>(nodes_.size());
  Node node;
  node.parent = parent;
  node.name = name;
  node.foldedKey = Mixed(nodes_[parent].foldedKey, NameKey(name));
  nodes_.push_back(std::move(node));
  children_.emplace(std::move(key), id);
  return id;
}

void FolderTree::Touch(FolderId id) {
  Node& node = nodes_[id];
  used_.splice(used_.begin(), used_, node.used);
}

void FolderTree::Keep(FolderId id, std::shared_ptr<const Folder> folder) {
  Node& node = nodes_[id];
  node.open = std::move(folder);
  used_.push_front(id);
  node.used = used_.begin();
  CloseBeyondLimit();
}

void FolderTree::CloseBeyondLimit() {
  while (used_.size() > openLimit_) {
    const FolderId oldest = used_.back();
    used_.pop_back();
    nodes_[oldest].open.reset();
  }
}

void FolderTree::SetOpenLimit(std::size_t limit) {
  openLimit_ = std::max(limit, LeastOpenLimit);
  CloseBeyondLimit();
}

bool FolderTree::LetGo() {
  // Only a folder the tree alone holds gives its descriptor back when the
  // tree lets it go; the others stay where they are in the order of use.
  // The tree is used from one thread, so that the count is exact.
  std::size_t alone = 0;
  for (const FolderId id : used_)
    if (nodes_[id].open.use_count() == 1) ++alone;
  std::size_t closing = (alone + 1) / 2;
  if (closing == 0) return false;
  for (auto it = used_.end(); closing > 0 && it != used_.begin();) {
    --it;
    Node& node = nodes_[*it];
    if (node.open.use_count() != 1) continue;
    node.open.reset();
    it = used_.erase(it);
    --closing;
  }
  // The system opened no more than the folders open then and what the run
  // has beside them: keeping to that, with the one that was being opened,
  // the run does not meet its limit at every folder it opens.
  openLimit_ = std::max(used_.size() + 1, LeastOpenLimit);
  return true;
}

ReachedFolder FolderTree::OpenOne(FolderId id, const Folder* parent, Reach reach) {
  Node& node = nodes_[id];
  OpenedFolder opened;
  if (parent == nullptr) {
    opened = files_.OpenFolder(node.name);
  } else if (reach == Reach::Make) {
    opened = files_.MakeSubfolder(*parent, node.name);
  } else {
    opened = files_.OpenSubfolder(*parent, node.name);
  }
  if (opened.folder == nullptr) {
    node.error = opened.error;
    node.systemError = files_.LastError();
    // A folder that is not there may still be made by a later Get, and one
    // the system's limit of open files kept shut may be opened once others
    // are closed; any other answer is final for the run.
    if (opened.error != FileError::NotFound && opened.error != FileError::TooManyOpen)
      node.refused = true;
    return {nullptr, opened.error, node.systemError, false};
  }
  // Once a folder has been known, only that folder is entered again: one
  // put in its place after it was closed is someone else's.
  if (node.identity && !(*node.identity == opened.folder->Identity())) {
    node.refused = true;
    node.error = FileError::NotAFolder;
    node.systemError = 0;
    return {nullptr, FileError::NotAFolder, 0, false};
  }
  node.identity = opened.folder->Identity();
  node.made = node.made || opened.made;
  std::shared_ptr<const Folder> folder(std::move(opened.folder));
  Keep(id, folder);
  return {folder, FileError::None, 0, node.made};
}

ReachedFolder FolderTree::Get(FolderId id, Reach reach) {
  // The chain from the nearest open (or refused) folder down to this one.
  std::vector<FolderId> chain;
  for (FolderId at = id;; at = nodes_[at].parent) {
    const Node& node = nodes_[at];
    if (node.refused) return {nullptr, node.error, node.systemError, false};
    if (node.open != nullptr) break;
    chain.push_back(at);
    if (node.parent == NoParent) break;
  }
  std::shared_ptr<const Folder> parent;
  FolderId top = chain.empty() ? id : nodes_[chain.back()].parent;
  if (top != NoParent && nodes_[top].open != nullptr) {
    parent = nodes_[top].open;
    Touch(top);
  }
  for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
    const ReachedFolder reached = OpenOne(*it, parent.get(), reach);
    if (reached.folder == nullptr) return reached;
    parent = reached.folder;
  }
  Touch(id);
  return {nodes_[id].open, FileError::None, 0, nodes_[id].made};
}

// Built from the root down without recursion: a tree may be deeper than any
// call stack.
std::string FolderTree::Joined(FolderId id, bool shown) const {
  std::vector<const std::string*> names;
  FolderId at = id;
  for (; nodes_[at].parent != NoParent; at = nodes_[at].parent) names.push_back(&nodes_[at].name);
  std::string result = shown ? nodes_[at].shown : nodes_[at].name;
  for (auto it = names.rbegin(); it != names.rend(); ++it)
    result = result.empty() && shown ? **it : JoinPath(result, **it);
  return result;
}

std::string FolderTree::Path(FolderId id) const { return Joined(id, false); }

std::string FolderTree::Shown(FolderId id) const { return Joined(id, true); }

std::string FolderTree::Shown(FolderId id, const std::string& name) const {
  const std::string folder = Shown(id);
  return folder.empty() ? name : JoinPath(folder, name);
}
