#include "run/folder_room.h"

#include <algorithm>

#include "run/folder_tree.h"

namespace {

// What a run may have open beside its tree's folders and its kept inputs,
// at the most: the standard streams (3), a password's descriptor (1), the
// file it reads and its temporary output (2), one more looked at on the way
// (a listing, the file an output replaces: 1), the folders it holds in hand
// while the tree has let them go (the input's, the output's and the parent
// of one being opened: 3), and some to spare for what the C library and a
// reader thread open for themselves (2).
constexpr std::size_t BesideFolders = 12;

}  // namespace

std::size_t FolderRoom(std::optional<std::size_t> openLimit, std::size_t keptInputs) {
  if (!openLimit) return FolderTree::DefaultOpenLimit;
  const std::size_t taken = BesideFolders + keptInputs;
  const std::size_t left = *openLimit > taken ? *openLimit - taken : 0;
  return std::clamp(left, FolderTree::LeastOpenLimit, FolderTree::DefaultOpenLimit);
}
