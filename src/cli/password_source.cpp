#include "cli/password_source.h"

#include <fcntl.h>

#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

#include "app/shared_state.h"
#include "cipher/cipher_file.h"
#include "platform/console.h"
#include "platform/text_encoding.h"

namespace {

// The first line of the file, read through a descriptor of its own so that
// a pipe or a terminal works as well as a plain file.
std::optional<std::string> FileLine(const std::string& path) {
#ifdef _WIN32
  const std::optional<std::wstring> wide = Utf8ToWide(path);
  if (!wide) return std::nullopt;
  const int fd = ::_wopen(wide->c_str(), _O_RDONLY | _O_BINARY);
#else
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
#endif
  if (fd < 0) return std::nullopt;
  std::optional<std::string> line = Console::ReadLine(fd);
#ifdef _WIN32
  ::_close(fd);
#else
  ::close(fd);
#endif
  return line;
}

PasswordProblem Unreadable(const std::string& where) {
  return PasswordProblem{"cannot read the password from " + where};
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

std::variant<std::string, PasswordProblem> RunPassword(const CommandLine& line, bool twice) {
  std::optional<std::string> text;
  if (line.passwordFile) {
    const std::optional<std::string> bytes = FileLine(*line.passwordFile);
    if (!bytes) return Unreadable(*line.passwordFile);
    if (const auto problem = LineProblem(*bytes, *line.passwordFile)) return *problem;
    text = Console::LocaleToHost(*bytes);
    if (!text)
      return PasswordProblem{"the password in " + *line.passwordFile +
                             " is not text in the current locale"};
  } else if (line.passwordFd) {
    const std::optional<std::string> bytes = Console::ReadLine(*line.passwordFd);
    const std::string where = "descriptor " + std::to_string(*line.passwordFd);
    if (!bytes) return Unreadable(where);
    if (const auto problem = LineProblem(*bytes, where)) return *problem;
    text = Console::LocaleToHost(*bytes);
    if (!text)
      return PasswordProblem{"the password from " + where + " is not text in the current locale"};
  } else if (Console::HasEnvironment(PasswordVariable)) {
    text = Console::Environment(PasswordVariable);
    if (!text)
      return PasswordProblem{std::string("the password in the environment variable ") +
                             PasswordVariable + " is not text in the current locale"};
  } else {
    if (!Console::HasTerminal()) {
      return PasswordProblem{
          "no password: there is no terminal to ask; use --password-file FILE, "
          "--password-fd N or the environment variable TXTCIP_PASSWORD"};
    }
    text = Console::ReadHidden("Password: ");
    if (!text) return PasswordProblem{"no password: the prompt ended before one was typed"};
    if (twice) {
      const std::optional<std::string> again = Console::ReadHidden("Password again: ");
      if (!again) return Unreadable("the terminal");
      if (*again != *text) return PasswordProblem{"the two passwords differ; nothing written"};
    }
  }

  const std::optional<std::string> bytes = HostToCp932(*text);
  if (!bytes) return PasswordProblem{"the password holds characters code page 932 cannot hold"};
  // Such a password would be written into every header and then never
  // match: refused before anything is written.
  if (!CanStoreInHeader(*bytes)) {
    return PasswordProblem{
        "the password holds a control character, which a cipher file's header cannot carry"};
  }
  if (bytes->size() != static_cast<std::size_t>(PasswordLength)) {
    return PasswordProblem{"the password must be " + std::to_string(PasswordLength) +
                           " bytes in code page 932; it is " + std::to_string(bytes->size())};
  }
  return *bytes;
}
