/*
 * Picks where the run's password comes from and turns it into the bytes a cipher file uses. A
 * --password-file or --password-fd source comes first and gives one line within a time limit, then
 * the environment variable TXTCIP_PASSWORD, then a hidden prompt on the terminal. Every source's
 * text then goes through the same checks: code page 932, no control character and exactly
 * PasswordLength bytes. Each failure comes back as a PasswordProblem whose message names the
 * source.
 */
#include "cli/password_source.h"

#include <charconv>
#include <chrono>

#include "format/cipher_file.h"
#include "format/cipher_layout.h"
#include "platform/console.h"
#include "platform/file_services.h"
#include "platform/text_encoding.h"

namespace {

// How long a pipe or a device named as the password source may take to
// give its line, in seconds, unless TXTCIP_PASSWORD_WAIT says otherwise: long
// enough for a program that asks for its own passphrase first.
constexpr int DefaultWaitSeconds = 60;
// The cap is one day: 24 * 60 * 60 = 86400 seconds.
constexpr int LongestWaitSeconds = 24 * 60 * 60;

// The whole value must be the number: "30" gives 30 seconds, but "30s" stops at 's' and fails the
// end check, and "0", "-5" or "90000" fall outside 1 to 86400.
std::variant<std::chrono::seconds, PasswordProblem> LineWait() {
  const std::optional<std::string> text = Console::Environment(WaitVariable);
  if (!text) return std::chrono::seconds(DefaultWaitSeconds);
  int seconds = 0;
  const auto [end, error] = std::from_chars(text->data(), text->data() + text->size(), seconds);
  if (error != std::errc() || end != text->data() + text->size() || seconds < 1 ||
      seconds > LongestWaitSeconds)
    return PasswordProblem{std::string(WaitVariable) +
                           " must be a whole number of seconds from 1 to " +
                           std::to_string(LongestWaitSeconds)};
  return std::chrono::seconds(seconds);
}

// Gives "1 second" for one and "60 seconds" for sixty.
std::string WaitText(std::chrono::seconds wait) {
  return std::to_string(wait.count()) + (wait.count() == 1 ? " second" : " seconds");
}

PasswordProblem Unreadable(const std::string& where, int error = 0) {
  return PasswordProblem{WithSystemReason("cannot read the password from " + where, error)};
}

// What is wrong with a password line read from `where`, if anything.
std::optional<PasswordProblem> LineProblem(const std::string& line, const std::string& where) {
  if (line.size() > Console::LineLimit)
    return PasswordProblem{"the first line of " + where + " is longer than " +
                           std::to_string(Console::LineLimit) + " bytes; a password is " +
                           std::to_string(PasswordLength)};
#ifndef _WIN32
  // Windows' own editors start a UTF-8 file with a byte order mark, which
  // the Windows program takes off; here it would be part of the password.
  if (line.rfind("\xEF\xBB\xBF", 0) == 0)
    return PasswordProblem{where + " begins with a UTF-8 byte order mark; save it without one"};
#endif
  return std::nullopt;
}

}  // namespace

std::variant<std::string, PasswordProblem> RunPassword(const CommandLine& line, TerminalAsks asks) {
  std::optional<std::string> text;
  // Where both a file and a descriptor are set, the file is the one read and the one named in
  // messages.
  if (line.passwordFile || line.passwordFd) {
    const auto wait = LineWait();
    if (const auto* problem = std::get_if<PasswordProblem>(&wait)) return *problem;
    const std::chrono::seconds allowed = std::get<std::chrono::seconds>(wait);
    const std::string where =
        line.passwordFile ? *line.passwordFile : "descriptor " + std::to_string(*line.passwordFd);
    const Console::Line read = line.passwordFile
                                   ? Console::ReadFileLine(*line.passwordFile, allowed)
                                   : Console::ReadLine(*line.passwordFd, allowed);
    const std::string& bytes = read.text;
    // A failed read is told before a late one, and the line's checks run on the raw bytes before
    // any conversion from the locale.
    if (read.end == Console::LineRead::Failed) return Unreadable(where, read.error);
    if (read.end == Console::LineRead::TooLate)
      return PasswordProblem{"no password line came from " + where + " within " +
                             WaitText(allowed) + "; " + WaitVariable + " sets how long to wait"};
    if (const auto problem = LineProblem(bytes, where)) return *problem;
    text = Console::LocaleToHost(bytes);
    if (!text)
      return PasswordProblem{
          std::string(line.passwordFile ? "the password in " : "the password from ") + where +
          " is not text in the current locale"};
  } else if (Console::HasEnvironment(PasswordVariable)) {
    // The variable is present, so an empty result here means its value could not be converted, not
    // that it is missing.
    text = Console::Environment(PasswordVariable);
    if (!text)
      return PasswordProblem{std::string("the password in the environment variable ") +
                             PasswordVariable + " is not text in the current locale"};
  } else {
    // Without a terminal no prompt can be shown, so the message lists the other sources.
    if (!Console::HasTerminal()) {
      return PasswordProblem{
          "no password: there is no terminal to ask; use --password-file FILE, " +
          std::string(PasswordFdOption) + " or the environment variable TXTCIP_PASSWORD"};
    }
    text = Console::ReadHidden("Password: ");
    if (!text) return PasswordProblem{"no password: the prompt ended before one was typed"};
    if (asks == TerminalAsks::Twice) {
      const std::optional<std::string> again = Console::ReadHidden("Password again: ");
      // The first prompt ending means nothing was typed; the second ending after a password was
      // given is told as an unreadable terminal.
      if (!again) return Unreadable("the terminal");
      if (*again != *text) return PasswordProblem{"the two passwords differ; nothing written"};
    }
  }

  // The length is counted in code page 932 bytes, so a character that takes two bytes there counts
  // as two.
  const std::optional<std::string> bytes = HostToCp932(*text);
  if (!bytes) return PasswordProblem{"the password holds characters code page 932 cannot hold"};
  // Such a password would be written into every header and then never
  // match: refused before anything is written.
  if (!CanStoreInHeader(*bytes)) {
    return PasswordProblem{
        "the password holds a control character, which a cipher file's header cannot carry"};
  }
  // The length is checked last, after the characters convert and none is a control character, so
  // each message names the first rule broken.
  if (bytes->size() != PasswordLength) {
    return PasswordProblem{"the password must be " + std::to_string(PasswordLength) +
                           " bytes in code page 932; it is " + std::to_string(bytes->size())};
  }
  return *bytes;
}
