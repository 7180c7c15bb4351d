#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <condition_variable>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "platform/console.h"
#include "platform/escaped_byte.h"
#include "platform/file_services.h"
#include "platform/text_encoding.h"

namespace {

bool IsConsole(HANDLE handle) {
  DWORD mode = 0;
  return handle != INVALID_HANDLE_VALUE && handle != nullptr && GetConsoleMode(handle, &mode) != 0;
}

// The code page of text that goes to a file or a pipe: the console's, as
// the system's own console programs write it (932 in a Japanese command
// prompt), or the OEM one where the process has no console.
UINT RedirectedCodePage() {
  const UINT console = GetConsoleOutputCP();
  return console != 0 ? console : GetOEMCP();
}

// `wide` in `codePage`, when the code page holds every character of it:
// converted back, it gives the same text. No best fit stands in for a
// character ("e" for "é"), and no default character ("?") either. Some code
// pages take no flags at all; for them the way back alone decides.
std::optional<std::string> InCodePage(UINT codePage, std::wstring_view wide) {
  if (wide.empty()) return std::string();
  const int length = static_cast<int>(wide.size());
  DWORD flags = WC_NO_BEST_FIT_CHARS;
  int size =
      WideCharToMultiByte(codePage, flags, wide.data(), length, nullptr, 0, nullptr, nullptr);
  if (size <= 0) {
    flags = 0;
    size = WideCharToMultiByte(codePage, 0, wide.data(), length, nullptr, 0, nullptr, nullptr);
  }
  if (size <= 0) return std::nullopt;
  std::string bytes(static_cast<std::size_t>(size), '\0');
  if (WideCharToMultiByte(codePage, flags, wide.data(), length, bytes.data(), size, nullptr,
                          nullptr) != size)
    return std::nullopt;
  const int back = MultiByteToWideChar(codePage, 0, bytes.data(), size, nullptr, 0);
  if (back != length) return std::nullopt;
  std::wstring again(static_cast<std::size_t>(back), L'\0');
  MultiByteToWideChar(codePage, 0, bytes.data(), size, again.data(), back);
  if (again != wide) return std::nullopt;
  return bytes;
}

// UTF-8 text for a person as a file or a pipe takes it on Windows: in that
// code page, each line ended by CR LF. A character the code page lacks (a
// Japanese name in an English console's 437, "é" in 932) is written as the
// escapes of its UTF-8 bytes, the form names are shown in: as "?" two
// names would look alike, and a look-alike would name another file.
std::string RedirectedText(std::string_view text) {
  const std::optional<std::wstring> wide = Utf8ToWide(text);
  if (!wide) return std::string(text);
  std::wstring lines;
  lines.reserve(wide->size() + wide->size() / 16);
  for (std::size_t i = 0; i < wide->size(); ++i) {
    if ((*wide)[i] == L'\n' && (i == 0 || (*wide)[i - 1] != L'\r')) lines += L'\r';
    lines += (*wide)[i];
  }
  const UINT codePage = RedirectedCodePage();
  // A code page the system cannot convert to at all gets UTF-8, as the
  // text stands, rather than every character escaped.
  if (codePage == CP_UTF8 || !IsValidCodePage(codePage))
    return WideToUtf8(lines).value_or(std::string(text));
  if (std::optional<std::string> whole = InCodePage(codePage, lines)) return *whole;
  // Character by character, a surrogate pair taken together.
  std::string bytes;
  for (std::size_t at = 0; at < lines.size();) {
    const bool pair =
        IS_HIGH_SURROGATE(lines[at]) && at + 1 < lines.size() && IS_LOW_SURROGATE(lines[at + 1]);
    const std::wstring_view character(lines.data() + at, pair ? 2 : 1);
    at += character.size();
    if (std::optional<std::string> held = InCodePage(codePage, character)) {
      bytes += *held;
      continue;
    }
    for (char byte : WideToUtf8(character).value_or(std::string()))
      AppendEscapedByte(bytes, static_cast<unsigned char>(byte));
  }
  return bytes;
}

// What a write carries: text for a person, or bytes (the JSON lines) that
// stay UTF-8 with LF wherever they go.
enum class Form { Text, Bytes };

// A console shows wide text whatever its code page; anything else (a file,
// a pipe) gets text in the console's code page and bytes as they are.
// Writes all of `text`; the system's error that stopped it, or 0.
DWORD Write(DWORD which, std::string_view text, Form form) {
  const HANDLE handle = GetStdHandle(which);
  if (text.empty()) return 0;
  if (handle == INVALID_HANDLE_VALUE || handle == nullptr) return ERROR_INVALID_HANDLE;
  if (IsConsole(handle)) {
    const std::wstring wide =
        Utf8ToWide(text).value_or(std::wstring(L"(text that is not UTF-8)\n"));
    DWORD written = 0;
    if (!WriteConsoleW(handle, wide.data(), static_cast<DWORD>(wide.size()), &written, nullptr))
      return GetLastError();
    return 0;
  }
  const std::string redirected = form == Form::Text ? RedirectedText(text) : std::string();
  if (form == Form::Text) text = redirected;
  while (!text.empty()) {
    DWORD written = 0;
    if (!WriteFile(handle, text.data(), static_cast<DWORD>(text.size()), &written, nullptr))
      return GetLastError();
    if (written == 0) return ERROR_WRITE_FAULT;
    text.remove_prefix(written);
  }
  return 0;
}

// The first error of a write to standard output, or 0.
DWORD outError = 0;
// Whether the console was made for this process alone as it started.
bool ownConsole = false;

}  // namespace

namespace Console {

void Start() {
  // Descriptors read a password's bytes as they are, with no CR LF
  // translation and no end at a byte 26.
  (void)_setmode(0, _O_BINARY);
  // A command prompt shares its console with the programs it starts; a
  // console made for this program alone holds only it. It is asked now,
  // before another process could attach to it and be counted.
  DWORD processes[2] = {};
  ownConsole = GetConsoleProcessList(processes, 2) == 1;
}

void WriteOut(std::string_view text) {
  const DWORD error = Write(STD_OUTPUT_HANDLE, text, Form::Text);
  if (outError == 0) outError = error;
}

void WriteOutBytes(std::string_view bytes) {
  const DWORD error = Write(STD_OUTPUT_HANDLE, bytes, Form::Bytes);
  if (outError == 0) outError = error;
}

// A standard error that cannot be written leaves nothing to tell it to.
void WriteErr(std::string_view text) { (void)Write(STD_ERROR_HANDLE, text, Form::Text); }

std::optional<std::string> OutFailure() {
  if (outError == 0) return std::nullopt;
  return SystemErrorText(static_cast<SystemError>(outError));
}

bool ErrIsTerminal() { return IsConsole(GetStdHandle(STD_ERROR_HANDLE)); }

bool HasTerminal() {
  const HANDLE input =
      CreateFileW(L"CONIN$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                  nullptr, OPEN_EXISTING, 0, nullptr);
  if (input == INVALID_HANDLE_VALUE) return false;
  const bool console = IsConsole(input);
  CloseHandle(input);
  return console;
}

bool HasOwnConsole() {
  // A program that starts this one with a console of its own but its
  // standard error led elsewhere (into a pipe it reads) waits for its end,
  // and there is no one at that console to press a key.
  return ownConsole && ErrIsTerminal();
}

void WaitForKey(std::string_view prompt) {
  const HANDLE input =
      CreateFileW(L"CONIN$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                  nullptr, OPEN_EXISTING, 0, nullptr);
  if (input == INVALID_HANDLE_VALUE) return;
  WriteErr(prompt);
  (void)FlushConsoleInputBuffer(input);
  for (;;) {
    INPUT_RECORD record{};
    DWORD got = 0;
    if (!ReadConsoleInputW(input, &record, 1, &got)) break;
    if (got == 1 && record.EventType == KEY_EVENT && record.Event.KeyEvent.bKeyDown) break;
  }
  CloseHandle(input);
}

std::optional<std::string> ReadHidden(std::string_view prompt) {
  // The console itself, whatever standard input is.
  const HANDLE input =
      CreateFileW(L"CONIN$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                  nullptr, OPEN_EXISTING, 0, nullptr);
  if (input == INVALID_HANDLE_VALUE) return std::nullopt;
  const HANDLE output =
      CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                  nullptr, OPEN_EXISTING, 0, nullptr);
  DWORD mode = 0;
  if (!GetConsoleMode(input, &mode)) {
    CloseHandle(input);
    if (output != INVALID_HANDLE_VALUE) CloseHandle(output);
    return std::nullopt;
  }
  if (output != INVALID_HANDLE_VALUE) {
    const std::wstring wide = Utf8ToWide(prompt).value_or(L"");
    DWORD written = 0;
    (void)WriteConsoleW(output, wide.data(), static_cast<DWORD>(wide.size()), &written, nullptr);
  }
  (void)SetConsoleMode(input, (mode | ENABLE_LINE_INPUT) & ~static_cast<DWORD>(ENABLE_ECHO_INPUT));
  std::wstring line;
  bool ok = true;
  for (;;) {
    wchar_t c = 0;
    DWORD got = 0;
    if (!ReadConsoleW(input, &c, 1, &got, nullptr)) {
      ok = false;
      break;
    }
    if (got == 0 || c == L'\n') break;
    if (c != L'\r') line += c;
  }
  (void)SetConsoleMode(input, mode);
  if (output != INVALID_HANDLE_VALUE) {
    DWORD written = 0;
    (void)WriteConsoleW(output, L"\r\n", 2, &written, nullptr);
    CloseHandle(output);
  }
  CloseHandle(input);
  if (!ok) return std::nullopt;
  return WideToUtf8(line);
}

namespace {

// Reads the line from `handle` up to its first line break or its end.
Line ReadLineFrom(HANDLE handle) {
  Line line;
  for (;;) {
    char c = 0;
    DWORD got = 0;
    if (!ReadFile(handle, &c, 1, &got, nullptr)) {
      // A pipe whose writer has gone ends with what came.
      const DWORD error = GetLastError();
      if (error == ERROR_BROKEN_PIPE) break;
      return Line{LineRead::Failed, {}, static_cast<int>(error)};
    }
    if (got == 0 || c == '\n') break;
    line.text += c;
    if (line.text.size() > LineLimit) break;
  }
  if (!line.text.empty() && line.text.back() == '\r') line.text.pop_back();
  line.end = LineRead::Read;
  return line;
}

}  // namespace

Line ReadLine(int fd, std::chrono::milliseconds wait) {
  const auto handle = reinterpret_cast<HANDLE>(_get_osfhandle(fd));
  if (handle == INVALID_HANDLE_VALUE) return Line{LineRead::Failed, {}, ERROR_INVALID_HANDLE};
  // A console is read as the prompt reads it, without echo, for as long as
  // its user takes: a password typed there must not stand on the screen.
  if (IsConsole(handle)) {
    const std::optional<std::string> typed = ReadHidden("");
    if (!typed) return Line{LineRead::Failed, {}, static_cast<int>(GetLastError())};
    return Line{LineRead::Read, *typed, 0};
  }
  // A file is read at once, and a device for as long as it takes.
  const DWORD type = GetFileType(handle);
  if (type == FILE_TYPE_DISK || type == FILE_TYPE_CHAR) return ReadLineFrom(handle);
  // Anything else (a pipe) is read by a thread of its own, which a read may
  // hold for as long as the writer takes, and waited for until the
  // deadline; not every pipe tells how much it holds (Wine's do not). A
  // thread still reading then is left to end with the process, which stops
  // the run.
  struct Reading {
    std::mutex mutex;
    std::condition_variable done;
    std::optional<Line> line;
  };
  const auto reading = std::make_shared<Reading>();
  std::thread reader([reading, handle] {
    Line line = ReadLineFrom(handle);
    const std::lock_guard<std::mutex> lock(reading->mutex);
    reading->line = std::move(line);
    reading->done.notify_one();
  });
  std::unique_lock<std::mutex> lock(reading->mutex);
  if (reading->done.wait_for(lock, wait, [&] { return reading->line.has_value(); })) {
    lock.unlock();
    reader.join();
    return std::move(*reading->line);
  }
  lock.unlock();
  reader.detach();
  return Line{LineRead::TooLate, {}, 0};
}

Line ReadFileLine(const std::string& path, std::chrono::milliseconds wait) {
  const std::optional<std::wstring> wide = Utf8ToWide(path);
  if (!wide) return Line{LineRead::Failed, {}, ERROR_INVALID_NAME};
  const HANDLE file = CreateFileW(wide->c_str(), GENERIC_READ,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                  OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE)
    return Line{LineRead::Failed, {}, static_cast<int>(GetLastError())};
  const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(file), _O_RDONLY | _O_BINARY);
  if (fd < 0) {
    CloseHandle(file);
    return Line{LineRead::Failed, {}, ERROR_TOO_MANY_OPEN_FILES};
  }
  Line line = ReadLine(fd, wait);
  _close(fd);
  return line;
}

bool HasEnvironment(const char* name) {
  const std::optional<std::wstring> wideName = Utf8ToWide(name);
  return wideName && _wgetenv(wideName->c_str()) != nullptr;
}

std::optional<std::string> Environment(const char* name) {
  const std::optional<std::wstring> wideName = Utf8ToWide(name);
  if (!wideName) return std::nullopt;
  const wchar_t* value = _wgetenv(wideName->c_str());
  if (value == nullptr) return std::nullopt;
  return WideToUtf8(value);
}

bool ShowsUtf8() { return true; }

std::optional<std::string> LocaleToHost(std::string_view bytes) {
  // A file written on this system holds UTF-8 (a byte order mark first,
  // from Notepad) or the system's ANSI code page; UTF-8 is tried first,
  // since the ANSI code page takes almost any bytes.
  if (bytes.substr(0, 3) == "\xEF\xBB\xBF") bytes.remove_prefix(3);
  if (std::optional<std::wstring> wide = Utf8ToWide(bytes)) return std::string(bytes);
  if (bytes.empty()) return std::string();
  const int size = MultiByteToWideChar(CP_ACP, MB_ERR_INVALID_CHARS, bytes.data(),
                                       static_cast<int>(bytes.size()), nullptr, 0);
  if (size <= 0) return std::nullopt;
  std::wstring wide(static_cast<std::size_t>(size), L'\0');
  MultiByteToWideChar(CP_ACP, MB_ERR_INVALID_CHARS, bytes.data(), static_cast<int>(bytes.size()),
                      wide.data(), size);
  return WideToUtf8(wide);
}

}  // namespace Console
