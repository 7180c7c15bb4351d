// txtcip-install-helper, which the installer and the uninstaller carry and
// run from their temporary folder: what their script cannot do safely, since
// its strings hold 1023 characters and a longer PATH would come back empty.
//
//   txtcip-install-helper path-add FOLDER      puts FOLDER on the user's PATH
//   txtcip-install-helper path-remove FOLDER   takes it off again
//   txtcip-install-helper running FOLDER       whether a program runs from it
//
// The answer is the exit code (HelperExit), which the script reads; the
// helper shows and prints nothing, as it runs without a console.

#include <windows.h>
// After windows.h, which it needs.
#include <shellapi.h>

#include <string_view>

#include "platform/win32_running_programs.h"
#include "platform/win32_user_path.h"

namespace {

// The script (data/windows/NSIS.template.in) knows these numbers.
enum class HelperExit : int {
  // Done as asked, or nothing was to be done; for `running`, none runs.
  Done = 0,
  Usage = 1,
  // A program runs from the folder, or the system would not tell.
  ProgramsRun = 2,
  // The PATH could not be changed whole, and is as it was.
  PathLeftAlone = 3,
};

HelperExit ChangePath(std::wstring_view command, std::wstring_view folder) {
  const PathChange change = command == L"path-add" ? AddToUserPath(UsersPath, folder)
                                                   : RemoveFromUserPath(UsersPath, folder);
  switch (change.kind) {
    case PathChangeKind::Changed:
      TellEnvironmentChanged();
      return HelperExit::Done;
    case PathChangeKind::AlreadySo:
      return HelperExit::Done;
    case PathChangeKind::NotOneString:
    case PathChangeKind::TooLong:
    case PathChangeKind::FolderUnfit:
    case PathChangeKind::Failed:
      break;
  }
  return HelperExit::PathLeftAlone;
}

HelperExit Run(int argc, wchar_t** argv) {
  if (argc != 3) return HelperExit::Usage;
  const std::wstring_view command = argv[1];
  const std::wstring_view folder = argv[2];
  if (command == L"path-add" || command == L"path-remove") return ChangePath(command, folder);
  if (command == L"running") {
    // The uninstaller that asks runs from the very folder it removes.
    const RunningPrograms running = ProgramsRunningFrom(folder, ParentProcess());
    return running.kind == RunningKind::NoneRuns ? HelperExit::Done : HelperExit::ProgramsRun;
  }
  return HelperExit::Usage;
}

}  // namespace

int WINAPI wWinMain(HINSTANCE /*instance*/, HINSTANCE /*previous*/, PWSTR /*commandLine*/,
                    int /*showCommand*/) {
  int argc = 0;
  wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &argc);
  if (argv == nullptr) return static_cast<int>(HelperExit::Usage);
  const HelperExit exit = Run(argc, argv);
  LocalFree(argv);
  return static_cast<int>(exit);
}
