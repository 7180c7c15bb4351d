// txtcip-cli's main: the host's file services and console, the arguments as
// UTF-8, and the run. On Windows the arguments come wide and the shell
// leaves wildcards to the program, which expands them itself.

#include <string>
#include <vector>

#include "cli/cli_run.h"
#include "platform/console.h"
#include "platform/current_folder.h"
#include "platform/host_file_services.h"

#ifdef _WIN32
#include "cli/command_line.h"
#include "cli/wildcards.h"
#include "platform/text_encoding.h"

namespace {

constexpr const char* CloseWhenRead = "\nPress any key to close this window.\n";

int RunArguments(int argc, wchar_t* argv[]) {
  HostFileServices files;
  std::vector<std::string> args;
  for (int i = 1; i < argc; ++i) {
    const std::optional<std::string> arg = WideToUtf8(argv[i]);
    if (!arg) {
      Console::WriteErr("txtcip-cli: an argument is not valid text\n");
      return 2;
    }
    args.push_back(*arg);
  }
  const std::optional<std::string> current = CurrentFolder();
  return RunTxtcipCli(current ? ExpandWildcards(files, *current, args) : args, files, current);
}

}  // namespace

// The wide entry point of a console program (-municode), which no header
// declares.
int wmain(int argc, wchar_t* argv[]);

int wmain(int argc, wchar_t* argv[]) {
  Console::Start();
  // Double-clicked in Explorer, the program would flash an empty console
  // and be gone: it says what it is and how it is used, and waits.
  if (argc == 1 && Console::HasOwnConsole()) {
    Console::WriteOut(HelpText(HelpTopic::Program));
    Console::WriteOut(
        "\ntxtcip-cli is used from a command prompt: open one (cmd or PowerShell),\n"
        "go to your folder and type a command as above.\n");
    Console::WaitForKey(CloseWhenRead);
    return 0;
  }
  const int status = RunArguments(argc, argv);
  // Files dropped on the program, or a shortcut that runs it with
  // arguments, give it a console of its own too, which would close with
  // the result unread.
  if (Console::HasOwnConsole()) Console::WaitForKey(CloseWhenRead);
  return status;
}
#else
#include <stdlib.h>

int main(int argc, char* argv[]) {
  // Without TZ the C library looks at the system's zone file again at every
  // conversion of a local time, once a file in a run of thousands; the same
  // file named in TZ is read once.
  if (::getenv("TZ") == nullptr) ::setenv("TZ", ":/etc/localtime", 0);
  Console::Start();
  HostFileServices files;
  return RunTxtcipCli(std::vector<std::string>(argv + 1, argv + argc), files, CurrentFolder());
}
#endif
