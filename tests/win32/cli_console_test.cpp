// txtcip-cli.exe as a Windows user meets it: double-clicked in Explorer it
// gets a console of its own, which would close with it at once; it shows
// its help there and waits for a key. Typed in a command prompt, whose
// console it shares, it is a usage error as anywhere else. The program is
// the one built beside this test.

#include <gtest/gtest.h>
#include <windows.h>

#include <string>

namespace {

std::wstring Beside(const wchar_t* name) {
  wchar_t self[MAX_PATH * 4];
  const DWORD length = GetModuleFileNameW(nullptr, self, MAX_PATH * 4);
  std::wstring folder(self, length);
  folder.erase(folder.find_last_of(L"\\/") + 1);
  return folder + name;
}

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

bool Start(Started& started, DWORD flags) {
  const std::wstring program = Beside(L"txtcip-cli.exe");
  std::wstring commandLine = L"\"" + program + L"\"";
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  return CreateProcessW(program.c_str(), commandLine.data(), nullptr, nullptr, FALSE, flags,
                        nullptr, nullptr, &startup, &started.info) != 0;
}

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

TEST(CliConsole, OwnConsoleShowsTheHelpAndWaitsForAKey) {
  Started started;
  ASSERT_TRUE(Start(started, CREATE_NEW_CONSOLE)) << GetLastError();
  // It waits: a program that ended at once would have flashed its console.
  ASSERT_EQ(WaitForSingleObject(started.info.hProcess, 2000), static_cast<DWORD>(WAIT_TIMEOUT));
  FreeConsole();
  ASSERT_TRUE(AttachConsole(started.info.dwProcessId)) << GetLastError();
  std::wstring shown;
  for (int tries = 0; tries < 100 && shown.find(L"Press any key") == std::wstring::npos; ++tries) {
    shown = ScreenText();
    Sleep(50);
  }
  EXPECT_NE(shown.find(L"usage: txtcip-cli encrypt"), std::wstring::npos);
  EXPECT_NE(shown.find(L"Press any key to close this window."), std::wstring::npos);
  ASSERT_TRUE(PressKey());
  FreeConsole();
  ASSERT_EQ(WaitForSingleObject(started.info.hProcess, 10000), static_cast<DWORD>(WAIT_OBJECT_0));
  DWORD status = 1;
  GetExitCodeProcess(started.info.hProcess, &status);
  EXPECT_EQ(status, 0u);
}

// Sharing the console of the program that started it, as in a command
// prompt, it waits for nothing.
TEST(CliConsole, SharedConsoleWithoutArgumentsIsAUsageError) {
  // The console of this process, as a command prompt has one, made when
  // the test was started without.
  DWORD processes[1] = {};
  if (GetConsoleProcessList(processes, 1) == 0) {
    ASSERT_TRUE(AllocConsole()) << GetLastError();
  }
  Started started;
  ASSERT_TRUE(Start(started, 0)) << GetLastError();
  ASSERT_EQ(WaitForSingleObject(started.info.hProcess, 10000), static_cast<DWORD>(WAIT_OBJECT_0));
  DWORD status = 0;
  GetExitCodeProcess(started.info.hProcess, &status);
  EXPECT_EQ(status, 2u);
}

}  // namespace
