#pragma once

// The files one run has put in place, known by their identities, so that
// the run never puts a later output over one of its own: where the system
// gives a file a second name (the short form of a long name, a hard link),
// two output names of one run can lead to one file. It remembers nothing
// of earlier runs, whose files a run replaces as it always has.

#include <algorithm>
#include <vector>

#include "platform/file_services.h"

class WrittenFiles {
 public:
  bool Holds(const FileIdentity& identity) const {
    return std::find(identities_.begin(), identities_.end(), identity) != identities_.end();
  }
  void Add(const FileIdentity& identity) {
    if (!Holds(identity)) identities_.push_back(identity);
  }

 private:
  // A run writes at most a few dozen files: a list is all it needs.
  std::vector<FileIdentity> identities_;
};
