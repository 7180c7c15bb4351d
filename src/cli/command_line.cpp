#include "cli/command_line.h"

#include <charconv>
#include <string_view>

const char* const HelpText =
    "usage: txtcip-cli encrypt [-r] [-f] [-q] [--json] -o DIR [PASSWORD SOURCE] PATH...\n"
    "       txtcip-cli restore [-r] [-f] [-q] [--json] -o DIR [PASSWORD SOURCE] PATH...\n"
    "       txtcip-cli check   [--json] [PASSWORD SOURCE] FILE...\n"
    "       txtcip-cli --help | --version\n"
    "\n"
    "Scrambles text files into .CIP files and restores them, as txtcip does, for\n"
    "any number of files. This is not encryption: anyone who knows the format\n"
    "can read a .CIP file without the password.\n"
    "\n"
    "  encrypt   write one .CIP file per source into DIR\n"
    "  restore   write each .CIP file's text into DIR under its stored name and time\n"
    "  check     write nothing; tell each .CIP file's restored name, its stored\n"
    "            time and whether the password matches\n"
    "\n"
    "  -o DIR    the folder everything is written into; it must exist\n"
    "  -r        walk folders: encrypt takes .txt .html .htm .java .pas .rtf .c\n"
    "            .cpp, restore takes .CIP (any letter case); the folders beneath\n"
    "            are recreated under DIR; symbolic links are not followed\n"
    "  -f        replace existing outputs, keeping their access rights\n"
    "  -q        no progress line and no summary\n"
    "  --json    one JSON object per file on standard output, then a summary\n"
#ifdef _WIN32
    "            (UTF-8 with LF line ends; other text redirected to a file or a\n"
    "            pipe is in the console's code page with CR LF, as for `type`)\n"
#endif
    "\n"
    "PASSWORD SOURCE, taken in this order (7 bytes in code page 932):\n"
    "  --password-file FILE   the first line of FILE\n"
    "  --password-fd N        the first line read from file descriptor N\n"
    "  TXTCIP_PASSWORD        the environment variable\n"
    "  otherwise the terminal is asked, without echo (twice for encrypt)\n"
    "A pipe or a device must give its line within TXTCIP_PASSWORD_WAIT seconds\n"
    "(60 unless set).\n"
    "There is no option that takes the password itself: other users can read a\n"
    "command line.\n"
    "\n"
    "Exit status: 0 every file written (check: every password matches); 1 some\n"
    "files not written (check: some do not match); 2 usage error, or the run\n"
    "stopped before anything was written.\n"
    "\n"
    "Examples:\n"
#ifdef _WIN32
    // The examples in the syntax of the Windows command prompt, where they
    // are typed.
    "  txtcip-cli encrypt -o cipher memo.txt note.c\n"
    "  txtcip-cli restore -r -o restored --password-file %USERPROFILE%\\txtcip-password.txt "
    "old-disk\n"
    "  set TXTCIP_PASSWORD=abcdefg\n"
    "  txtcip-cli check *.CIP\n";
#else
    "  txtcip-cli encrypt -o cipher memo.txt note.c\n"
    "  txtcip-cli restore -r -o restored --password-file ~/.txtcip-password old-disk/\n"
    "  TXTCIP_PASSWORD=abcdefg txtcip-cli check *.CIP\n"
    "  txtcip-cli restore -q --json -o out --password-fd 3 a.CIP 3< pass.txt\n";
#endif

namespace {

std::optional<int> Descriptor(std::string_view text) {
  int value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size() || value < 0) return std::nullopt;
  return value;
}

}  // namespace

std::variant<CommandLine, UsageError> ReadCommandLine(const std::vector<std::string>& args) {
  CommandLine line;
  if (args.empty()) return UsageError{"no command; try 'txtcip-cli --help'"};
  const std::string& command = args[0];
  // "/?" is how a Windows user asks a command for its help.
#ifdef _WIN32
  const bool asksHelp = command == "--help" || command == "-h" || command == "/?";
#else
  const bool asksHelp = command == "--help" || command == "-h";
#endif
  if (asksHelp) {
    line.command = Command::Help;
    return line;
  }
  if (command == "--version") {
    line.command = Command::Version;
    return line;
  }
  if (command == "encrypt") {
    line.command = Command::Encrypt;
  } else if (command == "restore") {
    line.command = Command::Restore;
  } else if (command == "check") {
    line.command = Command::Check;
  } else {
    return UsageError{"unknown command '" + command + "'; try 'txtcip-cli --help'"};
  }
  const bool writes = line.command != Command::Check;

  bool optionsEnd = false;
  for (std::size_t i = 1; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (optionsEnd || arg.empty() || arg[0] != '-' || arg == "-") {
      // An empty argument, an unset shell variable's, names nothing: taken
      // as a path it would be the current folder.
      if (arg.empty()) return UsageError{"an empty argument names no file or folder"};
      line.paths.push_back(arg);
      continue;
    }
    if (arg == "--") {
      optionsEnd = true;
      continue;
    }
    // The value of an option that takes one: the next argument, or what
    // follows "=" in its long form.
    std::string name = arg;
    std::optional<std::string> value;
    if (arg.rfind("--", 0) == 0) {
      const std::size_t equals = arg.find('=');
      if (equals != std::string::npos) {
        name = arg.substr(0, equals);
        value = arg.substr(equals + 1);
      }
    }
    auto takeValue = [&]() -> std::optional<std::string> {
      if (value) return value;
      if (i + 1 >= args.size()) return std::nullopt;
      return args[++i];
    };
    if (name == "--password" || name.rfind("--password=", 0) == 0 || name == "-p") {
      return UsageError{
          "no option takes the password itself, since other users can read a command line; "
          "use --password-file FILE, --password-fd N or the environment variable "
          "TXTCIP_PASSWORD, or type it when asked"};
    }
    if (name == "--password-file") {
      const std::optional<std::string> file = takeValue();
      if (!file) return UsageError{"--password-file needs a file"};
      line.passwordFile = *file;
    } else if (name == "--password-fd") {
      const std::optional<std::string> fd = takeValue();
      const std::optional<int> number = fd ? Descriptor(*fd) : std::nullopt;
      if (!number) return UsageError{"--password-fd needs a descriptor number"};
      line.passwordFd = *number;
    } else if (name == "--json" && !value) {
      line.json = true;
    } else if (name == "-o" || name == "--output") {
      const std::optional<std::string> folder = takeValue();
      if (!folder || !writes) {
        return UsageError{writes ? "-o needs a folder" : "check writes nothing and takes no -o"};
      }
      line.outputFolder = *folder;
    } else if (arg.size() >= 2 && arg[1] != '-') {
      // Short flags may come together, as in -rf.
      for (std::size_t k = 1; k < arg.size(); ++k) {
        const char flag = arg[k];
        if (writes && flag == 'r') {
          line.recursive = true;
        } else if (writes && flag == 'f') {
          line.force = true;
        } else if (writes && flag == 'q') {
          line.quiet = true;
        } else if (writes && flag == 'o') {
          // -oDIR, or -o with the folder in the next argument.
          if (k + 1 < arg.size()) {
            line.outputFolder = arg.substr(k + 1);
          } else if (i + 1 < args.size()) {
            line.outputFolder = args[++i];
          } else {
            return UsageError{"-o needs a folder"};
          }
          break;
        } else {
          return UsageError{"unknown option '-" + std::string(1, flag) + "' for " + command +
                            "; try 'txtcip-cli --help'"};
        }
      }
    } else {
      return UsageError{"unknown option '" + arg + "'; try 'txtcip-cli --help'"};
    }
  }

  if (writes && line.outputFolder.empty()) return UsageError{command + " needs -o DIR"};
  if (line.paths.empty()) return UsageError{command + " needs at least one file"};
  return line;
}
