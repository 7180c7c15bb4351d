#include "platform/win32_file_services.h"

// The status codes of the native calls come from <ntstatus.h>, whose names
// <windows.h> would otherwise define a few of in its own way.
#define WIN32_NO_STATUS
#include <windows.h>
#undef WIN32_NO_STATUS
#include <ntstatus.h>
#include <winternl.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/current_folder.h"
#include "platform/dos_date_time.h"
#include "platform/file_names.h"
#include "platform/temporary_name.h"
#include "platform/text_encoding.h"
#include "platform/win32_long_paths.h"

namespace {

// The native calls that name an entry by its folder's handle. They live in
// ntdll, which every process has loaded; they are looked up there once, so
// that the build links no import library of its own for them (mingw-w64's
// <winternl.h> does not even declare NtQueryDirectoryFile).
using QueryDirectoryFileCall = NTSTATUS(NTAPI*)(HANDLE, HANDLE, PIO_APC_ROUTINE, PVOID,
                                                PIO_STATUS_BLOCK, PVOID, ULONG,
                                                FILE_INFORMATION_CLASS, BOOLEAN, PUNICODE_STRING,
                                                BOOLEAN);

struct NativeCalls {
  decltype(&NtCreateFile) createFile = nullptr;
  QueryDirectoryFileCall queryDirectoryFile = nullptr;
  decltype(&NtQueryInformationFile) queryInformationFile = nullptr;
  decltype(&NtSetInformationFile) setInformationFile = nullptr;
  decltype(&NtQueryObject) queryObject = nullptr;
  decltype(&RtlNtStatusToDosError) statusToDosError = nullptr;
};

template <typename Call>
void LookUpCall(HMODULE ntdll, const char* name, Call& call) {
  // A pointer to a function of no parameters converts to any other without
  // a warning; FARPROC is one of another type.
  call = reinterpret_cast<Call>(reinterpret_cast<void (*)()>(GetProcAddress(ntdll, name)));
}

const NativeCalls& Native() {
  static const NativeCalls calls = [] {
    NativeCalls found;
    const HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
    if (ntdll == nullptr) return found;
    LookUpCall(ntdll, "NtCreateFile", found.createFile);
    LookUpCall(ntdll, "NtQueryDirectoryFile", found.queryDirectoryFile);
    LookUpCall(ntdll, "NtQueryInformationFile", found.queryInformationFile);
    LookUpCall(ntdll, "NtSetInformationFile", found.setInformationFile);
    LookUpCall(ntdll, "NtQueryObject", found.queryObject);
    LookUpCall(ntdll, "RtlNtStatusToDosError", found.statusToDosError);
    return found;
  }();
  return calls;
}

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
    case ERROR_TOO_MANY_OPEN_FILES:
      return FileError::TooManyOpen;
    case ERROR_INVALID_NAME:
    case ERROR_BAD_PATHNAME:
    case ERROR_FILENAME_EXCED_RANGE:
      return FileError::NameInvalid;
    default:
      return FileError::Other;
  }
}

// A native call's failure, made the thread's last error as the usual
// functions leave theirs, so that LastError tells it.
NTSTATUS Noted(NTSTATUS status) {
  if (!NT_SUCCESS(status) && Native().statusToDosError != nullptr)
    SetLastError(Native().statusToDosError(status));
  return status;
}

FileError ErrorFromStatus(NTSTATUS status) {
  if (status == STATUS_NOT_A_DIRECTORY) return FileError::NotAFolder;
  if (Native().statusToDosError == nullptr) return FileError::Other;
  return ErrorFromLastError(Native().statusToDosError(status));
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

// The name of an entry as the native calls take it relative to its folder,
// or nullopt when the host cannot keep it. Those calls apply none of the
// rules by which the usual functions change a name (a trailing dot dropped,
// "CON" taken for the console), so a name that such rules would touch is
// refused here, as it is everywhere else; so is one longer than the 255
// UTF-16 units of a name on NTFS and FAT. A name so checked holds no
// wildcard either, and a listing asked for it finds that name alone. A
// refusal leaves the system's error for an invalid name as the thread's
// last one, as the system's own refusal of a name would.
std::optional<std::wstring> EntryName(const std::string& name) {
  std::optional<std::wstring> wide;
  if (HostKeepsName(name)) wide = Utf8ToWide(name);
  if (!wide || wide->size() > 255) {
    SetLastError(ERROR_INVALID_NAME);
    return std::nullopt;
  }
  return wide;
}

// Closes its handle when it goes, so that no return path leaks one.
class Handle {
 public:
  Handle() = default;
  explicit Handle(HANDLE handle) : handle_(handle) {}
  ~Handle() { Close(); }
  Handle(Handle&& other) noexcept : handle_(other.Release()) {}
  Handle& operator=(Handle&& other) noexcept {
    if (this != &other) {
      Close();
      handle_ = other.Release();
    }
    return *this;
  }

  bool Valid() const { return handle_ != INVALID_HANDLE_VALUE; }
  HANDLE Get() const { return handle_; }
  HANDLE Release() { return std::exchange(handle_, INVALID_HANDLE_VALUE); }
  bool Close() {
    if (!Valid()) return false;
    return CloseHandle(Release()) != 0;
  }

 private:
  HANDLE handle_ = INVALID_HANDLE_VALUE;
};

constexpr ULONG ShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// How NtCreateFile opens or creates an entry: the access asked for, the
// sharing allowed to others, what to do whether the name is taken or free
// (FILE_OPEN, FILE_CREATE, FILE_OPEN_IF), and the options.
struct Opening {
  ACCESS_MASK access = 0;
  ULONG share = ShareAll;
  ULONG disposition = FILE_OPEN;
  ULONG options = 0;
};

// Opens or creates the entry `name` relative to the handle of its folder,
// so that nothing on the way to the folder is looked at again. The name is
// compared without letter case, as the usual functions compare it. Every
// handle is synchronous, so that its reads and listings wait for their end.
// An empty name opens the folder itself anew.
Handle OpenRelative(HANDLE folder, std::wstring_view name, const Opening& how, NTSTATUS& status,
                    ULONG_PTR* information = nullptr) {
  if (Native().createFile == nullptr) {
    status = STATUS_NOT_IMPLEMENTED;
    return Handle();
  }
  UNICODE_STRING objectName{};
  objectName.Buffer = const_cast<PWSTR>(name.data());
  objectName.Length = static_cast<USHORT>(name.size() * sizeof(wchar_t));
  objectName.MaximumLength = objectName.Length;
  OBJECT_ATTRIBUTES attributes{};
  attributes.Length = sizeof attributes;
  attributes.RootDirectory = folder;
  attributes.ObjectName = &objectName;
  attributes.Attributes = OBJ_CASE_INSENSITIVE;
  IO_STATUS_BLOCK io{};
  HANDLE handle = INVALID_HANDLE_VALUE;
  status = Noted(Native().createFile(&handle, how.access | SYNCHRONIZE, &attributes, &io, nullptr,
                                     FILE_ATTRIBUTE_NORMAL, how.share, how.disposition,
                                     how.options | FILE_SYNCHRONOUS_IO_NONALERT, nullptr, 0));
  if (!NT_SUCCESS(status)) return Handle();
  if (information != nullptr) *information = io.Information;
  return Handle(handle);
}

std::uint64_t Join(DWORD high, DWORD low) {
  return static_cast<std::uint64_t>(high) << 32 | static_cast<std::uint64_t>(low);
}

// What an open file's handle tells of it.
struct FileInfo {
  DWORD attributes = 0;
  FileIdentity identity;
  std::uint64_t size = 0;
  FILETIME lastWrite{};
  // How many names the file has, hard links included.
  DWORD links = 0;
};

std::optional<FileInfo> InfoOf(HANDLE handle) {
  BY_HANDLE_FILE_INFORMATION all{};
  if (GetFileInformationByHandle(handle, &all))
    return FileInfo{
        all.dwFileAttributes,
        FileIdentity{all.dwVolumeSerialNumber, Join(all.nFileIndexHigh, all.nFileIndexLow)},
        Join(all.nFileSizeHigh, all.nFileSizeLow), all.ftLastWriteTime, all.nNumberOfLinks};
  // Wine asks for the file's path too, which it no longer knows once the
  // file's folder has moved; the handle still answers each question on its
  // own. Where Wine cannot tell the volume's serial, its answer for the
  // whole gives 0, and so does this one.
  FILE_BASIC_INFO basic{};
  FILE_STANDARD_INFO standard{};
  FILE_INTERNAL_INFORMATION internal{};
  IO_STATUS_BLOCK io{};
  if (Native().queryInformationFile == nullptr ||
      !GetFileInformationByHandleEx(handle, FileBasicInfo, &basic, sizeof basic) ||
      !GetFileInformationByHandleEx(handle, FileStandardInfo, &standard, sizeof standard) ||
      !NT_SUCCESS(Native().queryInformationFile(handle, &io, &internal, sizeof internal,
                                                FileInternalInformation)))
    return std::nullopt;
  DWORD serial = 0;
  if (!GetVolumeInformationByHandleW(handle, nullptr, 0, &serial, nullptr, nullptr, nullptr, 0))
    serial = 0;
  FILETIME lastWrite{};
  lastWrite.dwLowDateTime = basic.LastWriteTime.LowPart;
  lastWrite.dwHighDateTime = static_cast<DWORD>(basic.LastWriteTime.HighPart);
  return FileInfo{basic.FileAttributes,
                  FileIdentity{serial, static_cast<std::uint64_t>(internal.IndexNumber.QuadPart)},
                  static_cast<std::uint64_t>(standard.EndOfFile.QuadPart), lastWrite,
                  standard.NumberOfLinks};
}

FileStamp StampFrom(const FileInfo& info) {
  return FileStamp{
      info.identity, info.size,
      static_cast<std::int64_t>(Join(info.lastWrite.dwHighDateTime, info.lastWrite.dwLowDateTime))};
}

std::optional<FileStamp> StampOf(HANDLE handle) {
  const std::optional<FileInfo> info = InfoOf(handle);
  if (!info) return std::nullopt;
  return StampFrom(*info);
}

// A junction or a symbolic link may lead anywhere, a folder above the
// walk's own included.
EntryKind KindFromAttributes(DWORD attributes) {
  if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) return EntryKind::Link;
  if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) return EntryKind::Folder;
  if ((attributes & FILE_ATTRIBUTE_DEVICE) != 0) return EntryKind::Other;
  return EntryKind::File;
}

// An entry as its folder's listing tells it.
struct ListedEntry {
  std::wstring name;
  DWORD attributes = 0;
  // The file's index on its volume, the same as its open handle tells;
  // 0 where the file system tells none in a listing.
  std::uint64_t id = 0;
};

// Reads the folder's listing, or with `mask` only the entries that name
// finds (its short 8.3 form included), handing each to `each`. A listing
// keeps its place in the handle it reads through, so each reads through a
// handle of its own: two threads may list one folder at once.
template <typename Each>
bool ReadListing(HANDLE folder, const std::wstring* mask, Each each) {
  if (Native().queryDirectoryFile == nullptr) return false;
  NTSTATUS status = STATUS_SUCCESS;
  const Handle listing = OpenRelative(
      folder, L"", {FILE_LIST_DIRECTORY, ShareAll, FILE_OPEN, FILE_DIRECTORY_FILE}, status);
  if (!listing.Valid()) return false;
  UNICODE_STRING pattern{};
  if (mask != nullptr) {
    pattern.Buffer = const_cast<PWSTR>(mask->data());
    pattern.Length = static_cast<USHORT>(mask->size() * sizeof(wchar_t));
    pattern.MaximumLength = pattern.Length;
  }
  // LONGLONG, so that every entry's fields are aligned as the system lays
  // them out.
  std::vector<LONGLONG> buffer(mask != nullptr ? 1024 : 8192);
  const auto size = static_cast<ULONG>(buffer.size() * sizeof(LONGLONG));
  for (bool first = true;; first = false) {
    IO_STATUS_BLOCK io{};
    // The pattern counts in the first call only; the later ones go on.
    status = Native().queryDirectoryFile(listing.Get(), nullptr, nullptr, nullptr, &io,
                                         buffer.data(), size, FileIdBothDirectoryInformation, FALSE,
                                         first && mask != nullptr ? &pattern : nullptr,
                                         first ? TRUE : FALSE);
    // Nothing at all matched, or nothing more.
    if (status == STATUS_NO_SUCH_FILE || status == STATUS_NO_MORE_FILES) return true;
    if (!NT_SUCCESS(Noted(status))) return false;
    const auto* bytes = reinterpret_cast<const unsigned char*>(buffer.data());
    for (;;) {
      const auto* entry = reinterpret_cast<const FILE_ID_BOTH_DIR_INFORMATION*>(bytes);
      each(ListedEntry{std::wstring(entry->FileName, entry->FileNameLength / sizeof(wchar_t)),
                       entry->FileAttributes, static_cast<std::uint64_t>(entry->FileId.QuadPart)});
      if (entry->NextEntryOffset == 0) break;
      bytes += entry->NextEntryOffset;
    }
  }
}

// The entry that `name` finds in the folder, as the listing tells it. Of
// two that differ in case only, which Wine may find in a folder of Linux,
// the one of exactly that name is the one an opening reaches.
std::optional<ListedEntry> LookUp(HANDLE folder, const std::wstring& name) {
  std::optional<ListedEntry> found;
  const bool read = ReadListing(folder, &name, [&](ListedEntry entry) {
    if (!found || (entry.name == name && found->name != name)) found = std::move(entry);
  });
  if (!read) return std::nullopt;
  return found;
}

// The name the system holds for an open handle, in the system's own form
// ("\??\Z:\..." under Wine); nullopt when it has none.
std::optional<std::wstring> ObjectName(HANDLE handle) {
  if (Native().queryObject == nullptr) return std::nullopt;
  // Room for the longest name a UNICODE_STRING holds, aligned for it.
  std::vector<LONGLONG> buffer((sizeof(OBJECT_NAME_INFORMATION) + 65536) / sizeof(LONGLONG) + 1);
  const auto size = static_cast<ULONG>(buffer.size() * sizeof(LONGLONG));
  ULONG returned = 0;
  if (!NT_SUCCESS(Noted(
          Native().queryObject(handle, ObjectNameInformation, buffer.data(), size, &returned))))
    return std::nullopt;
  const auto* name = reinterpret_cast<const OBJECT_NAME_INFORMATION*>(buffer.data());
  if (name->Name.Buffer == nullptr || name->Name.Length == 0) return std::nullopt;
  return std::wstring(name->Name.Buffer, name->Name.Length / sizeof(wchar_t));
}

// Whether the file open through `file` is the entry that `folder` holds
// under `heldName` itself, and no file that a link there leads to. Windows
// opens a reparse point itself when asked to, and its handle tells that it
// is one. Wine follows a symbolic link of Linux to a file whatever it is
// asked, and shows it as the file it leads to, in the listing as by the
// handle: the same attributes, index, size and count of names, no reparse
// tag. Only the name Wine holds for the opened file tells, since Wine makes
// it from the real path of the file it opened, which for a link is its
// target's: a file that stands in the folder has the folder's name followed
// by its own. Where Wine holds no name (once the folder has moved away from
// the path it was opened at, or past Linux's limit on a path), nothing
// tells, and the file is refused all the same. A refused file leaves the
// system's error for a name that does not resolve to a file as the
// thread's last one.
bool IsTheEntryItself(Win32Host host, HANDLE folder, const std::wstring& heldName, HANDLE file,
                      const FileInfo& info) {
  bool itself = (info.attributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0;
  if (itself && host == Win32Host::Wine) {
    const std::optional<std::wstring> folderName = ObjectName(folder);
    const std::optional<std::wstring> fileName = ObjectName(file);
    itself = folderName && fileName &&
             *fileName == *folderName + (folderName->ends_with(L'\\') ? L"" : L"\\") + heldName;
  }
  if (!itself) SetLastError(ERROR_CANT_RESOLVE_FILENAME);
  return itself;
}

// The system's calls move at most a DWORD's worth of bytes at a time.
DWORD Portion(std::size_t size) {
  return static_cast<DWORD>(std::min<std::size_t>(size, 1u << 30));
}

// A last-write time as an MS-DOS packed date and time in local time. The
// conversion refuses a time before 1980 or after 2107.
std::optional<std::int32_t> DosTimeOf(const FILETIME& written) {
  FILETIME local{};
  WORD date = 0;
  WORD time = 0;
  if (!FileTimeToLocalFileTime(&written, &local) || !FileTimeToDosDateTime(&local, &date, &time))
    return std::nullopt;
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(date) << 16 | time);
}

// The time a packed MS-DOS date and time in local time stands for. The
// system would take a day past the month's end and make another day of it;
// such a value is nullopt here, as on every host.
std::optional<FILETIME> FileTimeOfDos(std::int32_t dosDateTime) {
  if (!UnpackDosDateTime(dosDateTime)) return std::nullopt;
  const auto packed = static_cast<std::uint32_t>(dosDateTime);
  FILETIME local{};
  FILETIME written{};
  if (!DosDateTimeToFileTime(static_cast<WORD>(packed >> 16), static_cast<WORD>(packed & 0xFFFF),
                             &local) ||
      !LocalFileTimeToFileTime(&local, &written))
    return std::nullopt;
  return written;
}

// Marks an open file for deletion when its last handle closes, or clears
// the mark. The handle must have DELETE access.
bool MarkForDeletion(HANDLE handle, bool marked) {
  FILE_DISPOSITION_INFO disposition{};
  disposition.DeleteFile = marked ? TRUE : FALSE;
  return SetFileInformationByHandle(handle, FileDispositionInfo, &disposition,
                                    sizeof disposition) != 0;
}

// Gives the open file the name `name` in the folder of the handle `folder`.
// `replace` lets it take the place of an entry of that name.
NTSTATUS RenameByHandle(HANDLE file, HANDLE folder, const std::wstring& name, bool replace) {
  if (Native().setInformationFile == nullptr) return STATUS_NOT_IMPLEMENTED;
  const std::size_t bytes = name.size() * sizeof(wchar_t);
  std::vector<unsigned char> buffer(sizeof(FILE_RENAME_INFORMATION) + bytes);
  auto* rename = reinterpret_cast<FILE_RENAME_INFORMATION*>(buffer.data());
  rename->ReplaceIfExists = replace ? TRUE : FALSE;
  rename->RootDirectory = folder;
  rename->FileNameLength = static_cast<ULONG>(bytes);
  std::memcpy(rename->FileName, name.data(), bytes);
  IO_STATUS_BLOCK io{};
  return Noted(Native().setInformationFile(file, &io, rename, static_cast<ULONG>(buffer.size()),
                                           FileRenameInformation));
}

// Whether the volume of an open file keeps access control lists. FAT keeps
// none, and has none to carry over. Wine says that it keeps none either,
// and still maps what a file is given onto its Unix mode.
bool KeepsAccessLists(HANDLE file) {
  DWORD flags = 0;
  return GetVolumeInformationByHandleW(file, nullptr, 0, nullptr, nullptr, &flags, nullptr, 0) &&
         (flags & FILE_PERSISTENT_ACLS) != 0;
}

// Gives `to` the owner, group and access control list of `from`, as far as
// the user may set them: only a privileged user may give a file another
// owner, and the file then keeps its own. The descriptor goes over as it is,
// its inherited entries included, since both files stand in one folder.
bool TakeSecurity(HANDLE from, HANDLE to) {
  constexpr SECURITY_INFORMATION Owned = OWNER_SECURITY_INFORMATION | GROUP_SECURITY_INFORMATION;
  std::vector<LONGLONG> descriptor(128);
  DWORD needed = 0;
  for (;;) {
    const auto size = static_cast<DWORD>(descriptor.size() * sizeof(LONGLONG));
    if (GetKernelObjectSecurity(from, Owned | DACL_SECURITY_INFORMATION, descriptor.data(), size,
                                &needed))
      break;
    if (GetLastError() != ERROR_INSUFFICIENT_BUFFER || needed <= size) return !KeepsAccessLists(to);
    descriptor.resize(needed / sizeof(LONGLONG) + 1);
  }
  for (SECURITY_INFORMATION taken :
       {Owned | DACL_SECURITY_INFORMATION,
        SECURITY_INFORMATION{GROUP_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION},
        SECURITY_INFORMATION{DACL_SECURITY_INFORMATION}}) {
    if (SetKernelObjectSecurity(to, taken, descriptor.data())) return true;
  }
  // A file that would reach others whom the replaced file kept out is not
  // put in its place.
  return !KeepsAccessLists(to);
}

// The attributes a replaced file hands on to the file that replaces it.
// Read-only is not among them: a read-only file is never replaced.
constexpr DWORD KeptAttributes = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM |
                                 FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;

// A folder open by its handle, which reaches the folder itself wherever it
// is moved.
class Win32Folder : public Folder {
 public:
  Win32Folder(std::string path, FileIdentity identity, HANDLE handle)
      : Folder(std::move(path), identity), handle_(handle) {}
  HANDLE Get() const { return handle_.Get(); }

 private:
  Handle handle_;
};

// The folders of these services, and no other.
const Win32Folder* Own(const Folder& folder) { return dynamic_cast<const Win32Folder*>(&folder); }

// A folder's handle may list it, open and create its entries, and tell its
// identity; it leaves others free to use, rename or remove the folder.
constexpr ACCESS_MASK FolderAccess = FILE_LIST_DIRECTORY | FILE_TRAVERSE | FILE_READ_ATTRIBUTES;

class Win32Input : public InputFile {
 public:
  Win32Input(HANDLE handle, const FileInfo& opened)
      : handle_(handle), opened_(StampFrom(opened)), written_(opened.lastWrite) {}

  std::optional<std::size_t> Read(char* buffer, std::size_t capacity) override {
    read_ = true;
    DWORD got = 0;
    if (!ReadFile(handle_.Get(), buffer, Portion(capacity), &got, nullptr)) return std::nullopt;
    return static_cast<std::size_t>(got);
  }

  // Until the first read the file is as the opening found it, a moment
  // ago; a write after the opening is seen by the next look all the same.
  std::optional<FileStamp> Stamp() override {
    if (!read_) return opened_;
    return StampOf(handle_.Get());
  }
  std::optional<std::int32_t> LastWriteTime() override { return DosTimeOf(written_); }

  bool Rewind() override {
    LARGE_INTEGER start{};
    return SetFilePointerEx(handle_.Get(), start, nullptr, FILE_BEGIN) != 0;
  }

 private:
  Handle handle_;
  FileStamp opened_;
  FILETIME written_;
  bool read_ = false;
};

// Whether the entry `name` is marked read-only. Its owner meant to keep it
// as it is.
bool ReadOnlyThere(HANDLE folder, const std::wstring& name) {
  NTSTATUS status = STATUS_SUCCESS;
  const Handle there = OpenRelative(
      folder, name, {FILE_READ_ATTRIBUTES, ShareAll, FILE_OPEN, FILE_OPEN_REPARSE_POINT}, status);
  if (!there.Valid()) return false;
  const std::optional<FileInfo> info = InfoOf(there.Get());
  return info && (info->attributes & FILE_ATTRIBUTE_READONLY) != 0;
}

// A temporary file, created unshared under a random name and marked for
// deletion: no other program can read it half-written, or remove or rename
// it, and the system removes it with its last handle, which a killed
// process loses too.
class Win32Output : public OutputFile {
 public:
  // `folder` is the handle of the folder the file was made in, which
  // outlives it.
  Win32Output(HANDLE handle, HANDLE folder, std::string name)
      : handle_(handle), folder_(folder), name_(std::move(name)) {}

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

  // The file is closed so that it can be moved to its place by its name,
  // and must outlive its handle for that: the mark goes just before the
  // handle does. A file that cannot lose the mark goes with its handle, and
  // is not written.
  bool Close() override {
    if (!handle_.Valid()) return false;
    if (marked_ && !MarkForDeletion(handle_.Get(), false)) {
      handle_.Close();
      return false;
    }
    marked_ = false;
    return handle_.Close();
  }

  FileIdentity Identity() override {
    if (!identity_ && handle_.Valid()) {
      if (const std::optional<FileInfo> info = InfoOf(handle_.Get())) identity_ = info->identity;
    }
    return identity_.value_or(FileIdentity{});
  }

  const std::string& Name() const override { return name_; }

  // The file has had its name from the start.
  FileError Link(const std::string&, LinkAs) override { return FileError::Other; }

  // The mark goes just before the move and comes back should the move
  // fail, so that a file that did not take its place still goes with its
  // handle.
  std::optional<FileError> MoveTo(const std::string& name, bool replace) override {
    if (!handle_.Valid()) return FileError::Other;
    const std::optional<std::wstring> wide = EntryName(name);
    if (!wide) return FileError::NameInvalid;
    // Windows refuses to replace a read-only file; Wine replaces it all the
    // same. It is looked at first, so that it stays as it is on either.
    if (replace && ReadOnlyThere(folder_, *wide)) return FileError::ReadOnly;
    if (marked_ && !MarkForDeletion(handle_.Get(), false)) return FileError::Other;
    marked_ = false;
    const NTSTATUS status = RenameByHandle(handle_.Get(), folder_, *wide, replace);
    if (NT_SUCCESS(status)) {
      name_ = name;
      return FileError::None;
    }
    const DWORD failure = GetLastError();
    marked_ = MarkForDeletion(handle_.Get(), true);
    SetLastError(failure);
    // Marked read-only after the look.
    if (replace && status == STATUS_ACCESS_DENIED && ReadOnlyThere(folder_, *wide))
      return FileError::ReadOnly;
    return ErrorFromStatus(status);
  }

  // The replaced file is opened itself, never what a link there leads to,
  // and only while it is still the file the caller means; its security
  // and attributes are given to this file by its handle. A link or a folder
  // there is replaced as a name and gives nothing.
  bool TakePermissions(const std::string& name,
                       const std::optional<FileIdentity>& replaced) override {
    if (!handle_.Valid()) return false;
    if (!replaced) return true;
    const std::optional<std::wstring> wide = EntryName(name);
    if (!wide) return false;
    NTSTATUS status = STATUS_SUCCESS;
    const Handle there = OpenRelative(
        folder_, *wide,
        {READ_CONTROL | FILE_READ_ATTRIBUTES, ShareAll, FILE_OPEN, FILE_OPEN_REPARSE_POINT},
        status);
    if (!there.Valid()) return false;
    const std::optional<FileInfo> info = InfoOf(there.Get());
    if (!info || !(info->identity == *replaced)) return false;
    if ((info->attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) != 0)
      return true;
    if (!TakeSecurity(there.Get(), handle_.Get())) return false;
    const DWORD kept = info->attributes & KeptAttributes;
    if (kept == 0) return true;
    // Zero times leave the file's times as they are.
    FILE_BASIC_INFO basic{};
    basic.FileAttributes = kept;
    return SetFileInformationByHandle(handle_.Get(), FileBasicInfo, &basic, sizeof basic) != 0;
  }

  // A time set through a handle stays: the system no longer moves it for
  // that handle's writes, nor as the file is closed or renamed.
  bool SetLastWriteTime(std::int32_t dosDateTime) override {
    if (!handle_.Valid()) return false;
    const std::optional<FILETIME> written = FileTimeOfDos(dosDateTime);
    return written && SetFileTime(handle_.Get(), nullptr, nullptr, &*written) != 0;
  }

 private:
  Handle handle_;
  HANDLE folder_;
  std::string name_;
  bool marked_ = true;
  std::optional<FileIdentity> identity_;
};

// What a temporary file's handle may do: write, tell its identity, take
// the replaced file's access list, attributes and time, and lose its mark.
// Its owner may always do all of that. Giving it an owner and a group too
// takes a right that a system may grant a file's creator only where the
// new file's security allows it; the file is then made without that right.
constexpr ACCESS_MASK TemporaryAccess =
    FILE_GENERIC_WRITE | FILE_READ_ATTRIBUTES | DELETE | READ_CONTROL | WRITE_DAC;
constexpr ACCESS_MASK OwnerAccess = WRITE_OWNER;

// Names with a random part are retried only a few times: a clash is a sign
// that someone is guessing, not bad luck.
constexpr int TemporaryNameAttempts = 16;

// The folder just opened as `name` of `parent` through `opened`, or why it
// is refused. Windows opens a junction or a symbolic link itself when asked
// to, and its handle tells that it is one; Wine opens the folder a link
// leads to whatever it is asked, and tells of the link only in the parent's
// listing. So the listing must agree too: the entry there is a folder that
// is no link, and the very folder that was opened.
OpenedFolder CheckedSubfolder(const Win32Folder& parent, const std::string& name,
                              const std::wstring& wide, Handle& opened, bool made) {
  const std::optional<FileInfo> info = InfoOf(opened.Get());
  if (!info) return {nullptr, FileError::Other};
  constexpr DWORD NoLink = FILE_ATTRIBUTE_DIRECTORY;
  constexpr DWORD Looked = FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT;
  if ((info->attributes & Looked) != NoLink) return {nullptr, FileError::NotAFolder};
  const std::optional<ListedEntry> listed = LookUp(parent.Get(), wide);
  if (!listed) return {nullptr, FileError::NotFound};
  if ((listed->attributes & Looked) != NoLink) return {nullptr, FileError::NotAFolder};
  const FileIdentity identity = info->identity;
  // Another folder has taken the name since it was opened.
  if (listed->id != 0 && listed->id != identity.index) return {nullptr, FileError::Other};
  return {std::make_unique<Win32Folder>(JoinPath(parent.Path(), name), identity, opened.Release()),
          FileError::None, made};
}

OpenedFolder Subfolder(const Folder& parent, const std::string& name, ULONG disposition) {
  const Win32Folder* own = Own(parent);
  if (own == nullptr) return {nullptr, FileError::Other};
  const std::optional<std::wstring> wide = EntryName(name);
  if (!wide) return {nullptr, FileError::NameInvalid};
  NTSTATUS status = STATUS_SUCCESS;
  ULONG_PTR information = 0;
  Handle opened = OpenRelative(
      own->Get(), *wide,
      {FolderAccess, ShareAll, disposition, FILE_DIRECTORY_FILE | FILE_OPEN_REPARSE_POINT}, status,
      &information);
  if (!opened.Valid()) return {nullptr, ErrorFromStatus(status)};
  return CheckedSubfolder(*own, name, *wide, opened, information == FILE_CREATED);
}

// Moves the entry `from` of the folder to `to` by the entry's own handle,
// the link itself when it is one. The handle asks that the move be on the
// disk before the call returns, so that a crash right after cannot bring
// an earlier file back.
FileError Move(const Folder& folder, const std::string& from, const std::string& to, bool replace) {
  const Win32Folder* own = Own(folder);
  if (own == nullptr) return FileError::Other;
  const std::optional<std::wstring> wideFrom = EntryName(from);
  const std::optional<std::wstring> wideTo = EntryName(to);
  if (!wideFrom || !wideTo) return FileError::NameInvalid;
  // Windows refuses to replace a read-only file; Wine replaces it all the
  // same. It is looked at first, so that it stays as it is on either.
  if (replace && ReadOnlyThere(own->Get(), *wideTo)) return FileError::ReadOnly;
  NTSTATUS status = STATUS_SUCCESS;
  const Handle moving = OpenRelative(
      own->Get(), *wideFrom,
      {DELETE, ShareAll, FILE_OPEN, FILE_OPEN_REPARSE_POINT | FILE_WRITE_THROUGH}, status);
  if (!moving.Valid()) return ErrorFromStatus(status);
  status = RenameByHandle(moving.Get(), own->Get(), *wideTo, replace);
  if (NT_SUCCESS(status)) return FileError::None;
  // Marked read-only after the look.
  if (replace && status == STATUS_ACCESS_DENIED && ReadOnlyThere(own->Get(), *wideTo))
    return FileError::ReadOnly;
  return ErrorFromStatus(status);
}

// Removes the file `name` by a handle opened with `share`, the link itself
// when it is one; folders are not removed.
bool RemoveFile(const Folder& folder, const std::string& name, ULONG share) {
  const Win32Folder* own = Own(folder);
  const std::optional<std::wstring> wide = EntryName(name);
  if (own == nullptr || !wide) return false;
  NTSTATUS status = STATUS_SUCCESS;
  Handle file = OpenRelative(own->Get(), *wide,
                             {DELETE | FILE_READ_ATTRIBUTES, share, FILE_OPEN,
                              FILE_NON_DIRECTORY_FILE | FILE_OPEN_REPARSE_POINT},
                             status);
  if (!file.Valid()) return false;
  return MarkForDeletion(file.Get(), true) && file.Close();
}

}  // namespace

// The usual functions leave their error as the thread's last one, and the
// native calls here are made to leave theirs there too.
SystemError Win32FileServices::LastError() { return static_cast<SystemError>(GetLastError()); }

std::string SystemErrorText(SystemError error) {
  wchar_t* text = nullptr;
  const DWORD length = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, static_cast<DWORD>(error), 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  std::wstring words = length > 0 && text != nullptr ? std::wstring(text, length) : std::wstring();
  if (text != nullptr) LocalFree(text);
  // The system ends its texts with a period (a Japanese one with a full
  // stop) and a line break, which a message that goes on has no use for.
  while (!words.empty() &&
         (words.back() == L'\r' || words.back() == L'\n' || words.back() == L' ' ||
          words.back() == L'.' || words.back() == L'\u3002'))
    words.pop_back();
  const std::optional<std::string> utf8 = WideToUtf8(words);
  if (words.empty() || !utf8) return "error " + std::to_string(error);
  return *utf8;
}

// Windows sets no limit of open handles on a process that a run could meet;
// Wine's server, which holds a descriptor for each, may still give this.
bool MeansTooManyOpen(SystemError error) {
  return error == static_cast<SystemError>(ERROR_TOO_MANY_OPEN_FILES);
}

std::optional<std::string> CurrentFolder() {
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

bool Win32FileServices::SetLastWriteTime(const std::string& path, std::int32_t dosDateTime) {
  const std::optional<FILETIME> written = FileTimeOfDos(dosDateTime);
  if (!written) return false;
  const std::optional<std::wstring> wide = SystemPath(path);
  if (!wide) return false;
  // The name is set, never a link's target.
  const Handle file(
      CreateFileW(wide->c_str(), FILE_WRITE_ATTRIBUTES, ShareAll, nullptr, OPEN_EXISTING,
                  FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
  return file.Valid() && SetFileTime(file.Get(), nullptr, nullptr, &*written) != 0;
}

OpenedFolder Win32FileServices::OpenFolder(const std::string& path) {
  const std::optional<std::wstring> wide = SystemPath(path);
  if (!wide) return {nullptr, FileError::NameInvalid};
  // Links on the way and at the end are followed: the user named the
  // folder, or it is the program's own.
  Handle opened(CreateFileW(wide->c_str(), FolderAccess, ShareAll, nullptr, OPEN_EXISTING,
                            FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  if (!opened.Valid()) return {nullptr, ErrorFromLastError(GetLastError())};
  const std::optional<FileInfo> info = InfoOf(opened.Get());
  if (!info) return {nullptr, FileError::Other};
  if ((info->attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) return {nullptr, FileError::NotAFolder};
  return {std::make_unique<Win32Folder>(path, info->identity, opened.Release()), FileError::None};
}

OpenedFolder Win32FileServices::OpenSubfolder(const Folder& parent, const std::string& name) {
  return Subfolder(parent, name, FILE_OPEN);
}

OpenedFolder Win32FileServices::MakeSubfolder(const Folder& parent, const std::string& name) {
  return Subfolder(parent, name, FILE_OPEN_IF);
}

std::optional<std::vector<FolderEntry>> Win32FileServices::List(const Folder& folder) {
  const Win32Folder* own = Own(folder);
  if (own == nullptr) return std::nullopt;
  std::vector<FolderEntry> entries;
  const bool read = ReadListing(own->Get(), nullptr, [&](const ListedEntry& entry) {
    if (entry.name == L"." || entry.name == L"..") return;
    // A name that is not valid UTF-16 cannot be held as UTF-8, and no run
    // could open it again by its name; it is left out.
    if (std::optional<std::string> name = WideToUtf8(entry.name))
      entries.push_back(FolderEntry{std::move(*name), KindFromAttributes(entry.attributes)});
  });
  if (!read) return std::nullopt;
  std::sort(entries.begin(), entries.end(),
            [](const FolderEntry& a, const FolderEntry& b) { return NameBefore(a.name, b.name); });
  return entries;
}

// Windows finds a file under its short 8.3 name too and ignores letter case,
// and Wine cuts a name too long for the file system of Linux beneath it.
bool Win32FileServices::KeepsExactNames(const Folder&) { return false; }

EntryKind Win32FileServices::KindOf(const Folder& folder, const std::string& name) {
  const Win32Folder* own = Own(folder);
  const std::optional<std::wstring> wide = EntryName(name);
  if (own == nullptr || !wide) return EntryKind::None;
  // The listing tells what the entry is without opening it, so that a pipe
  // is never opened, and under Wine it alone tells a link to a folder.
  const std::optional<ListedEntry> listed = LookUp(own->Get(), *wide);
  return listed ? KindFromAttributes(listed->attributes) : EntryKind::None;
}

std::optional<FileIdentity> Win32FileServices::NameIdentity(const Folder& folder,
                                                            const std::string& name) {
  const Win32Folder* own = Own(folder);
  const std::optional<std::wstring> wide = EntryName(name);
  if (own == nullptr || !wide) return std::nullopt;
  NTSTATUS status = STATUS_SUCCESS;
  const Handle entry =
      OpenRelative(own->Get(), *wide,
                   {FILE_READ_ATTRIBUTES, ShareAll, FILE_OPEN, FILE_OPEN_REPARSE_POINT}, status);
  if (entry.Valid()) {
    const std::optional<FileInfo> info = InfoOf(entry.Get());
    if (!info) return std::nullopt;
    return info->identity;
  }
  // Windows opens no file that is marked for deletion, a temporary file at
  // work among them; its folder's listing still tells which file it is, on
  // the folder's volume.
  if (status != STATUS_DELETE_PENDING) return std::nullopt;
  const std::optional<ListedEntry> listed = LookUp(own->Get(), *wide);
  if (!listed || listed->id == 0) return std::nullopt;
  return FileIdentity{folder.Identity().volume, listed->id};
}

std::optional<FileStamp> Win32FileServices::Stamp(const Folder& folder, const std::string& name,
                                                  Links links) {
  const Win32Folder* own = Own(folder);
  const std::optional<std::wstring> wide = EntryName(name);
  if (own == nullptr || !wide) return std::nullopt;
  const ULONG options = links == Links::Refuse ? FILE_OPEN_REPARSE_POINT : 0;
  NTSTATUS status = STATUS_SUCCESS;
  const Handle entry =
      OpenRelative(own->Get(), *wide, {FILE_READ_ATTRIBUTES, ShareAll, FILE_OPEN, options}, status);
  if (!entry.Valid()) return std::nullopt;
  const std::optional<FileInfo> info = InfoOf(entry.Get());
  if (!info) return std::nullopt;
  if (links == Links::Refuse) {
    // Under Wine the opened file's name must end in the name the folder
    // holds the entry under, which its listing tells.
    std::optional<std::wstring> held = *wide;
    if (host_ == Win32Host::Wine) {
      const std::optional<ListedEntry> listed = LookUp(own->Get(), *wide);
      held = listed ? std::optional(listed->name) : std::nullopt;
    }
    if (!held || !IsTheEntryItself(host_, own->Get(), *held, entry.Get(), *info))
      return std::nullopt;
  }
  return StampFrom(*info);
}

std::optional<std::string> Win32FileServices::HeldName(const Folder& folder,
                                                       const std::string& name) {
  const Win32Folder* own = Own(folder);
  const std::optional<std::wstring> wide = EntryName(name);
  if (own == nullptr || !wide) return std::nullopt;
  // The listing asked for one name finds the entry under its short name
  // too, and tells the long name it is held under, in its own letter case.
  const std::optional<ListedEntry> listed = LookUp(own->Get(), *wide);
  if (!listed) return std::nullopt;
  return WideToUtf8(listed->name);
}

std::unique_ptr<InputFile> Win32FileServices::OpenRead(const Folder& folder,
                                                       const std::string& name, Links links) {
  const Win32Folder* own = Own(folder);
  // A reserved device name reaches the device, not a file, by the usual
  // functions; it is refused here all the same.
  const std::optional<std::wstring> wide = EntryName(name);
  if (own == nullptr || !wide) return nullptr;
  const std::optional<ListedEntry> listed = LookUp(own->Get(), *wide);
  if (!listed) return nullptr;
  const EntryKind kind = KindFromAttributes(listed->attributes);
  if (kind == EntryKind::Link && links == Links::Refuse) {
    SetLastError(ERROR_CANT_RESOLVE_FILENAME);
    return nullptr;
  }
  if (kind == EntryKind::Folder || kind == EntryKind::Other) return nullptr;
  // Others may go on reading and writing the file meanwhile; a change while
  // it is read shows in its stamp.
  const ULONG options = FILE_NON_DIRECTORY_FILE | FILE_SEQUENTIAL_ONLY |
                        (links == Links::Refuse ? FILE_OPEN_REPARSE_POINT : 0);
  NTSTATUS status = STATUS_SUCCESS;
  Handle file = OpenRelative(
      own->Get(), *wide,
      {FILE_GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, FILE_OPEN, options}, status);
  if (!file.Valid()) return nullptr;
  // Only a file on a disk is read: a pipe or a device would block a run or
  // feed it without end. Wine lists a pipe of Linux as a file.
  if (GetFileType(file.Get()) != FILE_TYPE_DISK) return nullptr;
  const std::optional<FileInfo> info = InfoOf(file.Get());
  if (!info || (info->attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 ||
      (links == Links::Refuse &&
       !IsTheEntryItself(host_, own->Get(), listed->name, file.Get(), *info)))
    return nullptr;
  return std::make_unique<Win32Input>(file.Release(), *info);
}

CreatedFile Win32FileServices::CreateTemporary(const Folder& folder) {
  const Win32Folder* own = Own(folder);
  if (own == nullptr) return {nullptr, FileError::Other};
  for (int attempt = 0; attempt < TemporaryNameAttempts; ++attempt) {
    const std::string name = TemporaryName();
    const std::optional<std::wstring> wide = EntryName(name);
    if (!wide) return {nullptr, FileError::NameInvalid};
    // Shared with no one, and marked before a byte is written.
    NTSTATUS status = STATUS_SUCCESS;
    const Opening creation{TemporaryAccess | OwnerAccess, 0, FILE_CREATE, FILE_NON_DIRECTORY_FILE};
    Handle file = OpenRelative(own->Get(), *wide, creation, status);
    if (!file.Valid() && status == STATUS_ACCESS_DENIED) {
      Opening without = creation;
      without.access = TemporaryAccess;
      file = OpenRelative(own->Get(), *wide, without, status);
    }
    if (!file.Valid()) {
      if (status == STATUS_OBJECT_NAME_COLLISION) continue;
      return {nullptr, ErrorFromStatus(status)};
    }
    if (!MarkForDeletion(file.Get(), true)) {
      const FileError error = ErrorFromLastError(GetLastError());
      // Its name is given up as the file goes: a file that cannot be
      // marked is removed the usual way.
      file.Close();
      (void)RemoveFile(folder, name, ShareAll);
      return {nullptr, error};
    }
    return {std::make_unique<Win32Output>(file.Release(), own->Get(), name), FileError::None};
  }
  return {nullptr, FileError::Exists};
}

FileError Win32FileServices::Rename(const Folder& folder, const std::string& from,
                                    const std::string& to) {
  return Move(folder, from, to, true);
}

FileError Win32FileServices::RenameToFree(const Folder& folder, const std::string& from,
                                          const std::string& to) {
  return Move(folder, from, to, false);
}

bool Win32FileServices::Remove(const Folder& folder, const std::string& name) {
  return RemoveFile(folder, name, ShareAll);
}

bool Win32FileServices::RemoveUnheld(const Folder& folder, const std::string& name) {
  // A temporary file is marked for deletion from its creation until it
  // takes its place, so only a crash of the whole system leaves one behind,
  // and a file is removed by its name's form only where it is surely such a
  // file. Wine cannot tell: a symbolic link of Linux there looks like a
  // plain file, and the file marked through it would be the one it leads
  // to, wherever that is. So under Wine nothing is removed.
  if (host_ == Win32Host::Wine) return false;
  const Win32Folder* own = Own(folder);
  const std::optional<std::wstring> wide = EntryName(name);
  if (own == nullptr || !wide) return false;
  // Shared with no one: a copy at work holds its temporary file unshared,
  // so the open fails while it lives. A folder does not open this way, and
  // a link is opened itself, never followed.
  NTSTATUS status = STATUS_SUCCESS;
  Handle file = OpenRelative(own->Get(), *wide,
                             {DELETE | FILE_READ_ATTRIBUTES, 0, FILE_OPEN,
                              FILE_NON_DIRECTORY_FILE | FILE_OPEN_REPARSE_POINT},
                             status);
  if (!file.Valid()) return false;
  // A file of a second name is someone's file, never a leftover: a run
  // gives its temporary file no other name. What goes is the file this
  // very handle was opened on.
  const std::optional<FileInfo> info = InfoOf(file.Get());
  if (!info ||
      (info->attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) != 0 ||
      info->links != 1)
    return false;
  return MarkForDeletion(file.Get(), true) && file.Close();
}
