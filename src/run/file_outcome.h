#pragma once

// What became of one file a run reads and writes: the one record of it from
// the write path up to the run's report, which each front end tells in its
// own words.

#include <cstdint>

enum class FileOutcome : std::uint8_t {
  Pending,         // not written yet
  Written,         // its output is in place
  Unreadable,      // the input cannot be opened or read
  Changed,         // the input changed, or another file took its name, while it was read
  CannotCarry,     // the source holds bytes the format cannot carry
  CannotWrite,     // the output cannot be created, written or put in place
  HeaderTooLong,   // a header line of the cipher file is longer than any this program writes
  BadExtension,    // the stored extension reaches out of the folder or names nothing safe
  Exists,          // the output exists, and the run was told not to replace it
  AlreadyWritten,  // the output name leads to a file this run has already written
  OtherName,       // the output name leads to a file the folder holds under another name
  ReadOnly,        // the file at the output name is read-only, and stays as it is
  NotAtName,       // once put in place, the output is not found under its name
  FolderRefused,   // a link or anything but a folder stands where its output folder goes
  NameNotStored,   // the source's extension holds bytes a cipher file's header cannot carry
  // Another program put another file at the output's name, or at its
  // temporary name, while the output was being put in place, and that file
  // was left as it is.
  SwappedMeanwhile,
};
