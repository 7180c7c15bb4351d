#pragma once

// Finds the run's password in the first of its sources that is given: a
// file's first line, a descriptor's, the environment variable
// TXTCIP_PASSWORD, or the terminal, asked without echo. The text is the
// user's and is converted to code page 932, where it must be exactly 7
// bytes, as in the window.

#include <optional>
#include <string>
#include <variant>

#include "cli/command_line.h"

inline constexpr const char* PasswordVariable = "TXTCIP_PASSWORD";
// How many seconds a password file or descriptor that is a pipe or a device
// may take to give its line (60 unless set).
inline constexpr const char* WaitVariable = "TXTCIP_PASSWORD_WAIT";

struct PasswordProblem {
  std::string message;  // without the program's name
};

// How often the terminal is asked for the password: twice for a run that
// writes under it, since a typing error there would lock the files away.
enum class TerminalAsks { Once, Twice };

// The 7 CP932 bytes, or why there are none.
std::variant<std::string, PasswordProblem> RunPassword(const CommandLine& line, TerminalAsks asks);
