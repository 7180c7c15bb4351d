#pragma once

// Finds the programs that run from one folder: the installer and the
// uninstaller change no file of their folder while a program of it runs,
// whatever its version, and take no notice of a copy of the program that
// runs from any other folder (a portable one). A program is of the folder
// when the file it was started from lies in it; the folders are compared
// as files (volume and file index), not by their names, so that letter
// case, short names and links do not matter. Windows only.

#include <string>
#include <string_view>
#include <vector>

enum class RunningKind {
  NoneRuns,
  SomeRun,
  // The system would not list its processes; `systemError` says why.
  CannotTell,
};

struct RunningPrograms {
  RunningKind kind = RunningKind::CannotTell;
  // The files the programs of the folder were started from.
  std::vector<std::wstring> programs;
  unsigned long systemError = 0;
};

// The programs running from `folder`, the calling process and the process
// `ignored` (the installer that asks, say) left out. A folder that is not
// there has none.
RunningPrograms ProgramsRunningFrom(std::wstring_view folder, unsigned long ignored);

// The process that started this one, 0 when it cannot be told.
unsigned long ParentProcess();
