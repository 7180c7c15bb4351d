// The programs running from a folder, which keep the installer and the
// uninstaller from changing it: a program started from the folder is found
// by whatever name the folder is given, a copy running from another folder
// is not, nor is the process the installer names as its own. The program is
// a copy of win32_file_holder, built beside this test, in a folder of the
// test's own.

#include <windows.h>
// After windows.h, which it needs.
#include <gtest/gtest.h>

#include <string>

#include "platform/text_encoding.h"
#include "platform/win32_running_programs.h"
#include "support/temp_folder.h"

namespace {

std::wstring Wide(const std::string& utf8) { return Utf8ToWide(utf8).value_or(L"?"); }

std::wstring Beside(const wchar_t* name) {
  wchar_t self[MAX_PATH * 4];
  const DWORD length = GetModuleFileNameW(nullptr, self, MAX_PATH * 4);
  std::wstring folder(self, length);
  folder.erase(folder.find_last_of(L"\\/") + 1);
  return folder + name;
}

// A copy of the holder started from `folder`, holding its own file, until
// the test ends it by closing its input.
class RunningCopy {
 public:
  explicit RunningCopy(const std::wstring& folder) : program_(folder + L"\\holder.exe") {
    if (!CopyFileW(Beside(L"win32_file_holder.exe").c_str(), program_.c_str(), FALSE)) return;
    SECURITY_ATTRIBUTES inherited{sizeof inherited, nullptr, TRUE};
    HANDLE read = nullptr;
    if (!CreatePipe(&read, &input_, &inherited, 0)) return;
    SetHandleInformation(input_, HANDLE_FLAG_INHERIT, 0);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = read;
    startup.hStdOutput = GetStdHandle(STD_OUTPUT_HANDLE);
    startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
    std::wstring commandLine = L"\"" + program_ + L"\" \"" + program_ + L"\"";
    if (!CreateProcessW(program_.c_str(), commandLine.data(), nullptr, nullptr, TRUE, 0, nullptr,
                        nullptr, &startup, &started_))
      started_ = {};
    CloseHandle(read);
  }
  ~RunningCopy() { End(); }
  RunningCopy(const RunningCopy&) = delete;
  RunningCopy& operator=(const RunningCopy&) = delete;

  bool Started() const { return started_.hProcess != nullptr; }
  DWORD Id() const { return started_.dwProcessId; }
  const std::wstring& Program() const { return program_; }

  void End() {
    if (input_ != nullptr) CloseHandle(input_);
    input_ = nullptr;
    if (started_.hProcess == nullptr) return;
    if (WaitForSingleObject(started_.hProcess, 10000) != WAIT_OBJECT_0)
      TerminateProcess(started_.hProcess, 1);
    CloseHandle(started_.hProcess);
    CloseHandle(started_.hThread);
    started_ = {};
  }

 private:
  std::wstring program_;
  HANDLE input_ = nullptr;
  PROCESS_INFORMATION started_{};
};

bool SameName(const std::wstring& a, const std::wstring& b) {
  return CompareStringOrdinal(a.c_str(), static_cast<int>(a.size()), b.c_str(),
                              static_cast<int>(b.size()), TRUE) == CSTR_EQUAL;
}

TEST(Win32RunningPrograms, ProgramOfTheFolderIsFoundByAnyOfItsNames) {
  TempFolder folder;
  const std::wstring path = Wide(folder.Path());
  RunningCopy copy(path);
  ASSERT_TRUE(copy.Started());
  std::wstring upper = path;
  for (wchar_t& c : upper) c = static_cast<wchar_t>(towupper(c));
  for (const std::wstring& name : {path, path + L"\\", upper, path + L"\\.\\"}) {
    SCOPED_TRACE(WideToUtf8(name).value_or("?"));
    const RunningPrograms running = ProgramsRunningFrom(name, 0);
    EXPECT_EQ(running.kind, RunningKind::SomeRun);
    ASSERT_EQ(running.programs.size(), 1u);
    EXPECT_TRUE(SameName(running.programs[0], copy.Program()))
        << WideToUtf8(running.programs[0]).value_or("?");
  }
  copy.End();
  EXPECT_EQ(ProgramsRunningFrom(path, 0).kind, RunningKind::NoneRuns);
}

// A portable copy elsewhere, the folder's own subfolder among the places,
// keeps nobody from installing.
TEST(Win32RunningPrograms, CopyRunningFromAnotherFolderIsNotFound) {
  TempFolder install;
  TempFolder portable;
  const std::wstring beneath = Wide(install.Path()) + L"\\portable";
  ASSERT_TRUE(CreateDirectoryW(beneath.c_str(), nullptr));
  RunningCopy elsewhere(Wide(portable.Path()));
  RunningCopy inSubfolder(beneath);
  ASSERT_TRUE(elsewhere.Started());
  ASSERT_TRUE(inSubfolder.Started());
  EXPECT_EQ(ProgramsRunningFrom(Wide(install.Path()), 0).kind, RunningKind::NoneRuns);
  EXPECT_EQ(ProgramsRunningFrom(Wide(portable.Path()), 0).kind, RunningKind::SomeRun);
}

TEST(Win32RunningPrograms, ProcessThatAsksIsLeftOut) {
  TempFolder folder;
  RunningCopy copy(Wide(folder.Path()));
  ASSERT_TRUE(copy.Started());
  EXPECT_EQ(ProgramsRunningFrom(Wide(folder.Path()), copy.Id()).kind, RunningKind::NoneRuns);
  EXPECT_EQ(ProgramsRunningFrom(Wide(folder.Path()) + L"\\missing", 0).kind, RunningKind::NoneRuns);
}

}  // namespace
