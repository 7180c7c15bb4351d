#pragma once

// Reads txtcip-cli's arguments into what the user asked for, or the reason
// they make no sense. It looks at no file and reads no password.

#include <optional>
#include <string>
#include <variant>
#include <vector>

enum class Command { Encrypt, Restore, Check, Help, Version };

// What a help tells of: the whole program, or one command alone.
enum class HelpTopic { Program, Encrypt, Restore, Check };

struct CommandLine {
  Command command = Command::Help;
  HelpTopic helpTopic = HelpTopic::Program;  // for Command::Help
  bool recursive = false;                    // -r
  bool force = false;                        // -f
  bool quiet = false;                        // -q
  bool json = false;                         // --json
  std::string outputFolder;                  // -o DIR
  std::optional<std::string> passwordFile;   // --password-file FILE
  std::optional<int> passwordFd;             // --password-fd N (0 alone on Windows)
  std::vector<std::string> paths;
};

// The descriptor option as this host's texts name it. On Windows neither
// cmd nor PowerShell hands a program any descriptor but the standard ones,
// so there it takes 0 alone, standard input.
#ifdef _WIN32
inline constexpr const char* PasswordFdOption = "--password-fd 0";
#else
inline constexpr const char* PasswordFdOption = "--password-fd N";
#endif

struct UsageError {
  std::string message;  // without the program's name
};

std::variant<CommandLine, UsageError> ReadCommandLine(const std::vector<std::string>& args);

// The text of the help on `topic`, no line of it wider than 79 columns, so
// that a console of 80 wraps none.
std::string HelpText(HelpTopic topic);
