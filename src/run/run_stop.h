#pragma once

// What stops a run before anything is written: marked files that would be
// written under one name, and outputs that would land on a file the run
// reads.

#include <string>
#include <vector>

struct NameClash {
  std::vector<std::string> names;  // the marked files, in row order
  std::string output;              // the name they would share
};

struct InputOverwrite {
  std::string name;    // the marked file whose output it is
  std::string output;  // the output's name
  std::string input;   // the name of the file read that stands there
};

// Why a run stops before anything is written.
struct RunStop {
  std::vector<NameClash> clashes;
  std::vector<InputOverwrite> overwrites;
  bool Stops() const { return !clashes.empty() || !overwrites.empty(); }
};
