#include <fcntl.h>
#include <iconv.h>
#include <langinfo.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <clocale>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/console.h"

namespace {

// Writes all of `text`; the error that stopped it, or 0.
int WriteAll(int fd, std::string_view text) {
  while (!text.empty()) {
    const ssize_t wrote = ::write(fd, text.data(), text.size());
    if (wrote < 0 && errno == EINTR) continue;
    if (wrote < 0) return errno;
    if (wrote == 0) return EIO;
    text.remove_prefix(static_cast<std::size_t>(wrote));
  }
  return 0;
}

// The first error of a write to standard output, or 0.
int outError = 0;

void DropLineBreak(std::string& line) {
  if (!line.empty() && line.back() == '\r') line.pop_back();
}

// The terminal while its echo is off, so that a Ctrl-C or a kill at the
// password prompt does not leave the user's terminal without echo.
int hiddenTerminal = -1;
struct termios echoing {};

extern "C" void RestoreEchoAndEnd(int signal) {
  if (hiddenTerminal >= 0) (void)::tcsetattr(hiddenTerminal, TCSAFLUSH, &echoing);
  ::signal(signal, SIG_DFL);
  ::raise(signal);
}

}  // namespace

namespace Console {

void Start() { std::setlocale(LC_CTYPE, ""); }

void WriteOut(std::string_view text) {
  const int error = WriteAll(STDOUT_FILENO, text);
  if (outError == 0) outError = error;
}

// A standard error that cannot be written leaves nothing to tell it to.
void WriteErr(std::string_view text) { (void)WriteAll(STDERR_FILENO, text); }

std::optional<std::string> OutFailure() {
  if (outError == 0) return std::nullopt;
  return std::string(std::strerror(outError));
}

bool ErrIsTerminal() { return ::isatty(STDERR_FILENO) == 1; }

std::optional<std::string> ReadHidden(std::string_view prompt) {
  // The terminal itself, not standard input: a password is never taken from
  // a pipe that happens to be there.
  const int tty = ::open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (tty < 0) return std::nullopt;
  struct termios before {};
  if (::tcgetattr(tty, &before) != 0) {
    ::close(tty);
    return std::nullopt;
  }
  struct termios hidden = before;
  hidden.c_lflag &= ~static_cast<tcflag_t>(ECHO);
  hidden.c_lflag |= ECHONL;
  echoing = before;
  hiddenTerminal = tty;
  const int signals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};
  struct sigaction restore {
  }, earlier[4];
  restore.sa_handler = RestoreEchoAndEnd;
  sigemptyset(&restore.sa_mask);
  for (int i = 0; i < 4; ++i) (void)::sigaction(signals[i], &restore, &earlier[i]);
  // Echo goes off before the prompt shows, so that nothing typed after it
  // can be echoed.
  (void)::tcsetattr(tty, TCSAFLUSH, &hidden);
  (void)WriteAll(tty, prompt);
  std::optional<std::string> line = ReadLine(tty);
  (void)::tcsetattr(tty, TCSAFLUSH, &before);
  for (int i = 0; i < 4; ++i) (void)::sigaction(signals[i], &earlier[i], nullptr);
  hiddenTerminal = -1;
  ::close(tty);
  if (!line) return std::nullopt;
  return LocaleToHost(*line);
}

std::optional<std::string> ReadLine(int fd) {
  std::string line;
  char c = 0;
  for (;;) {
    const ssize_t got = ::read(fd, &c, 1);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return std::nullopt;
    if (got == 0 || c == '\n') break;
    line += c;
    if (line.size() > LineLimit) break;
  }
  DropLineBreak(line);
  return line;
}

bool ShowsUtf8() {
  const char* codeset = ::nl_langinfo(CODESET);
  return codeset != nullptr && std::string_view(codeset) == "UTF-8";
}

bool HasEnvironment(const char* name) { return std::getenv(name) != nullptr; }

std::optional<std::string> Environment(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr) return std::nullopt;
  return LocaleToHost(value);
}

std::optional<std::string> LocaleToHost(std::string_view bytes) {
  // Texts are held as UTF-8; the user's terminal and files may use another
  // encoding, which the locale names.
  const char* codeset = ::nl_langinfo(CODESET);
  iconv_t convert = ::iconv_open("UTF-8", codeset);
  if (convert == reinterpret_cast<iconv_t>(-1)) return std::nullopt;
  std::string in(bytes);
  std::string out(in.size() * 4 + 4, '\0');
  char* inNext = in.data();
  std::size_t inLeft = in.size();
  char* outNext = out.data();
  std::size_t outLeft = out.size();
  const std::size_t done = ::iconv(convert, &inNext, &inLeft, &outNext, &outLeft);
  ::iconv_close(convert);
  if (done == static_cast<std::size_t>(-1) || inLeft != 0) return std::nullopt;
  out.resize(out.size() - outLeft);
  return out;
}

}  // namespace Console
