#pragma once

// The command line's standard streams, its terminal and its environment:
// text goes out as UTF-8, or through the console's own wide calls on a
// Windows console; a password is read from the terminal without echo.
// What the texts say is the command line's business, not this file's.

#include <chrono>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace Console {

// Sets the process up for the rest: the user's locale for the texts that
// come in, and on Windows the standard streams for bytes, not text, and
// whether the console is the program's own.
void Start();

// Text for a person, in UTF-8 with LF line ends. A Windows console shows
// it as it is; redirected to a file or a pipe on Windows it goes in the
// console's code page (932 in a Japanese command prompt) with CR LF, as
// the system's own console programs write, a character the code page
// lacks written as the backslash and octal escapes of its UTF-8 bytes
// (platform/escaped_byte.h); on POSIX it goes as it is.
void WriteOut(std::string_view text);
void WriteErr(std::string_view text);
// Bytes for a program (the JSON lines), which go as they are wherever
// standard output leads, but to a Windows console, which shows them as
// text.
void WriteOutBytes(std::string_view bytes);
// Why a write to standard output failed (a full disk, a closed descriptor),
// in the system's words; nullopt while every write arrived.
std::optional<std::string> OutFailure();
// Whether standard error is a terminal (a console on Windows), where a
// progress line that is rewritten in place makes sense.
bool ErrIsTerminal();

// Whether the user's terminal and logs show UTF-8: the locale's encoding
// on POSIX; on Windows, where text goes to the console as UTF-16, always.
bool ShowsUtf8();

// Whether the process has a terminal (a console) to ask.
bool HasTerminal();

// Whether the console is the program's own, made for it as it started
// (double-clicked in Explorer, files dropped on it, a shortcut; not typed
// in a command prompt), which closes with the program, and standard error
// shows there: never on POSIX.
bool HasOwnConsole();
// Shows `prompt` on the console and waits until a key is pressed there.
void WaitForKey(std::string_view prompt);

// Shows `prompt` on the terminal and reads one line there without echo, its
// line break removed. nullopt when the process has no terminal to ask,
// reading it fails, or the input ends before anything was typed (Ctrl-D).
// The echo stays off through a stop and a continue (Ctrl-Z, fg).
std::optional<std::string> ReadHidden(std::string_view prompt);

// How the reading of a line ended.
enum class LineRead {
  Read,     // the line was read
  Failed,   // the file or descriptor cannot be opened or read
  TooLate,  // a pipe or a device gave no whole line within the time allowed
};

struct Line {
  LineRead end = LineRead::Failed;
  std::string text;  // without its line break (a CR before the LF included)
  int error = 0;     // the system's error number when it failed, 0 when it told none
};

// Reads from descriptor `fd` up to its first line break or its end. A
// terminal is read without echo, for as long as its user takes; anything
// else must give its line within `wait`, so that a pipe that writes slowly
// or not at all cannot hold the run for ever.
Line ReadLine(int fd, std::chrono::milliseconds wait);
// The same from the file at `path`, opened for it. A FIFO is opened without
// waiting for a writer, who then has `wait` from the start.
Line ReadFileLine(const std::string& path, std::chrono::milliseconds wait);

// A line is read no further than this: a password is 7 bytes, and a file
// without a line break (/dev/zero, a large file) must not be read to its end.
// A longer line comes back cut just past this length.
inline constexpr std::size_t LineLimit = 4096;

// Whether an environment variable is set, to any value.
bool HasEnvironment(const char* name);

// The value of an environment variable, converted to UTF-8; nullopt when it
// is not set, or is not text in the locale's encoding.
std::optional<std::string> Environment(const char* name);

// Bytes in the user's locale (a line of a file, a descriptor's) as UTF-8;
// nullopt when they are not valid there.
std::optional<std::string> LocaleToHost(std::string_view bytes);

}  // namespace Console
