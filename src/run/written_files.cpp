/*
 * Maps each written file's volume and index to its place, and confirms a match by asking the
 * stored look.
 */
#include "run/written_files.h"

bool WrittenFiles::Holds(const FileIdentity& identity) const {
  const auto found = places_.find(Key(identity));
  return found != places_.end() && stillThere_(found->second, identity);
}

void WrittenFiles::Add(const FileIdentity& identity, Place place) {
  // insert_or_assign replaces an earlier place for a reused number, so Holds looks only where the
  // latest file went.
  places_.insert_or_assign(Key(identity), place);
}
