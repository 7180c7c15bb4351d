// txtcip-cli.exe as a Windows user meets it: double-clicked in Explorer, or
// given files dropped on it or a shortcut's arguments, it gets a console of
// its own, which would close with it at once; it shows its help or its
// result there and waits for a key. Typed in a command prompt, whose
// console it shares, it waits for nothing, and its text redirected to a
// file is in that console's code page, a character the code page lacks
// escaped. The program is the one built beside this test.

#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "platform/file_names.h"
#include "platform/text_encoding.h"
#include "support/run_place.h"
#include "support/temp_folder.h"

namespace {

std::wstring Beside(const wchar_t* name) {
  wchar_t self[MAX_PATH * 4];
  const DWORD length = GetModuleFileNameW(nullptr, self, MAX_PATH * 4);
  std::wstring folder(self, length);
  folder.erase(folder.find_last_of(L"\\/") + 1);
  return folder + name;
}

std::wstring Wide(const std::string& utf8) { return Utf8ToWide(utf8).value_or(L""); }

struct Started {
  PROCESS_INFORMATION info{};
  ~Started() {
    if (info.hProcess != nullptr) {
      TerminateProcess(info.hProcess, 1);
      CloseHandle(info.hProcess);
      CloseHandle(info.hThread);
    }
  }
};

// Where the program's standard output and error go when they are not the
// console's: both into one file.
struct Redirect {
  HANDLE output = nullptr;
};

// Starts the program with `arguments` in `folder` (the test's own current
// folder when empty).
bool Start(Started& started, DWORD flags, const std::wstring& arguments = L"",
           const std::wstring& folder = L"", Redirect redirect = {}) {
  const std::wstring program = Beside(L"txtcip-cli.exe");
  std::wstring commandLine = L"\"" + program + L"\"";
  if (!arguments.empty()) commandLine += L" " + arguments;
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  if (redirect.output != nullptr) {
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    startup.hStdOutput = redirect.output;
    startup.hStdError = redirect.output;
  }
  return CreateProcessW(program.c_str(), commandLine.data(), nullptr, nullptr,
                        redirect.output != nullptr, flags, nullptr,
                        folder.empty() ? nullptr : folder.c_str(), &startup, &started.info) != 0;
}

DWORD ExitStatus(const Started& started) {
  DWORD status = 0xFFFF;
  GetExitCodeProcess(started.info.hProcess, &status);
  return status;
}

// A file the child inherits as its standard output and error.
HANDLE InheritedFile(const std::string& path) {
  SECURITY_ATTRIBUTES inherited{sizeof inherited, nullptr, TRUE};
  return CreateFileW(Wide(path).c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                     &inherited, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
}

// A console of this process, as a command prompt has one, made when the
// test was started without.
void HaveConsole() {
  // Started by Wine from a shell, the process may hold what Wine makes of
  // the shell's terminal, which is no console to share; it is let go.
  DWORD processes[1] = {};
  if (GetConsoleProcessList(processes, 1) == 0) {
    FreeConsole();
    ASSERT_TRUE(AllocConsole()) << GetLastError();
  }
}

// The password of the cipher files below, for every program this test
// starts.
struct PasswordInEnvironment {
  PasswordInEnvironment() { SetEnvironmentVariableW(L"TXTCIP_PASSWORD", L"abcdefg"); }
  ~PasswordInEnvironment() { SetEnvironmentVariableW(L"TXTCIP_PASSWORD", nullptr); }
};

std::string CipherFile() { return CipherBytes("abcdefg .txt", "-1", "text\r\n"); }

// What the console of process `id` shows, once this process is attached to
// it.
std::wstring ScreenText() {
  const HANDLE screen =
      CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                  nullptr, OPEN_EXISTING, 0, nullptr);
  if (screen == INVALID_HANDLE_VALUE) return {};
  CONSOLE_SCREEN_BUFFER_INFO info{};
  std::wstring text;
  if (GetConsoleScreenBufferInfo(screen, &info)) {
    const DWORD cells = static_cast<DWORD>(info.dwSize.X) * static_cast<DWORD>(info.dwSize.Y);
    text.resize(cells);
    DWORD read = 0;
    if (!ReadConsoleOutputCharacterW(screen, text.data(), cells, COORD{0, 0}, &read)) read = 0;
    text.resize(read);
  }
  CloseHandle(screen);
  return text;
}

bool PressKey() {
  const HANDLE input =
      CreateFileW(L"CONIN$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                  nullptr, OPEN_EXISTING, 0, nullptr);
  if (input == INVALID_HANDLE_VALUE) return false;
  INPUT_RECORD key[2]{};
  for (int i = 0; i < 2; ++i) {
    key[i].EventType = KEY_EVENT;
    key[i].Event.KeyEvent.bKeyDown = i == 0 ? TRUE : FALSE;
    key[i].Event.KeyEvent.wRepeatCount = 1;
    key[i].Event.KeyEvent.wVirtualKeyCode = VK_SPACE;
    key[i].Event.KeyEvent.uChar.UnicodeChar = L' ';
  }
  DWORD written = 0;
  const bool pressed = WriteConsoleInputW(input, key, 2, &written) != 0 && written == 2;
  CloseHandle(input);
  return pressed;
}

// Types `line` and Enter on this process's console, key by key.
bool TypeLine(const std::wstring& line) {
  const HANDLE input =
      CreateFileW(L"CONIN$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                  nullptr, OPEN_EXISTING, 0, nullptr);
  if (input == INVALID_HANDLE_VALUE) return false;
  std::vector<INPUT_RECORD> keys;
  for (const wchar_t c : line + L"\r") {
    for (const BOOL down : {TRUE, FALSE}) {
      INPUT_RECORD key{};
      key.EventType = KEY_EVENT;
      key.Event.KeyEvent.bKeyDown = down;
      key.Event.KeyEvent.wRepeatCount = 1;
      key.Event.KeyEvent.wVirtualKeyCode =
          c == L'\r' ? VK_RETURN : static_cast<WORD>(VkKeyScanW(c) & 0xFF);
      key.Event.KeyEvent.uChar.UnicodeChar = c;
      keys.push_back(key);
    }
  }
  DWORD written = 0;
  const bool typed =
      WriteConsoleInputW(input, keys.data(), static_cast<DWORD>(keys.size()), &written) != 0 &&
      written == keys.size();
  CloseHandle(input);
  return typed;
}

// Attaches this process to the console of the program, once the program
// has looked at it (an earlier attach would count as a second process on
// it), then waits until the console shows the prompt to close it, checks
// that it shows `expected` before it and that the program still runs,
// presses a key and gives the program's exit status.
DWORD ShownThenClosed(const Started& started, const std::wstring& expected) {
  FreeConsole();
  EXPECT_TRUE(AttachConsole(started.info.dwProcessId))
      << "the program ended with its console: " << GetLastError();
  std::wstring shown;
  for (int tries = 0; tries < 200 && shown.find(L"Press any key") == std::wstring::npos; ++tries) {
    shown = ScreenText();
    Sleep(50);
  }
  const std::size_t prompt = shown.find(L"Press any key to close this window.");
  EXPECT_NE(prompt, std::wstring::npos) << WideToUtf8(shown).value_or("");
  EXPECT_LT(shown.find(expected), prompt) << WideToUtf8(shown).value_or("");
  EXPECT_EQ(WaitForSingleObject(started.info.hProcess, 0), static_cast<DWORD>(WAIT_TIMEOUT));
  EXPECT_TRUE(PressKey());
  FreeConsole();
  EXPECT_EQ(WaitForSingleObject(started.info.hProcess, 10000), static_cast<DWORD>(WAIT_OBJECT_0));
  return ExitStatus(started);
}

TEST(CliConsole, OwnConsoleShowsTheHelpAndWaitsForAKey) {
  Started started;
  ASSERT_TRUE(Start(started, CREATE_NEW_CONSOLE)) << GetLastError();
  // It waits: a program that ended at once would have flashed its console.
  ASSERT_EQ(WaitForSingleObject(started.info.hProcess, 2000), static_cast<DWORD>(WAIT_TIMEOUT));
  EXPECT_EQ(ShownThenClosed(started, L"usage: txtcip-cli encrypt"), 0u);
}

// Files dropped on the program's icon, or a shortcut's arguments: the
// result stays on the screen until a key is pressed, and the status is the
// run's. The run's first output tells that the program has started.
TEST(CliConsole, OwnConsoleWithArgumentsShowsTheResultAndWaitsForAKey) {
  struct Case {
    const wchar_t* arguments;
    const char* firstOutput;
    const wchar_t* shown;
    DWORD status;
  };
  const Case cases[] = {
      {L"encrypt -o one a.txt", "one/a.CIP", L"txtcip-cli: 1 of 1 files written", 0},
      {L"encrypt -o two a.txt missing.txt", "two/a.CIP",
       L"txtcip-cli: missing.txt: no such file or folder", 1},
  };
  TempFolder folder;
  WriteBytes(folder / "a.txt", "text\r\n");
  PasswordInEnvironment password;
  for (const Case& c : cases) {
    SCOPED_TRACE(WideToUtf8(c.arguments).value_or(""));
    const std::string output = folder / c.firstOutput;
    CreateDirectoryW(Wide(FolderPart(output)).c_str(), nullptr);
    Started started;
    ASSERT_TRUE(Start(started, CREATE_NEW_CONSOLE, c.arguments, Wide(folder.Path())))
        << GetLastError();
    for (int tries = 0; tries < 600 && !Exists(output); ++tries) {
      if (WaitForSingleObject(started.info.hProcess, 50) == WAIT_OBJECT_0) break;
    }
    ASSERT_TRUE(Exists(output));
    EXPECT_EQ(ShownThenClosed(started, c.shown), c.status);
  }
}

// A program that starts this one with a console of its own but reads its
// output itself leaves no one at that console to press a key.
TEST(CliConsole, OwnConsoleWithItsOutputRedirectedWaitsForNothing) {
  TempFolder folder;
  const HANDLE output = InheritedFile(folder / "told.txt");
  ASSERT_NE(output, INVALID_HANDLE_VALUE) << GetLastError();
  Started started;
  const bool ran = Start(started, CREATE_NEW_CONSOLE, L"encrypt a.txt", L"", Redirect{output});
  CloseHandle(output);
  ASSERT_TRUE(ran) << GetLastError();
  ASSERT_EQ(WaitForSingleObject(started.info.hProcess, 10000), static_cast<DWORD>(WAIT_OBJECT_0));
  EXPECT_EQ(ExitStatus(started), 2u);
  EXPECT_EQ(ReadBytes(folder / "told.txt"), "txtcip-cli: encrypt needs -o DIR\r\n");
}

// Sharing the console of the program that started it, as in a command
// prompt, it waits for nothing.
TEST(CliConsole, SharedConsoleWithoutArgumentsIsAUsageError) {
  HaveConsole();
  Started started;
  ASSERT_TRUE(Start(started, 0)) << GetLastError();
  ASSERT_EQ(WaitForSingleObject(started.info.hProcess, 10000), static_cast<DWORD>(WAIT_OBJECT_0));
  EXPECT_EQ(ExitStatus(started), 2u);
}

// check's lines redirected from a command prompt whose console has code
// page 437 (English) or 932 (Japanese): a character the code page holds is
// written in it, one it lacks as the escapes of its UTF-8 bytes, so that
// 日本 and 本日 stay two names in 437, never "??" both.
TEST(CliConsole, RedirectedNamesTheCodePageLacksAreEscaped) {
  struct Case {
    UINT codePage;
    std::string told;
  };
  const std::string tail = ", no valid stored time, password matches\r\n";
  const std::string nihon437 = "\\346\\227\\245\\346\\234\\254";
  const std::string honjitsu437 = "\\346\\234\\254\\346\\227\\245";
  const std::string nihon932 = "\x93\xfa\x96\x7b";
  const std::string honjitsu932 = "\x96\x7b\x93\xfa";
  const Case cases[] = {
      {437, nihon437 + ".CIP: restores to " + nihon437 + ".txt" + tail + honjitsu437 +
                ".CIP: restores to " + honjitsu437 + ".txt" + tail +
                "\x82.CIP: restores to \x82.txt" + tail},
      {932, nihon932 + ".CIP: restores to " + nihon932 + ".txt" + tail + honjitsu932 +
                ".CIP: restores to " + honjitsu932 + ".txt" + tail +
                "\\303\\251.CIP: restores to \\303\\251.txt" + tail},
  };
  HaveConsole();
  const UINT before = GetConsoleOutputCP();
  TempFolder folder;
  for (const char* name : {"日本.CIP", "本日.CIP", "é.CIP"})
    WriteBytes(folder / name, CipherFile());
  PasswordInEnvironment password;
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "code page " << c.codePage);
    ASSERT_TRUE(SetConsoleOutputCP(c.codePage)) << GetLastError();
    const HANDLE output = InheritedFile(folder / "told.txt");
    ASSERT_NE(output, INVALID_HANDLE_VALUE) << GetLastError();
    Started started;
    const bool ran =
        Start(started, 0, L"check 日本.CIP 本日.CIP é.CIP", Wide(folder.Path()), Redirect{output});
    CloseHandle(output);
    ASSERT_TRUE(ran) << GetLastError();
    ASSERT_EQ(WaitForSingleObject(started.info.hProcess, 10000), static_cast<DWORD>(WAIT_OBJECT_0));
    EXPECT_EQ(ExitStatus(started), 0u);
    EXPECT_EQ(ReadBytes(folder / "told.txt"), c.told);
  }
  SetConsoleOutputCP(before);
}

// A password typed at the console for --password-fd 0, the Windows way of
// handing it over, is not shown, as at the program's own prompt.
TEST(CliConsole, PasswordFromStandardInputOnTheConsoleIsNotShown) {
  HaveConsole();
  TempFolder folder;
  WriteBytes(folder / "a.txt", "text\r\n");
  CreateDirectoryW(Wide(folder / "out").c_str(), nullptr);
  Started started;
  ASSERT_TRUE(Start(started, 0, L"encrypt -q --password-fd 0 -o out a.txt", Wide(folder.Path())))
      << GetLastError();
  ASSERT_TRUE(TypeLine(L"abcdefg"));
  ASSERT_EQ(WaitForSingleObject(started.info.hProcess, 10000), static_cast<DWORD>(WAIT_OBJECT_0));
  EXPECT_EQ(ExitStatus(started), 0u);
  // Written under the password typed.
  EXPECT_EQ(ReadBytes(folder / "out/a.CIP").rfind(Scrambled("abcdefg .txt") + "\r\n", 0), 0u);
  EXPECT_EQ(ScreenText().find(L"abcdefg"), std::wstring::npos);
}

}  // namespace
