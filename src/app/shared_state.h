#pragma once

// The one record of the program's data: the working folders, the path tables
// of the listed files and the marks found by a run. Owned by the window's
// module for the whole run of the program; a test makes its own.

#include <array>
#include <cstdint>
#include <string>

#include "format/cipher_layout.h"

inline constexpr int FileLimit = 20;  // rows of the list and slots of each path table

struct SharedState {
  std::string BaseDir;  // the process's current folder at start-up
  std::string TxtDir;   // sources
  std::string CipDir;   // cipher files to restore
  std::string DestDir;  // everything the program writes

  std::int32_t FileCount = 0;  // rows 0 to FileCount - 1 are file rows
  std::array<std::string, FileLimit> TxtArray;
  std::array<std::string, FileLimit> CipArray;
  std::array<std::string, FileLimit> DFArray;  // written by the last restoration

  std::int32_t FirstMarked = 0;
  bool AnyMarked = false;
  bool TxtFound = false;
};

// Each path table emptied, every slot of it.
inline void InitTxtArray(SharedState& state) { state.TxtArray.fill(std::string()); }
inline void InitCipArray(SharedState& state) { state.CipArray.fill(std::string()); }
inline void InitDFArray(SharedState& state) { state.DFArray.fill(std::string()); }
