/*
 * Builds the help texts from shared pieces and turns the argument list into a CommandLine or a
 * UsageError. ReadCommandLine takes the command word first, then walks the remaining arguments
 * once: those that are not options, and every one after "--", become paths in order; options fill
 * fields of the line, and a help request anywhere returns that command's help alone. The flag
 * `writes` separates check from encrypt and restore, and decides whether -o, -r, -f and -q are
 * taken. HelpText joins the pieces for each topic, so a text shared by several helps is written
 * once.
 */
#include "cli/command_line.h"

#include <charconv>
#include <string_view>

namespace {

// The pieces of the help texts. A line is at most 79 columns: a console 80
// wide would otherwise wrap it in the middle of a word.

constexpr const char* EncryptUsage =
    "txtcip-cli encrypt [-rfq] [--json] -o DIR [PASSWORD SOURCE] PATH...\n";
// Both usage lines end in a newline: the program help puts "usage: " before encrypt's and seven
// spaces before restore's, so the two commands line up, as do the lines of ProgramHelp.
constexpr const char* RestoreUsage =
    "txtcip-cli restore [-rfq] [--json] -o DIR [PASSWORD SOURCE] PATH...\n";

// Shared by the three command helps; the program help carries the same words inside ProgramHelp.
constexpr const char* NotEncryption =
    "This is not encryption: anyone who knows the format can read a .CIP file\n"
    "without the password.\n";

// Left out of check's help, since ReadCommandLine refuses -o for check.
constexpr const char* OutputOptions =
    "  -o DIR    the folder everything is written into; it must exist\n";
constexpr const char* ReplaceAndQuiet =
    "  -f        replace existing outputs, keeping their access rights\n"
    "  -q        no progress line and no summary\n";
// The lone semicolon ends one literal: on Windows the two extra lines join it as adjacent strings,
// and elsewhere it is the first line alone.
constexpr const char* JsonOption =
    "  --json    one JSON object per file on standard output, then a summary\n"
#ifdef _WIN32
    "            (UTF-8 with LF line ends; other text redirected to a file or a\n"
    "            pipe is in the console's code page with CR LF, as for `type`)\n"
#endif
    ;

// On Windows the descriptor line names 0 alone, because ReadCommandLine refuses any other number
// there.
constexpr const char* PasswordSources =
    "PASSWORD SOURCE, taken in this order (7 bytes in code page 932):\n"
    "  --password-file FILE   the first line of FILE\n"
#ifdef _WIN32
    "  --password-fd 0        the first line of standard input (< FILE in cmd)\n"
#else
    "  --password-fd N        the first line read from file descriptor N\n"
#endif
    "  TXTCIP_PASSWORD        the environment variable\n"
    "  otherwise the terminal is asked, without echo (twice for encrypt)\n"
    "A pipe or a device must give its line within TXTCIP_PASSWORD_WAIT seconds\n"
    "(60 unless set).\n"
    "There is no option that takes the password itself: other users can read a\n"
    "command line.\n";

// The exit status for encrypt and restore alone; ProgramStatus adds what each status means for
// check.
constexpr const char* WriteStatus =
    "Exit status: 0 every file written; 1 some files not written; 2 usage error,\n"
    "or the run stopped before anything was written.\n";

// What follows the usage lines of encrypt and restore.
constexpr const char* ProgramHelp =
    "       txtcip-cli check   [--json] [PASSWORD SOURCE] FILE...\n"
    "       txtcip-cli help [COMMAND] | --help | --version\n"
    "\n"
    "Scrambles text files into .CIP files and restores them, as txtcip does, for\n"
    "any number of files. This is not encryption: anyone who knows the format\n"
    "can read a .CIP file without the password.\n"
    "\n"
    "  encrypt   write one .CIP file per source into DIR\n"
    "  restore   write each .CIP file's text into DIR under its stored name and time\n"
    "  check     write nothing; tell each .CIP file's restored name, its stored\n"
    "            time and whether the password matches\n"
#ifdef _WIN32
    "  help      this text; help COMMAND, COMMAND --help, -? or /? tell one\n"
    "            command alone\n"
#else
    "  help      this text; help COMMAND, COMMAND --help or -? tell one command\n"
    "            alone\n"
#endif
    "\n";

// Stands in the program help for EncryptWalk and RestoreWalk, telling both commands' extensions at
// once.
constexpr const char* ProgramOptions =
    "  -r        walk folders: encrypt takes .txt .html .htm .java .pas .rtf .c\n"
    "            .cpp, restore takes .CIP (any letter case); the folders beneath\n"
    "            are recreated under DIR; symbolic links are not followed\n";

constexpr const char* ProgramStatus =
    "Exit status: 0 every file written (check: every password matches); 1 some\n"
    "files not written (check: some do not match); 2 usage error, or the run\n"
    "stopped before anything was written.\n";

// The examples in the syntax of the shells they are typed in: on Windows
// both the command prompt's and PowerShell's, since a line of one does
// nothing or something else in the other.
constexpr const char* ProgramExamples =
#ifdef _WIN32
    "Examples in the command prompt (cmd):\n"
    "  txtcip-cli encrypt -o cipher memo.txt note.c\n"
    "  txtcip-cli restore -r -o restored --password-file %USERPROFILE%\\pw.txt old\n"
    "  set TXTCIP_PASSWORD=abcdefg\n"
    "  txtcip-cli check *.CIP\n"
    "  txtcip-cli restore -q --json -o out --password-fd 0 a.CIP < pass.txt\n"
    "In PowerShell, where set makes no environment variable and < is refused:\n"
    "  txtcip-cli restore -r -o restored --password-file $env:USERPROFILE\\pw.txt old\n"
    "  $env:TXTCIP_PASSWORD = 'abcdefg'\n"
    "  txtcip-cli check (Get-ChildItem -Recurse -Filter *.CIP).FullName\n"
    "  [Console]::OutputEncoding = [Text.Encoding]::UTF8\n"
    "  txtcip-cli check --json *.CIP | ForEach-Object { $_ | ConvertFrom-Json }\n"
    "(the --json lines are UTF-8, which PowerShell reads as such only after the\n"
    "[Console]::OutputEncoding line)\n";
#else
    "Examples:\n"
    "  txtcip-cli encrypt -o cipher memo.txt note.c\n"
    "  txtcip-cli restore -r -o restored --password-file ~/.txtcip-password old-disk\n"
    "  TXTCIP_PASSWORD=abcdefg txtcip-cli check *.CIP\n"
    "  txtcip-cli restore -q --json -o out --password-fd 3 a.CIP 3< pass.txt\n";
#endif

// The leading newline leaves a blank line under the usage line before the description.
constexpr const char* EncryptHelp =
    "\n"
    "Writes one .CIP file per source into DIR, named as the window names it: the\n"
    "source's name with .CIP for its extension. Each carries its source's time.\n";
constexpr const char* EncryptPath =
    "  PATH      a file, taken whatever its extension, or with -r a folder\n";
constexpr const char* EncryptWalk =
    "  -r        walk folders: take the .txt .html .htm .java .pas .rtf .c .cpp\n"
    "            files (any letter case) in each and in every folder beneath,\n"
    "            which is recreated under DIR; symbolic links are not followed\n";
constexpr const char* EncryptExamples =
    "Examples:\n"
    "  txtcip-cli encrypt -o cipher memo.txt note.c\n"
    "  txtcip-cli encrypt -r -q -o cipher notes\n";

constexpr const char* RestoreHelp =
    "\n"
    "Checks the password against every .CIP file first and, when any does not\n"
    "match, names them and writes nothing. Then writes each file's text into DIR\n"
    "under its stored name and time.\n";
constexpr const char* RestorePath =
    "  PATH      a .CIP file, taken whatever its name, or with -r a folder\n";
constexpr const char* RestoreWalk =
    "  -r        walk folders: take the .CIP files (any letter case) in each and\n"
    "            in every folder beneath, which is recreated under DIR; symbolic\n"
    "            links are not followed\n";
constexpr const char* RestoreExamples =
    "Examples:\n"
    "  txtcip-cli restore -o restored a.CIP b.CIP\n"
    "  txtcip-cli restore -r -f -o restored old-disk\n";

// Carries its own usage line, so HelpText adds no "usage: " before it.
constexpr const char* CheckHelp =
    "usage: txtcip-cli check [--json] [PASSWORD SOURCE] FILE...\n"
    "\n"
    "Writes nothing: tells on standard output, a line for each .CIP file, the\n"
    "name it restores to, its stored time and whether the password matches.\n";
constexpr const char* CheckStatus =
    "Exit status: 0 every password matches; 1 some do not match or cannot be\n"
    "read; 2 usage error, or no password.\n";
constexpr const char* CheckExamples =
    "Example:\n"
    "  txtcip-cli check *.CIP\n";

}  // namespace

// Each piece ends in a newline, and `gap` adds one more, giving a blank line between groups. For
// Encrypt: usage, description, the note on encryption, a blank line, PATH, -o, -r, -f and -q,
// --json, a blank line, password sources, a blank line, status, a blank line, examples.
std::string HelpText(HelpTopic topic) {
  const std::string gap = "\n";
  switch (topic) {
    case HelpTopic::Program:
      return std::string("usage: ") + EncryptUsage + "       " + RestoreUsage + ProgramHelp +
             OutputOptions + ProgramOptions + ReplaceAndQuiet + JsonOption + gap + PasswordSources +
             gap + ProgramStatus + gap + ProgramExamples;
    case HelpTopic::Encrypt:
      return std::string("usage: ") + EncryptUsage + EncryptHelp + NotEncryption + gap +
             EncryptPath + OutputOptions + EncryptWalk + ReplaceAndQuiet + JsonOption + gap +
             PasswordSources + gap + WriteStatus + gap + EncryptExamples;
    case HelpTopic::Restore:
      return std::string("usage: ") + RestoreUsage + RestoreHelp + NotEncryption + gap +
             RestorePath + OutputOptions + RestoreWalk + ReplaceAndQuiet + JsonOption + gap +
             PasswordSources + gap + WriteStatus + gap + RestoreExamples;
    case HelpTopic::Check:
      return std::string(CheckHelp) + NotEncryption + gap + JsonOption + gap + PasswordSources +
             gap + CheckStatus + gap + CheckExamples;
  }
  // Reached only by a value outside the four topics, which gets an empty text.
  return {};
}

namespace {

// The whole text must be a decimal integer of at least zero: "3" gives 3, while "", "3x", "-1",
// "+3" and a number too large for int give nullopt.
std::optional<int> Descriptor(std::string_view text) {
  int value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size() || value < 0) return std::nullopt;
  return value;
}

// How a user asks for help: --help and -h, -? as many programs take it, and
// on Windows /?, its own form. On Linux "/?" would be a path like any other.
bool AsksHelp(std::string_view arg) {
#ifdef _WIN32
  if (arg == "/?") return true;
#endif
  return arg == "--help" || arg == "-h" || arg == "-?";
}

// Only command and topic are set; the line is returned before the checks for -o and paths, so a
// help line needs neither.
CommandLine HelpOn(HelpTopic topic) {
  CommandLine line;
  line.command = Command::Help;
  line.helpTopic = topic;
  return line;
}

// Only the three command words have a topic; ReadCommandLine calls this, with its result
// dereferenced, only after an unknown command has already been refused.
std::optional<HelpTopic> TopicOf(std::string_view command) {
  if (command == "encrypt") return HelpTopic::Encrypt;
  if (command == "restore") return HelpTopic::Restore;
  if (command == "check") return HelpTopic::Check;
  return std::nullopt;
}

// "help", or "help COMMAND".
std::variant<CommandLine, UsageError> ReadHelp(const std::vector<std::string>& args) {
  // args[0] is "help" here, so one argument means the program help.
  if (args.size() == 1) return HelpOn(HelpTopic::Program);
  const std::optional<HelpTopic> topic = TopicOf(args[1]);
  // "help foo" and "help encrypt restore" are both refused, with one message.
  if (args.size() > 2 || !topic)
    return UsageError{"help takes one of the commands encrypt, restore and check"};
  return HelpOn(*topic);
}

}  // namespace

std::variant<CommandLine, UsageError> ReadCommandLine(const std::vector<std::string>& args) {
  CommandLine line;
  // Returned before args[0] is read, which would be out of range on an empty list.
  if (args.empty()) return UsageError{"no command; try 'txtcip-cli --help'"};
  const std::string& command = args[0];
  // Help asked in place of a command gives the program help, not a command's.
  if (AsksHelp(command)) return HelpOn(HelpTopic::Program);
  if (command == "help") return ReadHelp(args);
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
  // Check writes nothing: it takes no -o, and each short flag is unknown to it.
  const bool writes = line.command != Command::Check;

  // Set by "--"; from then on "-x" or even "--help" is a path.
  bool optionsEnd = false;
  for (std::size_t i = 1; i < args.size(); ++i) {
    const std::string& arg = args[i];
    // A lone "-" is one byte long and so a path; a path that starts with "-" must follow "--". On
    // Windows "/?" counts as an option through AsksHelp.
    const bool option = AsksHelp(arg) || (arg.size() > 1 && arg[0] == '-');
    if (optionsEnd || !option) {
      // An empty argument, an unset shell variable's, names nothing: taken
      // as a path it would be the current folder.
      if (arg.empty()) return UsageError{"an empty argument names no file or folder"};
      // Kept as typed, in order; duplicates are not removed here.
      line.paths.push_back(arg);
      continue;
    }
    if (arg == "--") {
      optionsEnd = true;
      continue;
    }
    // Asked anywhere among the options, the command's help is all that is
    // done: the rest of the line may be the very thing the user is unsure of.
    if (AsksHelp(arg)) return HelpOn(*TopicOf(command));
    // The value of an option that takes one: the next argument, or what
    // follows "=" in its long form.
    std::string name = arg;
    std::optional<std::string> value;
    // Only a long form is split, at its first "=": "--password-file=pw.txt" gives the name
    // "--password-file" and the value "pw.txt".
    if (arg.rfind("--", 0) == 0) {
      const std::size_t equals = arg.find('=');
      if (equals != std::string::npos) {
        name = arg.substr(0, equals);
        value = arg.substr(equals + 1);
      }
    }
    // The "=" value when there is one, even an empty one; otherwise the next argument, consumed by
    // advancing i so the loop skips it, whatever it looks like; nullopt at the end of the list.
    auto takeValue = [&]() -> std::optional<std::string> {
      if (value) return value;
      if (i + 1 >= args.size()) return std::nullopt;
      return args[++i];
    };
    // Refused in any form, with a value or without, and as "-p".
    if (name == "--password" || name.rfind("--password=", 0) == 0 || name == "-p") {
      return UsageError{
          "no option takes the password itself, since other users can read a command line; "
          "use --password-file FILE, " +
          std::string(PasswordFdOption) +
          " or the environment variable TXTCIP_PASSWORD, or type it when asked"};
    }
    // A later --password-file replaces an earlier one; the same holds for --password-fd and -o.
    if (name == "--password-file") {
      const std::optional<std::string> file = takeValue();
      if (!file) return UsageError{"--password-file needs a file"};
      line.passwordFile = *file;
    } else if (name == "--password-fd") {
      const std::optional<std::string> fd = takeValue();
      const std::optional<int> number = fd ? Descriptor(*fd) : std::nullopt;
      if (!number) return UsageError{"--password-fd needs a descriptor number"};
#ifdef _WIN32
      // Any other number is refused on Windows, even a valid one like 3.
      if (*number != 0)
        return UsageError{
            "on Windows --password-fd takes 0 alone, standard input (--password-fd 0 < FILE); "
            "use --password-file FILE for a file"};
#endif
      line.passwordFd = *number;
    } else if (name == "--json" && !value) {
      line.json = true;
    } else if (name == "-o" || name == "--output") {
      const std::optional<std::string> folder = takeValue();
      // For check, -o is refused even when a folder follows it.
      if (!folder || !writes) {
        return UsageError{writes ? "-o needs a folder" : "check writes nothing and takes no -o"};
      }
      line.outputFolder = *folder;
    } else if (arg.size() >= 2 && arg[1] != '-') {
      // Short flags may come together, as in -rf.
      for (std::size_t k = 1; k < arg.size(); ++k) {
        // "-rfq" sets three flags in turn; the first letter that no branch takes ends the reading
        // with an error.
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
            // The rest of the argument is the folder, and the break stops it from being read as
            // flags: "-rodir" sets recursive and the folder "dir".
            line.outputFolder = arg.substr(k + 1);
          } else if (i + 1 < args.size()) {
            // Taken as the folder even when it begins with "-".
            line.outputFolder = args[++i];
          } else {
            return UsageError{"-o needs a folder"};
          }
          break;
        } else {
          // For check every letter lands here: "-r" gives "unknown option '-r' for check".
          return UsageError{"unknown option '-" + std::string(1, flag) + "' for " + command +
                            "; try 'txtcip-cli --help'"};
        }
      }
    } else {
      // A long option not known above, such as "--verbose", or a known one with a stray "=" value.
      return UsageError{"unknown option '" + arg + "'; try 'txtcip-cli --help'"};
    }
  }

  // An empty folder also fails here, as with "--output=" or -o followed by an empty argument.
  if (writes && line.outputFolder.empty()) return UsageError{command + " needs -o DIR"};
  // Checked last, so a missing -o is told before missing paths.
  if (line.paths.empty()) return UsageError{command + " needs at least one file"};
  return line;
}
