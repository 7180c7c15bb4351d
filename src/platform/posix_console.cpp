#include <fcntl.h>
#include <iconv.h>
#include <langinfo.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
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
// password prompt does not leave the user's terminal without echo, and a
// stop (Ctrl-Z) gives the shell the terminal as it was, and takes the echo
// away again once the program is continued, whatever the shell set meanwhile.
int hiddenTerminal = -1;
struct termios echoing {};
struct termios hiding {};

extern "C" void RestoreEchoAndEnd(int signal) {
  if (hiddenTerminal >= 0) (void)::tcsetattr(hiddenTerminal, TCSAFLUSH, &echoing);
  ::signal(signal, SIG_DFL);
  ::raise(signal);
}

// A stop signal at the prompt, to be acted on as the read returns: the
// stop itself is made outside the handler, where a runtime that defers
// handlers (a sanitizer's) cannot bring it back to the handler.
volatile std::sig_atomic_t pendingStop = 0;

extern "C" void NoteStop(int signal) { pendingStop = signal; }

// Gives the shell the terminal as it was, stops as the signal asked, and
// once continued takes the echo away again and the stop handler back.
void StopWithEchoBack(int tty) {
  const int signal = pendingStop;
  pendingStop = 0;
  (void)::tcsetattr(tty, TCSAFLUSH, &echoing);
  struct sigaction stop {};
  stop.sa_handler = SIG_DFL;
  sigemptyset(&stop.sa_mask);
  struct sigaction noting {};
  (void)::sigaction(signal, &stop, &noting);
  (void)::kill(::getpid(), signal);
  (void)::sigaction(signal, &noting, nullptr);
  // What the user types from then on is kept: the terminal is not flushed.
  (void)::tcsetattr(tty, TCSANOW, &hiding);
}

extern "C" void HideAgain(int) {
  if (hiddenTerminal >= 0) (void)::tcsetattr(hiddenTerminal, TCSANOW, &hiding);
}

// Reads a line from the terminal `tty` with its echo off: `prompt` shows
// first. nullopt when reading fails, or when the input ends (Ctrl-D) before
// anything was typed: no empty password is taken from an ended prompt.
std::optional<std::string> ReadWithoutEcho(int tty, std::string_view prompt) {
  struct termios before {};
  if (::tcgetattr(tty, &before) != 0) return std::nullopt;
  struct termios hidden = before;
  hidden.c_lflag &= ~static_cast<tcflag_t>(ECHO);
  hidden.c_lflag |= ECHONL;
  echoing = before;
  hiding = hidden;
  hiddenTerminal = tty;
  pendingStop = 0;
  struct Handled {
    int signal;
    void (*handler)(int);
  };
  const Handled handled[] = {{SIGINT, RestoreEchoAndEnd}, {SIGTERM, RestoreEchoAndEnd},
                             {SIGHUP, RestoreEchoAndEnd}, {SIGQUIT, RestoreEchoAndEnd},
                             {SIGTSTP, NoteStop},         {SIGTTIN, NoteStop},
                             {SIGTTOU, NoteStop},         {SIGCONT, HideAgain}};
  constexpr std::size_t Count = sizeof handled / sizeof handled[0];
  struct sigaction earlier[Count];
  for (std::size_t i = 0; i < Count; ++i) {
    struct sigaction action {};
    action.sa_handler = handled[i].handler;
    sigemptyset(&action.sa_mask);
    // The read is not restarted by the system: it returns at a signal, so
    // that a stop is acted on, and a handler a runtime defers (a
    // sanitizer's) runs; the loop then reads on.
    action.sa_flags = 0;
    (void)::sigaction(handled[i].signal, &action, &earlier[i]);
  }
  // Echo goes off before the prompt shows, so that nothing typed after it
  // can be echoed.
  (void)::tcsetattr(tty, TCSAFLUSH, &hidden);
  (void)WriteAll(tty, prompt);
  std::optional<std::string> line = std::string();
  bool ended = false;
  for (;;) {
    char c = 0;
    const ssize_t got = ::read(tty, &c, 1);
    if (got < 0 && errno == EINTR) {
      if (pendingStop != 0) StopWithEchoBack(tty);
      continue;
    }
    if (got < 0) {
      line.reset();
      break;
    }
    if (got == 0) {
      ended = line->empty();
      break;
    }
    if (c == '\n') break;
    *line += c;
    if (line->size() > Console::LineLimit) break;
  }
  (void)::tcsetattr(tty, TCSAFLUSH, &before);
  for (std::size_t i = 0; i < Count; ++i)
    (void)::sigaction(handled[i].signal, &earlier[i], nullptr);
  hiddenTerminal = -1;
  if (ended) return std::nullopt;
  if (line) DropLineBreak(*line);
  return line;
}

}  // namespace

namespace Console {

void Start() { std::setlocale(LC_CTYPE, ""); }

void WriteOut(std::string_view text) {
  const int error = WriteAll(STDOUT_FILENO, text);
  if (outError == 0) outError = error;
}

void WriteOutBytes(std::string_view bytes) { WriteOut(bytes); }

// A standard error that cannot be written leaves nothing to tell it to.
void WriteErr(std::string_view text) { (void)WriteAll(STDERR_FILENO, text); }

std::optional<std::string> OutFailure() {
  if (outError == 0) return std::nullopt;
  return std::string(std::strerror(outError));
}

bool ErrIsTerminal() { return ::isatty(STDERR_FILENO) == 1; }

bool HasTerminal() {
  const int tty = ::open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (tty < 0) return false;
  const bool terminal = ::isatty(tty) == 1;
  ::close(tty);
  return terminal;
}

bool HasOwnConsole() { return false; }

void WaitForKey(std::string_view /*prompt*/) {}

std::optional<std::string> ReadHidden(std::string_view prompt) {
  // The terminal itself, not standard input: a password is never taken from
  // a pipe that happens to be there.
  const int tty = ::open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (tty < 0) return std::nullopt;
  std::optional<std::string> line = ReadWithoutEcho(tty, prompt);
  ::close(tty);
  if (!line) return std::nullopt;
  return LocaleToHost(*line);
}

Line ReadLine(int fd, std::chrono::milliseconds wait) {
  Line line;
  // A descriptor that is a terminal is read without echo, as the prompt is.
  if (::isatty(fd) == 1) {
    // The terminal is set back before this returns, so that errno may no
    // longer be the read's: no reason is told rather than a wrong one.
    std::optional<std::string> typed = ReadWithoutEcho(fd, "");
    if (!typed) return Line{LineRead::Failed, {}, 0};
    return Line{LineRead::Read, std::move(*typed), 0};
  }
  const auto deadline = std::chrono::steady_clock::now() + wait;
  char c = 0;
  for (;;) {
    // Each byte is waited for no later than the deadline; a regular file
    // is always ready.
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    pollfd ready{fd, POLLIN, 0};
    const int polled = ::poll(&ready, 1, static_cast<int>(std::max<long long>(left.count(), 0)));
    if (polled < 0 && errno == EINTR) continue;
    if (polled < 0) return Line{LineRead::Failed, {}, errno};
    if (polled == 0) return Line{LineRead::TooLate, {}, 0};
    const ssize_t got = ::read(fd, &c, 1);
    if (got < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (got < 0) return Line{LineRead::Failed, {}, errno};
    if (got == 0 || c == '\n') break;
    line.text += c;
    if (line.text.size() > LineLimit) break;
  }
  DropLineBreak(line.text);
  line.end = LineRead::Read;
  return line;
}

Line ReadFileLine(const std::string& path, std::chrono::milliseconds wait) {
  // Without O_NONBLOCK the opening of a FIFO would wait for a writer, for
  // as long as none comes. The reads then wait for their bytes in poll.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) return Line{LineRead::Failed, {}, errno};
  // Once open, reads wait as usual: a terminal is read as one, and poll
  // tells when a pipe's byte has come.
  const int flags = ::fcntl(fd, F_GETFL);
  if (flags >= 0) (void)::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
  Line line = ReadLine(fd, wait);
  ::close(fd);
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
