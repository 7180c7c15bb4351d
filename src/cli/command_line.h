#pragma once

// Reads txtcip-cli's arguments into what the user asked for, or the reason
// they make no sense. It looks at no file and reads no password.

#include <optional>
#include <string>
#include <variant>
#include <vector>

enum class Command { Encrypt, Restore, Check, Help, Version };

struct CommandLine {
  Command command = Command::Help;
  bool recursive = false;                   // -r
  bool force = false;                       // -f
  bool quiet = false;                       // -q
  bool json = false;                        // --json
  std::string outputFolder;                 // -o DIR
  std::optional<std::string> passwordFile;  // --password-file FILE
  std::optional<int> passwordFd;            // --password-fd N
  std::vector<std::string> paths;
};

struct UsageError {
  std::string message;  // without the program's name
};

std::variant<CommandLine, UsageError> ReadCommandLine(const std::vector<std::string>& args);

// The text of --help.
extern const char* const HelpText;
