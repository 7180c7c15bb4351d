#pragma once

// The files one run has put in place, known by their identities, so that
// the run never puts a later output over one of its own: where the system
// gives a file a second name (the short form of a long name, a hard link),
// two output names of one run can lead to one file. It remembers nothing
// of earlier runs, whose files a run replaces as it always has.

#include <cstdint>
#include <set>
#include <utility>

#include "platform/file_services.h"

class WrittenFiles {
 public:
  bool Holds(const FileIdentity& identity) const { return identities_.count(Key(identity)) != 0; }
  void Add(const FileIdentity& identity) { identities_.insert(Key(identity)); }

 private:
  using IdentityKey = std::pair<std::uint64_t, std::uint64_t>;
  static IdentityKey Key(const FileIdentity& identity) { return {identity.volume, identity.index}; }

  // A run of the command line may write any number of files.
  std::set<IdentityKey> identities_;
};
