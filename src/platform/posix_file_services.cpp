#include "platform/posix_file_services.h"

#include <dirent.h>
#include <fcntl.h>
#include <linux/fs.h>
#include <linux/magic.h>
#include <stdio.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>

#include "platform/dos_date_time.h"
#include "platform/file_names.h"
#include "platform/temporary_name.h"

namespace {

FileError ErrorFromErrno(int error) {
  switch (error) {
    case ENOENT:
    case ENOTDIR:
      return FileError::NotFound;
    case EEXIST:
      return FileError::Exists;
    case ENOSPC:
    case EDQUOT:
      return FileError::NoSpace;
    case ENAMETOOLONG:
    case EINVAL:
    case EILSEQ:
      return FileError::NameInvalid;
    default:
      return FileError::Other;
  }
}

FileIdentity IdentityOf(const struct stat& info) {
  return FileIdentity{static_cast<std::uint64_t>(info.st_dev),
                      static_cast<std::uint64_t>(info.st_ino)};
}

FileStamp StampOf(const struct stat& info) {
  return FileStamp{
      IdentityOf(info), static_cast<std::uint64_t>(info.st_size),
      static_cast<std::int64_t>(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec};
}

// A time in seconds as an MS-DOS packed date and time in local time.
std::optional<std::int32_t> DosTimeOf(time_t seconds) {
  std::tm local{};
  if (::localtime_r(&seconds, &local) == nullptr) return std::nullopt;
  return PackDosDateTime(local);
}

// The extended attribute that holds a file's access control list; the
// mode's bits are only its summary.
constexpr char AccessAclAttribute[] = "system.posix_acl_access";

// The names of the extended attributes of the entry at `path` (never a
// link's target), or none when it has none or the file system keeps none.
std::vector<std::string> AttributeNames(const std::string& path) {
  std::vector<std::string> names;
  for (;;) {
    const ssize_t size = ::llistxattr(path.c_str(), nullptr, 0);
    if (size <= 0) return names;
    std::string list(static_cast<std::size_t>(size), '\0');
    const ssize_t got = ::llistxattr(path.c_str(), list.data(), list.size());
    // The list grew in between: it is asked for again.
    if (got < 0 && errno == ERANGE) continue;
    if (got < 0) return names;
    list.resize(static_cast<std::size_t>(got));
    for (std::size_t at = 0; at < list.size();) {
      const std::size_t end = list.find('\0', at);
      names.push_back(list.substr(at, end - at));
      if (end == std::string::npos) break;
      at = end + 1;
    }
    return names;
  }
}

std::optional<std::string> AttributeValue(const std::string& path, const std::string& name) {
  for (;;) {
    const ssize_t size = ::lgetxattr(path.c_str(), name.c_str(), nullptr, 0);
    if (size < 0) return std::nullopt;
    std::string value(static_cast<std::size_t>(size), '\0');
    const ssize_t got = ::lgetxattr(path.c_str(), name.c_str(), value.data(), value.size());
    if (got < 0 && errno == ERANGE) continue;
    if (got < 0) return std::nullopt;
    value.resize(static_cast<std::size_t>(got));
    return value;
  }
}

// Gives the file of `fd` the access control list and the user's extended
// attributes of the file at `from`, which it replaces. A file system that
// keeps none, or refuses one, leaves the file with what it has: the mode
// is set already, and nothing here is worth failing the file for. Other
// name spaces (the system's, security labels) are the system's business.
void CopyExtendedAttributes(const std::string& from, int fd) {
  bool hasAcl = false;
  for (const std::string& name : AttributeNames(from)) {
    const bool acl = name == AccessAclAttribute;
    if (!acl && name.rfind("user.", 0) != 0) continue;
    const std::optional<std::string> value = AttributeValue(from, name);
    if (!value) continue;
    hasAcl = hasAcl || acl;
    [[maybe_unused]] const int set = ::fsetxattr(fd, name.c_str(), value->data(), value->size(), 0);
  }
  // A default list of the folder gave the new file entries of its own; the
  // file it replaces had none, so neither does this one.
  if (!hasAcl) [[maybe_unused]]
    const int removed = ::fremovexattr(fd, AccessAclAttribute);
}

// The runs read in blocks of this size: a file no larger takes one read.
constexpr std::uint64_t SmallFileBytes = 256 * 1024;

class PosixInput : public InputFile {
 public:
  // `opened` is the file's stamp as the opening found it, `written` its
  // last-write time then, in seconds.
  PosixInput(int fd, FileStamp opened, time_t written)
      : fd_(fd), opened_(opened), written_(written) {}
  ~PosixInput() override { ::close(fd_); }
  PosixInput(const PosixInput&) = delete;
  PosixInput& operator=(const PosixInput&) = delete;

  std::optional<std::size_t> Read(char* buffer, std::size_t capacity) override {
    read_ = true;
    for (;;) {
      ssize_t got = ::read(fd_, buffer, capacity);
      if (got >= 0) return static_cast<std::size_t>(got);
      if (errno != EINTR) return std::nullopt;
    }
  }

  // Until the first read the file is as the opening found it, a moment
  // ago: nothing but a write could change its stamp, and a write after the
  // opening is seen by the next look all the same.
  std::optional<FileStamp> Stamp() override {
    if (!read_) return opened_;
    struct stat info {};
    if (::fstat(fd_, &info) != 0) return std::nullopt;
    return StampOf(info);
  }

  std::optional<std::int32_t> LastWriteTime() override { return DosTimeOf(written_); }

 private:
  int fd_;
  FileStamp opened_;
  time_t written_;
  bool read_ = false;
};

class PosixOutput : public OutputFile {
 public:
  // `newMode` is the mode of a new file, once it replaces none.
  PosixOutput(int fd, FileIdentity identity, std::string name, mode_t newMode)
      : fd_(fd), identity_(identity), name_(std::move(name)), newMode_(newMode) {}
  ~PosixOutput() override {
    if (fd_ >= 0) ::close(fd_);
  }
  PosixOutput(const PosixOutput&) = delete;
  PosixOutput& operator=(const PosixOutput&) = delete;

  bool Write(const char* data, std::size_t size) override {
    if (fd_ < 0) return false;
    while (size > 0) {
      ssize_t put = ::write(fd_, data, size);
      if (put < 0) {
        if (errno == EINTR) continue;
        return false;
      }
      data += put;
      size -= static_cast<std::size_t>(put);
    }
    return true;
  }

  bool Sync() override { return fd_ >= 0 && ::fdatasync(fd_) == 0; }

  // Every byte has been handed to the system by Write, so closing is all
  // that is left; the caller decides when a Sync must come first.
  bool Close() override {
    if (fd_ < 0) return false;
    int fd = fd_;
    fd_ = -1;
    return ::close(fd) == 0;
  }

  FileIdentity Identity() const override { return identity_; }
  const std::string& Name() const override { return name_; }

  // An unnamed file is reached through its descriptor's entry in /proc,
  // which needs no privilege; the link itself fails like any creation when
  // the name is taken.
  FileError Link(const std::string& path) override {
    if (fd_ < 0 || !name_.empty()) return FileError::Other;
    const std::string self = "/proc/self/fd/" + std::to_string(fd_);
    if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, path.c_str(), AT_SYMLINK_FOLLOW) != 0)
      return ErrorFromErrno(errno);
    name_ = path;
    return FileError::None;
  }

  // Only the permission bits are taken: a set-user or set-group bit on the
  // replaced file is no reason to give one to a file of this program's.
  // The access control list comes after the mode, since setting the mode
  // rewrites the list's mask.
  bool TakePermissions(const std::string& finalPath) override {
    if (fd_ < 0) return false;
    struct stat info {};
    const bool replacing = ::lstat(finalPath.c_str(), &info) == 0 && S_ISREG(info.st_mode);
    mode_t mode = 0;
    if (replacing) {
      mode = info.st_mode & 0777;
      // The system may refuse a group the user is not a member of; the file
      // then keeps the group it was created with.
      [[maybe_unused]] const int grouped = ::fchown(fd_, static_cast<uid_t>(-1), info.st_gid);
    } else {
      mode = newMode_;
    }
    if (::fchmod(fd_, mode) != 0) return false;
    if (replacing) CopyExtendedAttributes(finalPath, fd_);
    return true;
  }

 private:
  int fd_;
  FileIdentity identity_;
  std::string name_;
  mode_t newMode_;
};

// Wraps a descriptor just created for writing, with its identity.
CreatedFile OutputFor(int fd, std::string name, mode_t newMode) {
  struct stat info {};
  if (::fstat(fd, &info) != 0) {
    const int error = errno;
    ::close(fd);
    if (!name.empty()) ::unlink(name.c_str());
    return {nullptr, ErrorFromErrno(error)};
  }
  return {std::make_unique<PosixOutput>(fd, IdentityOf(info), std::move(name), newMode),
          FileError::None};
}

// The errors by which a file system or an older kernel says that it cannot
// make unnamed files.
bool RefusesUnnamedFiles(int error) {
  return error == EOPNOTSUPP || error == EISDIR || error == EINVAL;
}

// Names with a random part are retried only a few times: a clash is a sign
// that someone is guessing, not bad luck.
constexpr int TemporaryNameAttempts = 16;

}  // namespace

// The umask can only be read by setting another one and setting it back;
// the one set meanwhile keeps out everyone but the owner, so that a file
// another thread creates in that moment is only ever less open than it
// should be, never more, and its owner can still use it.
mode_t PosixFileServices::NewFileMode() {
  const mode_t mask = ::umask(077);
  ::umask(mask);
  return 0666 & ~mask;
}

std::optional<std::string> PosixFileServices::CurrentFolder() {
  std::string buffer(PATH_MAX, '\0');
  for (;;) {
    if (::getcwd(buffer.data(), buffer.size()) != nullptr) {
      buffer.resize(std::char_traits<char>::length(buffer.c_str()));
      return buffer;
    }
    if (errno != ERANGE) return std::nullopt;
    buffer.resize(buffer.size() * 2);
  }
}

bool PosixFileServices::IsFolder(const std::string& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool PosixFileServices::Exists(const std::string& path) {
  struct stat info {};
  return ::lstat(path.c_str(), &info) == 0;
}

std::optional<FileIdentity> PosixFileServices::NameIdentity(const std::string& path) {
  struct stat info {};
  if (::lstat(path.c_str(), &info) != 0) return std::nullopt;
  return IdentityOf(info);
}

EntryKind PosixFileServices::KindOf(const std::string& path) {
  struct stat info {};
  if (::lstat(path.c_str(), &info) != 0) return EntryKind::None;
  if (S_ISLNK(info.st_mode)) return EntryKind::Link;
  if (S_ISDIR(info.st_mode)) return EntryKind::Folder;
  if (S_ISREG(info.st_mode)) return EntryKind::File;
  return EntryKind::Other;
}

std::optional<FileStamp> PosixFileServices::Stamp(const std::string& path) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) return std::nullopt;
  return StampOf(info);
}

bool PosixFileServices::FindsOnlyHeldNames(const std::string& folder) {
  // Known by the folder itself, not its path: a path can come to lead to
  // another folder, on another file system.
  struct stat info {};
  if (::stat(folder.c_str(), &info) != 0) return false;
  const std::pair<dev_t, ino_t> key{info.st_dev, info.st_ino};
  const auto known = exactFolders_.find(key);
  if (known != exactFolders_.end()) return known->second;
  // Only the file systems known here are taken at their word; those that
  // can fold letter case do so folder by folder, under a flag the folder
  // shows. Any other (XFS among them, which can be made to fold letter case
  // as a whole), and any folder that cannot be asked, is read through.
  bool exact = false;
  struct statfs system {};
  if (::statfs(folder.c_str(), &system) == 0) {
    switch (static_cast<unsigned long>(system.f_type)) {
      case BTRFS_SUPER_MAGIC:
        exact = true;
        break;
      case EXT4_SUPER_MAGIC:
      case F2FS_SUPER_MAGIC:
      case TMPFS_MAGIC: {
        const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NONBLOCK);
        int flags = 0;
        exact =
            fd >= 0 && ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0 && (flags & FS_CASEFOLD_FL) == 0;
        if (fd >= 0) ::close(fd);
        break;
      }
      default:
        break;
    }
  }
  exactFolders_[key] = exact;
  return exact;
}

std::optional<std::string> PosixFileServices::HeldName(const std::string& path) {
  struct stat info {};
  if (::lstat(path.c_str(), &info) != 0) return std::nullopt;
  const std::string name = FileNamePart(path);
  if (FindsOnlyHeldNames(FolderPart(path))) return name;
  // A folder that ignores letter case, or keeps short names (a FAT memory
  // stick), finds an entry under a name it does not hold; the entry is then
  // the one of the same file.
  DIR* folder = ::opendir(FolderPart(path).c_str());
  if (folder == nullptr) return std::nullopt;
  std::optional<std::string> held;
  while (dirent* entry = ::readdir(folder)) {
    if (name == entry->d_name) {
      held = name;
      break;
    }
    if (held || entry->d_ino != info.st_ino) continue;
    struct stat other {};
    const std::string otherPath = JoinPath(FolderPart(path), entry->d_name);
    if (::lstat(otherPath.c_str(), &other) == 0 && IdentityOf(other) == IdentityOf(info))
      held = std::string(entry->d_name);
  }
  ::closedir(folder);
  return held;
}

bool PosixFileServices::MakeFolder(const std::string& path) {
  if (::mkdir(path.c_str(), 0777) == 0) return true;
  return errno == EEXIST && IsFolder(path);
}

std::optional<std::vector<std::string>> PosixFileServices::ListFolder(const std::string& path) {
  DIR* folder = ::opendir(path.c_str());
  if (folder == nullptr) return std::nullopt;
  std::vector<std::string> names;
  errno = 0;
  while (dirent* entry = ::readdir(folder)) names.emplace_back(entry->d_name);
  bool failed = errno != 0;
  ::closedir(folder);
  if (failed) return std::nullopt;
  std::sort(names.begin(), names.end(), NameBefore);
  return names;
}

std::unique_ptr<InputFile> PosixFileServices::OpenRead(const std::string& path) {
  // Opening a pipe or a device is itself an act: it wakes a writer waiting
  // at the pipe, who dies when the pipe closes unread. So the entry's type is
  // looked at first and only a regular file is opened.
  struct stat named {};
  if (::stat(path.c_str(), &named) != 0 || !S_ISREG(named.st_mode)) return nullptr;
  // Should the name be swapped for something else in between, O_NONBLOCK
  // still keeps the open from waiting, and the open file's own type and
  // identity decide; O_NONBLOCK is cleared again once they have.
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return nullptr;
  struct stat info {};
  // Of the flags F_SETFL can change, the open set O_NONBLOCK alone.
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) ||
      !(IdentityOf(info) == IdentityOf(named)) || ::fcntl(fd, F_SETFL, 0) != 0) {
    ::close(fd);
    return nullptr;
  }
  // A file read in one block gains nothing from reading ahead.
  if (static_cast<std::uint64_t>(info.st_size) > SmallFileBytes)
    ::posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
  return std::make_unique<PosixInput>(fd, StampOf(info), info.st_mtim.tv_sec);
}

CreatedFile PosixFileServices::CreateNew(const std::string& path) {
  // O_EXCL never follows a link at the name: an existing entry of any kind
  // makes the creation fail.
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (fd < 0) return {nullptr, ErrorFromErrno(errno)};
  return OutputFor(fd, path, newFileMode_);
}

// Every temporary file is held by a lock while it is written, so that a
// later run tells the leftover of a copy that died from the file of a copy
// still at work: only the first can take the lock. An unnamed file is held
// too, since it gets a temporary name before it replaces a file. The lock
// goes with the descriptor, and so with the process, however it ends.
CreatedFile HeldOutputFor(int fd, std::string name, mode_t newMode) {
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    const int error = errno;
    ::close(fd);
    if (!name.empty()) ::unlink(name.c_str());
    return {nullptr, ErrorFromErrno(error)};
  }
  return OutputFor(fd, std::move(name), newMode);
}

CreatedFile PosixFileServices::CreateTemporary(const std::string& folder) {
  if (unnamedTemporaries_) {
    const int fd = ::open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
    if (fd >= 0) return HeldOutputFor(fd, std::string(), newFileMode_);
    if (!RefusesUnnamedFiles(errno)) return {nullptr, ErrorFromErrno(errno)};
  }
  for (int attempt = 0; attempt < TemporaryNameAttempts; ++attempt) {
    std::string path = JoinPath(folder, TemporaryName());
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd >= 0) return HeldOutputFor(fd, std::move(path), newFileMode_);
    if (errno != EEXIST) return {nullptr, ErrorFromErrno(errno)};
  }
  return {nullptr, FileError::Exists};
}

FileError PosixFileServices::Rename(const std::string& from, const std::string& to) {
  if (::rename(from.c_str(), to.c_str()) == 0) return FileError::None;
  return ErrorFromErrno(errno);
}

FileError PosixFileServices::RenameToFree(const std::string& from, const std::string& to) {
  if (freeMove_ == FreeMove::NoReplace) {
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0)
      return FileError::None;
    if (errno != EINVAL && errno != ENOSYS) return ErrorFromErrno(errno);
  }
  if (freeMove_ != FreeMove::Placeholder) {
    // A second name fails on any taken one; the first is dropped after.
    if (::link(from.c_str(), to.c_str()) == 0) {
      (void)::unlink(from.c_str());
      return FileError::None;
    }
    if (errno != EPERM && errno != EOPNOTSUPP) return ErrorFromErrno(errno);
  }
  // The name is taken with a file of this program's own, which fails on a
  // taken name, and the file is moved over that one only while the name
  // still leads to it.
  const int fd = ::open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0) return ErrorFromErrno(errno);
  struct stat placeholder {};
  if (::fstat(fd, &placeholder) != 0) {
    const int error = errno;
    ::close(fd);
    (void)::unlink(to.c_str());
    return ErrorFromErrno(error);
  }
  ::close(fd);
  struct stat there {};
  if (::lstat(to.c_str(), &there) != 0 || !(IdentityOf(there) == IdentityOf(placeholder)))
    return FileError::Exists;
  if (::rename(from.c_str(), to.c_str()) == 0) return FileError::None;
  const int error = errno;
  if (::lstat(to.c_str(), &there) == 0 && IdentityOf(there) == IdentityOf(placeholder))
    (void)::unlink(to.c_str());
  return ErrorFromErrno(error);
}

bool PosixFileServices::Remove(const std::string& path) { return ::unlink(path.c_str()) == 0; }

bool PosixFileServices::RemoveUnheld(const std::string& path) {
  // O_NOFOLLOW and O_NONBLOCK: a link is never followed, and a pipe put
  // under the name cannot make the open wait.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat info {};
  struct stat named {};
  // The name is removed only while it still leads to the file whose lock
  // was taken here.
  const bool removed = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) &&
                       ::flock(fd, LOCK_EX | LOCK_NB) == 0 && ::lstat(path.c_str(), &named) == 0 &&
                       IdentityOf(named) == IdentityOf(info) && ::unlink(path.c_str()) == 0;
  ::close(fd);
  return removed;
}

bool PosixFileServices::InSystemFolder(const std::string& /*path*/) { return false; }

std::optional<std::int32_t> PosixFileServices::LastWriteTime(const std::string& path) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) return std::nullopt;
  return DosTimeOf(info.st_mtim.tv_sec);
}

bool PosixFileServices::SetLastWriteTime(const std::string& path, std::int32_t dosDateTime) {
  std::optional<std::tm> local = UnpackDosDateTime(dosDateTime);
  if (!local) return false;
  time_t seconds = ::mktime(&*local);
  if (seconds == static_cast<time_t>(-1)) return false;
  timespec times[2] = {};
  times[0].tv_nsec = UTIME_OMIT;
  times[1].tv_sec = seconds;
  // The name is set, never a link's target.
  return ::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW) == 0;
}
