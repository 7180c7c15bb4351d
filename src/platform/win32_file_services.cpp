#include "platform/win32_file_services.h"

#include <windows.h>

#include <algorithm>
#include <climits>
#include <vector>

#include "platform/dos_date_time.h"
#include "platform/file_names.h"
#include "platform/temporary_name.h"
#include "platform/text_encoding.h"
#include "platform/win32_long_paths.h"

namespace {

FileError ErrorFromLastError(DWORD error) {
  switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
      return FileError::NotFound;
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS:
      return FileError::Exists;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
      return FileError::NoSpace;
    case ERROR_INVALID_NAME:
    case ERROR_BAD_PATHNAME:
    case ERROR_FILENAME_EXCED_RANGE:
    case ERROR_DIRECTORY:
      return FileError::NameInvalid;
    default:
      return FileError::Other;
  }
}

// Whether a path names one place whatever the current folder and drive: a
// drive letter, a colon and a separator, or two separators (a share). A
// path such as "C:memo.txt" or "\memo.txt" depends on the current folder of
// a drive or on the current drive, and is refused like any other relative
// one.
bool IsAbsolute(std::string_view path) {
  if (path.size() >= 3 &&
      ((path[0] >= 'A' && path[0] <= 'Z') || (path[0] >= 'a' && path[0] <= 'z')) &&
      path[1] == ':' && (path[2] == '\\' || path[2] == '/'))
    return true;
  return path.size() >= 2 && (path[0] == '\\' || path[0] == '/') &&
         (path[1] == '\\' || path[1] == '/');
}

// The path as the wide functions take it at any length, or nullopt when it
// is refused.
std::optional<std::wstring> SystemPath(const std::string& path) {
  if (!IsAbsolute(path)) return std::nullopt;
  const std::optional<std::wstring> wide = Utf8ToWide(path);
  if (!wide) return std::nullopt;
  return LongPathForm(*wide);
}

// Closes its handle when it goes, so that no return path leaks one.
class Handle {
 public:
  explicit Handle(HANDLE handle) : handle_(handle) {}
  ~Handle() { Close(); }
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;

  bool Valid() const { return handle_ != INVALID_HANDLE_VALUE; }
  HANDLE Get() const { return handle_; }
  bool Close() {
    if (!Valid()) return false;
    const HANDLE handle = handle_;
    handle_ = INVALID_HANDLE_VALUE;
    return CloseHandle(handle) != 0;
  }

 private:
  HANDLE handle_;
};

std::uint64_t Join(DWORD high, DWORD low) {
  return static_cast<std::uint64_t>(high) << 32 | static_cast<std::uint64_t>(low);
}

std::optional<FileStamp> StampOf(HANDLE handle) {
  BY_HANDLE_FILE_INFORMATION info{};
  if (!GetFileInformationByHandle(handle, &info)) return std::nullopt;
  return FileStamp{
      FileIdentity{info.dwVolumeSerialNumber, Join(info.nFileIndexHigh, info.nFileIndexLow)},
      Join(info.nFileSizeHigh, info.nFileSizeLow),
      static_cast<std::int64_t>(
          Join(info.ftLastWriteTime.dwHighDateTime, info.ftLastWriteTime.dwLowDateTime))};
}

// Opens an entry only to ask about it: with no access to its data, which no
// other program's sharing can refuse, and folders included. `flags` may add
// FILE_FLAG_OPEN_REPARSE_POINT, to ask about a link itself.
HANDLE OpenForQuestions(const std::string& path, DWORD flags) {
  const std::optional<std::wstring> wide = SystemPath(path);
  if (!wide) return INVALID_HANDLE_VALUE;
  return CreateFileW(wide->c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                     nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | flags, nullptr);
}

// The system's calls move at most a DWORD's worth of bytes at a time.
DWORD Portion(std::size_t size) {
  return static_cast<DWORD>(std::min<std::size_t>(size, 1u << 30));
}

// The last-write time of an open file as an MS-DOS packed date and time in
// local time. The conversion refuses a time before 1980 or after 2107.
std::optional<std::int32_t> DosTimeOf(HANDLE file) {
  FILETIME written{};
  FILETIME local{};
  WORD date = 0;
  WORD time = 0;
  if (!GetFileTime(file, nullptr, nullptr, &written) ||
      !FileTimeToLocalFileTime(&written, &local) || !FileTimeToDosDateTime(&local, &date, &time))
    return std::nullopt;
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(date) << 16 | time);
}

class Win32Input : public InputFile {
 public:
  explicit Win32Input(HANDLE handle) : handle_(handle) {}

  std::optional<std::size_t> Read(char* buffer, std::size_t capacity) override {
    DWORD got = 0;
    if (!ReadFile(handle_.Get(), buffer, Portion(capacity), &got, nullptr)) return std::nullopt;
    return static_cast<std::size_t>(got);
  }

  std::optional<FileStamp> Stamp() override { return StampOf(handle_.Get()); }
  std::optional<std::int32_t> LastWriteTime() override { return DosTimeOf(handle_.Get()); }

 private:
  Handle handle_;
};

// Whether the last part of a path is a name a folder can hold as it is: one
// the host keeps, and no longer than the 255 UTF-16 units of a name on NTFS
// and FAT, which the system would report as a missing path.
bool FitsAsName(const std::string& path) {
  const std::string name = FileNamePart(path);
  const std::optional<std::wstring> wide = Utf8ToWide(name);
  return HostKeepsName(name) && wide && wide->size() <= 255;
}

// Marks an open file for deletion when its last handle closes, or clears
// the mark. The handle must have DELETE access.
bool MarkForDeletion(HANDLE handle, bool marked) {
  FILE_DISPOSITION_INFO disposition{};
  disposition.DeleteFile = marked ? TRUE : FALSE;
  return SetFileInformationByHandle(handle, FileDispositionInfo, &disposition,
                                    sizeof disposition) != 0;
}

// Gives the open file the name `path` by its handle, so that no other file
// can come between the handle and the name. `replace` lets it take the
// place of an entry of that name.
bool RenameByHandle(HANDLE handle, const std::wstring& path, bool replace) {
  const std::size_t bytes = path.size() * sizeof(wchar_t);
  std::vector<unsigned char> buffer(sizeof(FILE_RENAME_INFO) + bytes);
  auto* rename = reinterpret_cast<FILE_RENAME_INFO*>(buffer.data());
  rename->ReplaceIfExists = replace ? TRUE : FALSE;
  rename->RootDirectory = nullptr;
  rename->FileNameLength = static_cast<DWORD>(bytes);
  std::copy(path.begin(), path.end(), rename->FileName);
  return SetFileInformationByHandle(handle, FileRenameInfo, rename,
                                    static_cast<DWORD>(buffer.size())) != 0;
}

// The attributes a replaced file hands on to the file that replaces it.
// Read-only is not among them: a read-only file is never replaced.
constexpr DWORD KeptAttributes = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM |
                                 FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;

class Win32Output : public OutputFile {
 public:
  // A file created `pendingDelete` is marked for deletion and counts as
  // unnamed until Link: the system removes it with its last handle, which
  // a killed process loses too.
  Win32Output(HANDLE handle, FileIdentity identity, std::string name, bool pendingDelete)
      : handle_(handle),
        identity_(identity),
        name_(pendingDelete ? std::string() : std::move(name)),
        pendingDelete_(pendingDelete) {}

  bool Write(const char* data, std::size_t size) override {
    if (!handle_.Valid()) return false;
    while (size > 0) {
      DWORD put = 0;
      if (!WriteFile(handle_.Get(), data, Portion(size), &put, nullptr) || put == 0) return false;
      data += put;
      size -= put;
    }
    return true;
  }

  bool Sync() override { return handle_.Valid() && FlushFileBuffers(handle_.Get()) != 0; }
  bool Close() override { return handle_.Close(); }

  FileIdentity Identity() const override { return identity_; }
  const std::string& Name() const override { return name_; }

  // The file goes to its name by its handle while it is still marked, so
  // that a process killed at any moment before leaves nothing behind; only
  // then is the mark cleared. A system that will not rename a file so
  // marked has the mark cleared just before instead, and set again should
  // the rename fail.
  FileError Link(const std::string& path) override {
    if (!handle_.Valid() || !pendingDelete_) return FileError::Other;
    const std::optional<std::wstring> wide = SystemPath(path);
    if (!wide || !FitsAsName(path)) return FileError::NameInvalid;
    if (!RenameByHandle(handle_.Get(), *wide, false)) {
      const DWORD error = GetLastError();
      if (error != ERROR_ACCESS_DENIED) return ErrorFromLastError(error);
      if (!MarkForDeletion(handle_.Get(), false)) return FileError::Other;
      if (!RenameByHandle(handle_.Get(), *wide, false)) {
        const DWORD again = GetLastError();
        if (!MarkForDeletion(handle_.Get(), true)) handle_.Close();
        return ErrorFromLastError(again);
      }
    } else if (!MarkForDeletion(handle_.Get(), false)) {
      // The file would go with its handle under the name it now has; it is
      // let go at once, and the name with it.
      handle_.Close();
      return FileError::Other;
    }
    pendingDelete_ = false;
    name_ = path;
    return FileError::None;
  }

  // The security of the replaced file comes over with the rename that
  // replaces it; its attributes are given to the file here, since not
  // every system's replacement keeps them.
  bool TakePermissions(const std::string& finalPath) override {
    if (!handle_.Valid()) return false;
    const std::optional<std::wstring> wide = SystemPath(finalPath);
    if (!wide) return true;
    const DWORD attributes = GetFileAttributesW(wide->c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES ||
        (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) != 0 ||
        (attributes & KeptAttributes) == 0)
      return true;
    // Zero times leave the file's times as they are.
    FILE_BASIC_INFO basic{};
    basic.FileAttributes = attributes & KeptAttributes;
    return SetFileInformationByHandle(handle_.Get(), FileBasicInfo, &basic, sizeof basic) != 0;
  }

 private:
  Handle handle_;
  FileIdentity identity_;
  std::string name_;
  bool pendingDelete_;
};

// Creates a file that must not exist yet, for writing and shared with no
// one: no other program can read it half-written, or remove or rename it
// while it is open. A `temporary` file is marked for deletion from the
// start, before a byte is written.
CreatedFile CreateExclusively(const std::string& path, bool temporary) {
  if (!FitsAsName(path)) return {nullptr, FileError::NameInvalid};
  const std::optional<std::wstring> wide = SystemPath(path);
  if (!wide) return {nullptr, FileError::NameInvalid};
  const DWORD access = temporary ? GENERIC_WRITE | DELETE : GENERIC_WRITE;
  const HANDLE handle =
      CreateFileW(wide->c_str(), access, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return {nullptr, ErrorFromLastError(GetLastError())};
  const std::optional<FileStamp> stamp = StampOf(handle);
  if (!stamp || (temporary && !MarkForDeletion(handle, true))) {
    const DWORD error = GetLastError();
    CloseHandle(handle);
    DeleteFileW(wide->c_str());
    return {nullptr, ErrorFromLastError(error)};
  }
  return {std::make_unique<Win32Output>(handle, stamp->identity, path, temporary), FileError::None};
}

// Names with a random part are retried only a few times: a clash is a sign
// that someone is guessing, not bad luck.
constexpr int TemporaryNameAttempts = 16;

}  // namespace

std::optional<std::string> Win32FileServices::CurrentFolder() {
  std::wstring buffer(MAX_PATH, L'\0');
  for (;;) {
    const DWORD size = GetCurrentDirectoryW(static_cast<DWORD>(buffer.size()), buffer.data());
    if (size == 0) return std::nullopt;
    if (size < buffer.size()) {
      buffer.resize(size);
      return WideToUtf8(buffer);
    }
    // Too small: the size asked for counts the terminating NUL.
    buffer.resize(size);
  }
}

bool Win32FileServices::IsFolder(const std::string& path) {
  const std::optional<std::wstring> wide = SystemPath(path);
  if (!wide) return false;
  const DWORD attributes = GetFileAttributesW(wide->c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

bool Win32FileServices::Exists(const std::string& path) {
  const std::optional<std::wstring> wide = SystemPath(path);
  return wide && GetFileAttributesW(wide->c_str()) != INVALID_FILE_ATTRIBUTES;
}

EntryKind Win32FileServices::KindOf(const std::string& path) {
  const std::optional<std::wstring> wide = SystemPath(path);
  if (!wide) return EntryKind::None;
  const DWORD attributes = GetFileAttributesW(wide->c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return EntryKind::None;
  // A junction or a symbolic link may lead anywhere, a folder above the
  // walk's own included.
  if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) return EntryKind::Link;
  if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) return EntryKind::Folder;
  if ((attributes & FILE_ATTRIBUTE_DEVICE) != 0) return EntryKind::Other;
  return EntryKind::File;
}

std::optional<FileIdentity> Win32FileServices::NameIdentity(const std::string& path) {
  Handle entry(OpenForQuestions(path, FILE_FLAG_OPEN_REPARSE_POINT));
  if (!entry.Valid()) return std::nullopt;
  const std::optional<FileStamp> stamp = StampOf(entry.Get());
  if (!stamp) return std::nullopt;
  return stamp->identity;
}

std::optional<std::string> Win32FileServices::HeldName(const std::string& path) {
  // A wildcard would make the search find other names; no name the program
  // writes holds one.
  if (!HostKeepsName(FileNamePart(path))) return std::nullopt;
  const std::optional<std::wstring> wide = SystemPath(path);
  if (!wide) return std::nullopt;
  // A search for one exact name reports the entry's own long name, however
  // the name given reached it.
  WIN32_FIND_DATAW entry{};
  const HANDLE search =
      FindFirstFileExW(wide->c_str(), FindExInfoBasic, &entry, FindExSearchNameMatch, nullptr, 0);
  if (search == INVALID_HANDLE_VALUE) return std::nullopt;
  FindClose(search);
  return WideToUtf8(entry.cFileName);
}

std::optional<FileStamp> Win32FileServices::Stamp(const std::string& path) {
  Handle file(OpenForQuestions(path, 0));
  if (!file.Valid()) return std::nullopt;
  return StampOf(file.Get());
}

bool Win32FileServices::MakeFolder(const std::string& path) {
  const std::optional<std::wstring> wide = SystemPath(path);
  if (!wide) return false;
  if (CreateDirectoryW(wide->c_str(), nullptr)) return true;
  return GetLastError() == ERROR_ALREADY_EXISTS && IsFolder(path);
}

std::optional<std::vector<std::string>> Win32FileServices::ListFolder(const std::string& path) {
  const std::optional<std::wstring> wide = SystemPath(JoinPath(path, "*"));
  if (!wide) return std::nullopt;
  WIN32_FIND_DATAW entry{};
  const HANDLE search =
      FindFirstFileExW(wide->c_str(), FindExInfoBasic, &entry, FindExSearchNameMatch, nullptr, 0);
  std::vector<std::string> names;
  if (search == INVALID_HANDLE_VALUE) {
    // A drive's root holds no "." and "..", and may hold nothing at all.
    if (GetLastError() == ERROR_FILE_NOT_FOUND) return names;
    return std::nullopt;
  }
  bool failed = false;
  do {
    // A name that is not valid UTF-16 cannot be held as UTF-8, and no run
    // could open it again by its name; it is left out.
    if (std::optional<std::string> name = WideToUtf8(entry.cFileName))
      names.push_back(std::move(*name));
    if (!FindNextFileW(search, &entry)) {
      failed = GetLastError() != ERROR_NO_MORE_FILES;
      break;
    }
  } while (true);
  FindClose(search);
  if (failed) return std::nullopt;
  std::sort(names.begin(), names.end(), NameBefore);
  return names;
}

std::unique_ptr<InputFile> Win32FileServices::OpenRead(const std::string& path) {
  // A reserved device name reaches the device, not a file: opening it is
  // itself an act, and reading the console would wait for the keyboard.
  if (!HostKeepsName(FileNamePart(path))) return nullptr;
  const std::optional<std::wstring> wide = SystemPath(path);
  if (!wide) return nullptr;
  // Others may go on reading and writing the file meanwhile; a change while
  // it is read shows in its stamp.
  const HANDLE handle = CreateFileW(wide->c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                    nullptr, OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return nullptr;
  auto input = std::make_unique<Win32Input>(handle);
  // Only a file on a disk is read: a pipe or a device would block a run or
  // feed it without end.
  if (GetFileType(handle) != FILE_TYPE_DISK) return nullptr;
  return input;
}

CreatedFile Win32FileServices::CreateNew(const std::string& path) {
  return CreateExclusively(path, false);
}

CreatedFile Win32FileServices::CreateTemporary(const std::string& folder) {
  for (int attempt = 0; attempt < TemporaryNameAttempts; ++attempt) {
    CreatedFile created = CreateExclusively(JoinPath(folder, TemporaryName()), true);
    if (created.error != FileError::Exists) return created;
  }
  return {nullptr, FileError::Exists};
}

FileError Win32FileServices::Rename(const std::string& from, const std::string& to) {
  const std::optional<std::wstring> wideFrom = SystemPath(from);
  const std::optional<std::wstring> wideTo = SystemPath(to);
  if (!wideFrom || !wideTo || !FitsAsName(to)) return FileError::NameInvalid;
  const DWORD attributes = GetFileAttributesW(wideTo->c_str());
  // A file its owner marked read-only is one they meant to keep as it is.
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY) != 0)
    return FileError::ReadOnly;
  // A file is replaced the Windows way, which keeps what the replaced file
  // had: its security, its attributes, its short name. A link there is
  // replaced as a name, never followed, as on every host.
  if (attributes != INVALID_FILE_ATTRIBUTES &&
      (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) == 0) {
    if (ReplaceFileW(wideTo->c_str(), wideFrom->c_str(), nullptr, REPLACEFILE_IGNORE_MERGE_ERRORS,
                     nullptr, nullptr))
      return FileError::None;
    const DWORD error = GetLastError();
    // Without a backup name this error says that the replaced file is gone
    // already while the new one still has its temporary name: it is moved
    // to the name the plain way, so that the name is not left empty.
    if (error == ERROR_UNABLE_TO_MOVE_REPLACEMENT &&
        MoveFileExW(wideFrom->c_str(), wideTo->c_str(), MOVEFILE_WRITE_THROUGH))
      return FileError::None;
    return ErrorFromLastError(error);
  }
  // The new name is on the disk before the call returns, so that a crash
  // right after cannot bring the earlier file back.
  if (MoveFileExW(wideFrom->c_str(), wideTo->c_str(),
                  MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
    return FileError::None;
  return ErrorFromLastError(GetLastError());
}

FileError Win32FileServices::RenameToFree(const std::string& from, const std::string& to) {
  const std::optional<std::wstring> wideFrom = SystemPath(from);
  const std::optional<std::wstring> wideTo = SystemPath(to);
  if (!wideFrom || !wideTo || !FitsAsName(to)) return FileError::NameInvalid;
  // Without MOVEFILE_REPLACE_EXISTING the move fails on any taken name.
  if (MoveFileExW(wideFrom->c_str(), wideTo->c_str(), MOVEFILE_WRITE_THROUGH))
    return FileError::None;
  return ErrorFromLastError(GetLastError());
}

bool Win32FileServices::Remove(const std::string& path) {
  const std::optional<std::wstring> wide = SystemPath(path);
  return wide && DeleteFileW(wide->c_str());
}

bool Win32FileServices::RemoveUnheld(const std::string& path) {
  const std::optional<std::wstring> wide = SystemPath(path);
  if (!wide) return false;
  // Shared with no one: a copy at work holds its temporary file unshared,
  // so the open fails while it lives. A folder does not open this way, and
  // a link is opened itself, never followed.
  Handle file(CreateFileW(wide->c_str(), DELETE | FILE_READ_ATTRIBUTES, 0, nullptr, OPEN_EXISTING,
                          FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
  if (!file.Valid()) return false;
  BY_HANDLE_FILE_INFORMATION info{};
  if (!GetFileInformationByHandle(file.Get(), &info) ||
      (info.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) != 0)
    return false;
  return MarkForDeletion(file.Get(), true) && file.Close();
}

namespace {

// The long form of a path as the system holds it, without the short names
// of any of its folders; nullopt when it cannot be told.
std::optional<std::wstring> LongForm(const std::wstring& path) {
  std::wstring buffer(MAX_PATH, L'\0');
  for (;;) {
    const DWORD size =
        GetLongPathNameW(path.c_str(), buffer.data(), static_cast<DWORD>(buffer.size()));
    if (size == 0) return std::nullopt;
    if (size < buffer.size()) {
      buffer.resize(size);
      return buffer;
    }
    buffer.resize(size);
  }
}

}  // namespace

bool Win32FileServices::InSystemFolder(const std::string& path) {
  const std::optional<std::wstring> wide = SystemPath(path);
  wchar_t system[MAX_PATH + 1]{};
  const UINT length = GetSystemWindowsDirectoryW(system, MAX_PATH + 1);
  if (!wide || length == 0 || length > MAX_PATH) return false;
  // Both in the form the system is handed paths in ("\\?\" before them),
  // so that they compare.
  const std::optional<std::wstring> systemForm = LongPathForm(std::wstring_view(system, length));
  if (!systemForm) return false;
  const std::wstring folder = LongForm(*systemForm).value_or(*systemForm);
  const std::wstring within = LongForm(*wide).value_or(*wide);
  if (within.size() < folder.size()) return false;
  // The folder itself, or a path that goes on below it after a separator.
  if (within.size() > folder.size() && within[folder.size()] != L'\\' &&
      within[folder.size()] != L'/')
    return false;
  return CompareStringOrdinal(within.data(), static_cast<int>(folder.size()), folder.data(),
                              static_cast<int>(folder.size()), TRUE) == CSTR_EQUAL;
}

std::optional<std::int32_t> Win32FileServices::LastWriteTime(const std::string& path) {
  Handle file(OpenForQuestions(path, 0));
  if (!file.Valid()) return std::nullopt;
  return DosTimeOf(file.Get());
}

bool Win32FileServices::SetLastWriteTime(const std::string& path, std::int32_t dosDateTime) {
  // The system would take a day past the month's end and make another day
  // of it; such a value sets nothing here, as on every host.
  if (!UnpackDosDateTime(dosDateTime)) return false;
  const auto packed = static_cast<std::uint32_t>(dosDateTime);
  FILETIME local{};
  FILETIME written{};
  if (!DosDateTimeToFileTime(static_cast<WORD>(packed >> 16), static_cast<WORD>(packed & 0xFFFF),
                             &local) ||
      !LocalFileTimeToFileTime(&local, &written))
    return false;
  const std::optional<std::wstring> wide = SystemPath(path);
  if (!wide) return false;
  // The name is set, never a link's target.
  Handle file(CreateFileW(
      wide->c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
      nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
  return file.Valid() && SetFileTime(file.Get(), nullptr, nullptr, &written) != 0;
}
