#pragma once

// The files one run has put in place, each known by its identity and by
// where the run put it, so that the run never puts a later output over one
// of its own: where the system gives a file a second name (the short form
// of a long name, a hard link, a folder that ignores letter case), two
// output names of one run can lead to one file. It remembers nothing of
// earlier runs, whose files a run replaces as it always has.
//
// An identity alone does not make a file the run's: a file system gives the
// number of a file that is gone to the next file it makes (ext4 does at
// once), so another program that replaces one of the run's outputs may put
// a new file of that very number under a later output's name. A file of a
// known identity counts as the run's only while the run's file still stands
// where the run put it, since no two files that exist at once share a
// number. That look is made only when an identity is met again, which on
// the common path it never is.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <utility>

#include "platform/file_services.h"

class WrittenFiles {
 public:
  // Where the run put a file, in the run's own terms (its number of the
  // file): the run knows its folders and names, and makes the look.
  using Place = std::size_t;
  // Whether the entry at `place` is still the file of `identity`. A place
  // that cannot be looked at any more must count as holding it, so that a
  // doubt never puts an output over one of the run's own.
  using StillThere = std::function<bool(Place place, const FileIdentity& identity)>;

  explicit WrittenFiles(StillThere stillThere) : stillThere_(std::move(stillThere)) {}

  // Whether the file of `identity` is one this run put in place, still
  // standing where the run put it.
  bool Holds(const FileIdentity& identity) const;
  // The file of `identity`, just put at `place`. A number met before was
  // given to this file only once the earlier one was gone, so the latest
  // place is the one to look at.
  void Add(const FileIdentity& identity, Place place);

 private:
  using IdentityKey = std::pair<std::uint64_t, std::uint64_t>;
  static IdentityKey Key(const FileIdentity& identity) { return {identity.volume, identity.index}; }

  StillThere stillThere_;
  // A run of the command line may write any number of files.
  std::map<IdentityKey, Place> places_;
};
