#include "platform/win32_running_programs.h"

#include <windows.h>
// After windows.h, which it needs.
#include <tlhelp32.h>

#include <optional>

namespace {

struct FileIdentity {
  DWORD volume = 0;
  DWORD indexHigh = 0;
  DWORD indexLow = 0;
  bool operator==(const FileIdentity&) const = default;
};

// What the system knows a folder by, whatever name it was reached through.
std::optional<FileIdentity> FolderIdentity(const std::wstring& folder) {
  const HANDLE handle = CreateFileW(folder.c_str(), FILE_READ_ATTRIBUTES,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                    OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return std::nullopt;
  BY_HANDLE_FILE_INFORMATION information{};
  const bool known = GetFileInformationByHandle(handle, &information) != 0;
  CloseHandle(handle);
  if (!known) return std::nullopt;
  return FileIdentity{information.dwVolumeSerialNumber, information.nFileIndexHigh,
                      information.nFileIndexLow};
}

// The file a process was started from; nullopt for a process the user may
// not look at, which then cannot be one the user started from the folder.
std::optional<std::wstring> ProgramFile(DWORD process) {
  const HANDLE handle = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, process);
  if (handle == nullptr) return std::nullopt;
  std::wstring path(32768, L'\0');
  auto size = static_cast<DWORD>(path.size());
  const bool named = QueryFullProcessImageNameW(handle, 0, path.data(), &size) != 0;
  CloseHandle(handle);
  if (!named) return std::nullopt;
  path.resize(size);
  return path;
}

// With its trailing separator, so that a drive's root stays "C:\", never
// "C:", which names the current folder of the drive.
std::wstring FolderOf(const std::wstring& file) {
  const std::size_t last = file.find_last_of(L"\\/");
  return last == std::wstring::npos ? std::wstring() : file.substr(0, last + 1);
}

RunningPrograms Only(RunningKind kind, unsigned long systemError = 0) {
  RunningPrograms running;
  running.kind = kind;
  running.systemError = systemError;
  return running;
}

}  // namespace

RunningPrograms ProgramsRunningFrom(std::wstring_view folder, unsigned long ignored) {
  const std::optional<FileIdentity> wanted = FolderIdentity(std::wstring(folder));
  if (!wanted) return Only(RunningKind::NoneRuns);

  const HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
  if (snapshot == INVALID_HANDLE_VALUE) return Only(RunningKind::CannotTell, GetLastError());
  RunningPrograms found = Only(RunningKind::NoneRuns);
  const DWORD self = GetCurrentProcessId();
  PROCESSENTRY32W entry{};
  entry.dwSize = sizeof entry;
  for (BOOL more = Process32FirstW(snapshot, &entry); more;
       more = Process32NextW(snapshot, &entry)) {
    if (entry.th32ProcessID == self || entry.th32ProcessID == ignored) continue;
    const std::optional<std::wstring> program = ProgramFile(entry.th32ProcessID);
    if (!program) continue;
    if (FolderIdentity(FolderOf(*program)) == wanted) found.programs.push_back(*program);
  }
  CloseHandle(snapshot);
  if (!found.programs.empty()) found.kind = RunningKind::SomeRun;
  return found;
}

unsigned long ParentProcess() {
  const HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
  if (snapshot == INVALID_HANDLE_VALUE) return 0;
  const DWORD self = GetCurrentProcessId();
  unsigned long parent = 0;
  PROCESSENTRY32W entry{};
  entry.dwSize = sizeof entry;
  for (BOOL more = Process32FirstW(snapshot, &entry); more && parent == 0;
       more = Process32NextW(snapshot, &entry))
    if (entry.th32ProcessID == self) parent = entry.th32ParentProcessID;
  CloseHandle(snapshot);
  return parent;
}
