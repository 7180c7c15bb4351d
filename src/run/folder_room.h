#pragma once

// How many folders a run's tree may keep open, out of the files the process
// may have open: what a restoration keeps open from its password check to
// its body, and what any run needs open beside its folders, come first. It
// gives only the number; the tree keeps to it (FolderTree), and a run that
// meets the system's limit all the same lets files go and tries again
// (RoomMakingFiles).

#include <cstddef>
#include <optional>

// The folders for a process that may have `openLimit` files open (nullopt:
// no limit a run could meet), `keptInputs` of them a restoration's.
std::size_t FolderRoom(std::optional<std::size_t> openLimit, std::size_t keptInputs);
