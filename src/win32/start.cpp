// txtcip-start, which the Start-menu shortcut runs: the program works on
// Txt, Cip and Dest beneath the folder it starts in, and takes no command
// line, so this makes the working folder Documents\txtcip when it is missing
// (renamed, or removed with its files) and starts txtcip.exe, installed
// beside it, there. Otherwise the program would start in whatever folder the
// shell had and make its folders there. Without a console, so that no window
// flashes; it ends once the program has started.

#include <windows.h>
// After windows.h, which they need.
#include <objbase.h>
#include <shlobj.h>

#include <string>

namespace {

// What went wrong, with the system's error, for the one box this shows.
struct StartFailure {
  const wchar_t* what = nullptr;
  DWORD error = ERROR_SUCCESS;
};

std::wstring FolderOf(const std::wstring& path) { return path.substr(0, path.find_last_of(L'\\')); }

std::wstring ThisProgram() {
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    if (length == 0) return {};
    if (length < path.size()) return path.substr(0, length);
    path.resize(path.size() * 2);
  }
}

StartFailure StartProgram() {
  wchar_t* documents = nullptr;
  const HRESULT found = SHGetKnownFolderPath(FOLDERID_Documents, 0, nullptr, &documents);
  if (FAILED(found)) {
    CoTaskMemFree(documents);
    return {L"The Documents folder is unknown.", static_cast<DWORD>(HRESULT_CODE(found))};
  }
  const std::wstring working = std::wstring(documents) + L"\\txtcip";
  CoTaskMemFree(documents);
  if (!CreateDirectoryW(working.c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS)
    return {L"The folder Documents\\txtcip cannot be made.", GetLastError()};

  const std::wstring self = ThisProgram();
  if (self.empty()) return {L"This program's folder is unknown.", GetLastError()};
  const std::wstring program = FolderOf(self) + L"\\txtcip.exe";
  std::wstring commandLine = L"\"" + program + L"\"";
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION started{};
  if (!CreateProcessW(program.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr,
                      working.c_str(), &startup, &started))
    return {L"txtcip.exe cannot be started.", GetLastError()};
  CloseHandle(started.hThread);
  CloseHandle(started.hProcess);
  return {};
}

void ShowFailure(const StartFailure& failure) {
  wchar_t* reason = nullptr;
  FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, failure.error, 0, reinterpret_cast<wchar_t*>(&reason), 0, nullptr);
  std::wstring text = failure.what;
  if (reason != nullptr) text += L"\r\n" + std::wstring(reason);
  LocalFree(reason);
  MessageBoxW(nullptr, text.c_str(), L"txtcip", MB_OK | MB_ICONERROR);
}

}  // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
  const StartFailure failure = StartProgram();
  if (failure.what == nullptr) return 0;
  ShowFailure(failure);
  return 1;
}
