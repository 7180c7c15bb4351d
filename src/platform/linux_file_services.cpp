#include "platform/linux_file_services.h"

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
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstring>

#include "platform/current_folder.h"
#include "platform/dos_date_time.h"
#include "platform/file_names.h"
#include "platform/temporary_name.h"

namespace {

// A failure of the program's own (not a regular file, not the file looked
// at) leaves no system error behind for LastError to tell.
template <typename T>
T NoSystemError(T result) {
  errno = 0;
  return result;
}

FileError ErrorFromErrno(int error) {
  switch (error) {
    case ENOENT:
      return FileError::NotFound;
    case ENOTDIR:
    case ELOOP:
      return FileError::NotAFolder;
    case EEXIST:
      return FileError::Exists;
    case ENOSPC:
    case EDQUOT:
      return FileError::NoSpace;
    case EMFILE:
    case ENFILE:
      return FileError::TooManyOpen;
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

EntryKind KindOfMode(mode_t mode) {
  if (S_ISLNK(mode)) return EntryKind::Link;
  if (S_ISDIR(mode)) return EntryKind::Folder;
  if (S_ISREG(mode)) return EntryKind::File;
  return EntryKind::Other;
}

// A time in seconds as an MS-DOS packed date and time in local time.
std::optional<std::int32_t> DosTimeOf(time_t seconds) {
  std::tm local{};
  if (::localtime_r(&seconds, &local) == nullptr) return std::nullopt;
  return PackDosDateTime(local);
}

// An entry call takes one name in its folder: a separator or a name that
// leads out of the folder would make the system walk a path.
bool PlainName(const std::string& name) {
  return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos;
}

// A folder of these services: its descriptor, which it closes when it goes,
// and what the run learns of it once: whether it keeps names exactly, and
// whether it gives new files a default access list. Either may be asked
// from several threads at once; both answers are the same whoever asks.
class PosixFolder : public Folder {
 public:
  PosixFolder(int fd, std::string path, FileIdentity identity)
      : Folder(std::move(path), identity), fd_(fd) {}
  ~PosixFolder() override { ::close(fd_); }
  int Fd() const { return fd_; }

  bool KeepsExactNames() const {
    int known = exact_.load(std::memory_order_relaxed);
    if (known < 0) {
      known = LooksExact() ? 1 : 0;
      exact_.store(known, std::memory_order_relaxed);
    }
    return known == 1;
  }

  bool HasDefaultAcl() const {
    int known = defaultAcl_.load(std::memory_order_relaxed);
    if (known < 0) {
      // A folder whose list cannot be read is taken to have one: its new
      // files are then given their mode after they are made, which is
      // right either way.
      const bool none = ::fgetxattr(fd_, "system.posix_acl_default", nullptr, 0) < 0 &&
                        (errno == ENODATA || errno == ENOTSUP);
      known = none ? 0 : 1;
      defaultAcl_.store(known, std::memory_order_relaxed);
    }
    return known == 1;
  }

 private:
  // Only the file systems known here are taken at their word; those that
  // can fold letter case do so folder by folder, under a flag the folder
  // shows. Any other (XFS among them, which can be made to fold letter case
  // as a whole), and any folder that cannot be asked, is read through.
  bool LooksExact() const {
    struct statfs system {};
    if (::fstatfs(fd_, &system) != 0) return false;
    switch (static_cast<unsigned long>(system.f_type)) {
      case BTRFS_SUPER_MAGIC:
        return true;
      case EXT4_SUPER_MAGIC:
      case F2FS_SUPER_MAGIC:
      case TMPFS_MAGIC: {
        int flags = 0;
        return ::ioctl(fd_, FS_IOC_GETFLAGS, &flags) == 0 && (flags & FS_CASEFOLD_FL) == 0;
      }
      default:
        return false;
    }
  }

  int fd_;
  mutable std::atomic<int> exact_{-1};
  mutable std::atomic<int> defaultAcl_{-1};
};

int FdOf(const Folder& folder) { return static_cast<const PosixFolder&>(folder).Fd(); }

// Wraps a folder descriptor just opened, with its identity.
OpenedFolder FolderFor(int fd, std::string path, bool made) {
  struct stat info {};
  if (::fstat(fd, &info) != 0) {
    const int error = errno;
    ::close(fd);
    return {nullptr, ErrorFromErrno(error), false};
  }
  return {std::make_unique<PosixFolder>(fd, std::move(path), IdentityOf(info)), FileError::None,
          made};
}

// Opens the folder `name` in the folder of `parentFd`, never through a link.
// A folder the user may enter but not read is opened for naming what is in
// it all the same; it cannot be listed.
int OpenSubfolderFd(int parentFd, const std::string& name) {
  int fd = ::openat(parentFd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0 && errno == EACCES)
    fd = ::openat(parentFd, name.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  return fd;
}

// A fresh stream over the entries of the folder of `fd`: its own
// descriptor, so that no two listings share a position.
DIR* OpenListing(int fd) {
  const int own = ::openat(fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (own < 0) return nullptr;
  DIR* listing = ::fdopendir(own);
  if (listing == nullptr) ::close(own);
  return listing;
}

// The extended attribute that holds a file's access control list; the
// mode's bits are only its summary.
constexpr char AccessAclAttribute[] = "system.posix_acl_access";

// The names of the extended attributes of the open file `fd`, or none when
// it has none or the file system keeps none.
std::vector<std::string> AttributeNames(int fd) {
  std::vector<std::string> names;
  for (;;) {
    const ssize_t size = ::flistxattr(fd, nullptr, 0);
    if (size <= 0) return names;
    std::string list(static_cast<std::size_t>(size), '\0');
    const ssize_t got = ::flistxattr(fd, list.data(), list.size());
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

std::optional<std::string> AttributeValue(int fd, const std::string& name) {
  for (;;) {
    const ssize_t size = ::fgetxattr(fd, name.c_str(), nullptr, 0);
    if (size < 0) return std::nullopt;
    std::string value(static_cast<std::size_t>(size), '\0');
    const ssize_t got = ::fgetxattr(fd, name.c_str(), value.data(), value.size());
    if (got < 0 && errno == ERANGE) continue;
    if (got < 0) return std::nullopt;
    value.resize(static_cast<std::size_t>(got));
    return value;
  }
}

// Gives the file of `to` the access control list and the user's extended
// attributes of the open file `from`, which it replaces. A file system that
// keeps none, or refuses one, leaves the file with what it has: the mode
// is set already, and nothing here is worth failing the file for. Other
// name spaces (the system's, security labels) are the system's business.
void CopyExtendedAttributes(int from, int to) {
  bool hasAcl = false;
  for (const std::string& name : AttributeNames(from)) {
    const bool acl = name == AccessAclAttribute;
    if (!acl && name.rfind("user.", 0) != 0) continue;
    const std::optional<std::string> value = AttributeValue(from, name);
    if (!value) continue;
    hasAcl = hasAcl || acl;
    [[maybe_unused]] const int set = ::fsetxattr(to, name.c_str(), value->data(), value->size(), 0);
  }
  // A default list of the folder gave the new file entries of its own; the
  // file it replaces had none, so neither does this one.
  if (!hasAcl) [[maybe_unused]]
    const int removed = ::fremovexattr(to, AccessAclAttribute);
}

// Whether linkat takes a descriptor itself (AT_EMPTY_PATH), which needs a
// privilege most users lack; without it, the descriptor's entry in /proc.
std::atomic<bool> linksByDescriptor{true};

// Gives the unnamed file of `fd` the name `name` in the folder of `folderFd`.
// The link fails like any creation when the name is taken.
int LinkUnnamed(int fd, int folderFd, const std::string& name) {
  if (linksByDescriptor.load(std::memory_order_relaxed)) {
    if (::linkat(fd, "", folderFd, name.c_str(), AT_EMPTY_PATH) == 0) return 0;
    if (errno != ENOENT && errno != EPERM) return -1;
    // ENOENT is also what a missing privilege looks like: the other way
    // tells which it was.
  }
  const std::string self = "/proc/self/fd/" + std::to_string(fd);
  if (::linkat(AT_FDCWD, self.c_str(), folderFd, name.c_str(), AT_SYMLINK_FOLLOW) != 0) return -1;
  linksByDescriptor.store(false, std::memory_order_relaxed);
  return 0;
}

class PosixInput : public InputFile {
 public:
  // `opened` is the file's stamp as the opening found it, `written` its
  // last-write time then, in seconds.
  PosixInput(int fd, FileStamp opened, time_t written)
      : fd_(fd), opened_(opened), written_(written) {}
  ~PosixInput() override { ::close(fd_); }
  PosixInput(const PosixInput&) = delete;
  PosixInput& operator=(const PosixInput&) = delete;

  // Once the size the opening found has been read, the end is taken as
  // reached without a read to find it: a file that grew meanwhile has
  // another stamp, which the caller compares after reading. A file of size
  // 0 may still hold something (the system's own files in /proc), and is
  // read to its end.
  // Each read says where it reads, so that going back to the start costs
  // nothing.
  std::optional<std::size_t> Read(char* buffer, std::size_t capacity) override {
    read_ = true;
    if (opened_.size > 0 && delivered_ >= opened_.size) return 0;
    for (;;) {
      const ssize_t got = ::pread(fd_, buffer, capacity, static_cast<off_t>(delivered_));
      if (got >= 0) {
        delivered_ += static_cast<std::uint64_t>(got);
        return static_cast<std::size_t>(got);
      }
      if (errno != EINTR) return std::nullopt;
    }
  }

  bool Rewind() override {
    delivered_ = 0;
    return true;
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
  std::uint64_t delivered_ = 0;
  bool read_ = false;
};

// Whether the entry of `name` in the folder of `fd`, looked at a moment ago
// as `before`, is still that file.
bool StillThere(int fd, const std::string& name, const struct stat& before) {
  struct stat there {};
  return ::fstatat(fd, name.c_str(), &there, AT_SYMLINK_NOFOLLOW) == 0 &&
         IdentityOf(there) == IdentityOf(before);
}

// Gives `from` the name `to` in the folder of `fd`, which must be free:
// FileError::Exists when any entry has it at the moment of the move. By the
// system's move that refuses a taken name; where a file system has none, by
// a second name, which is refused the same way; where it has neither, over
// a placeholder file of its own, made under the name only if the name is
// free, and moved over only while the name still leads to it.
FileError MoveToFree(int fd, const std::string& from, const std::string& to,
                     LinuxFileServices::FreeMove way) {
  using FreeMove = LinuxFileServices::FreeMove;
  if (way == FreeMove::NoReplace) {
    if (::renameat2(fd, from.c_str(), fd, to.c_str(), RENAME_NOREPLACE) == 0)
      return FileError::None;
    if (errno != EINVAL && errno != ENOSYS) return ErrorFromErrno(errno);
  }
  if (way != FreeMove::Placeholder) {
    if (::linkat(fd, from.c_str(), fd, to.c_str(), 0) == 0) {
      (void)::unlinkat(fd, from.c_str(), 0);
      return FileError::None;
    }
    if (errno != EPERM && errno != EOPNOTSUPP) return ErrorFromErrno(errno);
  }
  struct stat source {};
  if (::fstatat(fd, from.c_str(), &source, AT_SYMLINK_NOFOLLOW) != 0) return ErrorFromErrno(errno);
  const int placeholderFd =
      ::openat(fd, to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (placeholderFd < 0) return ErrorFromErrno(errno);
  struct stat placeholder {};
  if (::fstat(placeholderFd, &placeholder) != 0) {
    const int error = errno;
    ::close(placeholderFd);
    (void)::unlinkat(fd, to.c_str(), 0);
    return ErrorFromErrno(error);
  }
  ::close(placeholderFd);
  if (!StillThere(fd, to, placeholder)) return FileError::Exists;
  if (::renameat(fd, from.c_str(), fd, to.c_str()) == 0) return FileError::None;
  const int error = errno;
  if (StillThere(fd, to, placeholder)) (void)::unlinkat(fd, to.c_str(), 0);
  return ErrorFromErrno(error);
}

class PosixOutput : public OutputFile {
 public:
  // `folderFd` is the descriptor of the folder the file was made in, which
  // outlives it; `name` its name there, empty while it has none. `newMode`
  // is the mode of a new file, once it replaces none; `modeSet` tells that
  // the file was made with it.
  PosixOutput(int fd, int folderFd, std::string name, bool held, mode_t newMode, bool modeSet,
              LinuxFileServices::FreeMove freeMove)
      : fd_(fd),
        folderFd_(folderFd),
        name_(std::move(name)),
        held_(held),
        newMode_(newMode),
        modeSet_(modeSet),
        freeMove_(freeMove) {}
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

  // Looked up only when someone asks: a new file under a free name on a
  // file system that keeps names exactly is never asked for it.
  FileIdentity Identity() override {
    if (!identity_ && fd_ >= 0) {
      struct stat info {};
      if (::fstat(fd_, &info) == 0) identity_ = IdentityOf(info);
    }
    return identity_.value_or(FileIdentity{});
  }

  const std::string& Name() const override { return name_; }

  FileError Link(const std::string& name, LinkAs as) override {
    if (fd_ < 0 || !name_.empty()) return FileError::Other;
    if (!PlainName(name)) return FileError::NameInvalid;
    // A file under a temporary name is held before it has the name, so
    // that another run's clean-up never takes it for a dead run's.
    if (as == LinkAs::Temporary && !Hold()) return FileError::Other;
    if (LinkUnnamed(fd_, folderFd_, name) != 0) return ErrorFromErrno(errno);
    name_ = name;
    return FileError::None;
  }

  // A file under a temporary name is moved while it is open, and so still
  // held: no other run's clean-up can take it for a dead run's leftover
  // between its close and its move.
  std::optional<FileError> MoveTo(const std::string& name, bool replace) override {
    if (fd_ < 0 || name_.empty()) return std::nullopt;
    if (!PlainName(name)) return FileError::NameInvalid;
    FileError moved = FileError::None;
    if (replace) {
      if (::renameat(folderFd_, name_.c_str(), folderFd_, name.c_str()) != 0)
        moved = ErrorFromErrno(errno);
    } else {
      moved = MoveToFree(folderFd_, name_, name, freeMove_);
    }
    if (moved == FileError::None) name_ = name;
    return moved;
  }

  // Only the permission bits are taken: a set-user or set-group bit on the
  // replaced file is no reason to give one to a file of this program's.
  // The access control list comes after the mode, since setting the mode
  // rewrites the list's mask.
  bool TakePermissions(const std::string& name,
                       const std::optional<FileIdentity>& replaced) override {
    if (fd_ < 0) return false;
    if (!replaced) return NewFilePermissions();
    struct stat named {};
    if (!PlainName(name)) return NoSystemError(false);
    if (::fstatat(folderFd_, name.c_str(), &named, AT_SYMLINK_NOFOLLOW) != 0) return false;
    // Another file at the name is no failure of the system's.
    if (!(IdentityOf(named) == *replaced)) return NoSystemError(false);
    // A link or anything else but a regular file is replaced as a name, and
    // what it is or leads to gives nothing to the new file.
    if (!S_ISREG(named.st_mode)) return NewFilePermissions();
    // The file is opened without following a link, and without waiting
    // should another program have put a pipe there; a file the user may not
    // read gives its mode and group alone.
    int from = ::openat(folderFd_, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (from < 0) from = ::openat(folderFd_, name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
    if (from < 0) return false;
    struct stat info {};
    const bool same =
        ::fstat(from, &info) == 0 && S_ISREG(info.st_mode) && IdentityOf(info) == *replaced;
    if (same) {
      // The system may refuse a group the user is not a member of; the
      // file then keeps the group it was created with.
      [[maybe_unused]] const int grouped = ::fchown(fd_, static_cast<uid_t>(-1), info.st_gid);
      if (::fchmod(fd_, info.st_mode & 0777) != 0) {
        ::close(from);
        return false;
      }
      modeSet_ = false;
      CopyExtendedAttributes(from, fd_);
    }
    ::close(from);
    return same || NoSystemError(false);
  }

  bool SetLastWriteTime(std::int32_t dosDateTime) override {
    if (fd_ < 0) return false;
    std::optional<std::tm> local = UnpackDosDateTime(dosDateTime);
    if (!local) return false;
    const time_t seconds = ::mktime(&*local);
    if (seconds == static_cast<time_t>(-1)) return false;
    timespec times[2] = {};
    times[0].tv_nsec = UTIME_OMIT;
    times[1].tv_sec = seconds;
    return ::futimens(fd_, times) == 0;
  }

 private:
  // Every temporary file under a name is held by a lock while it is
  // written, so that a later run tells the leftover of a copy that died
  // from the file of a copy still at work: only the first can take the
  // lock. The lock goes with the descriptor, and so with the process,
  // however it ends.
  bool Hold() {
    if (held_) return true;
    held_ = ::flock(fd_, LOCK_EX | LOCK_NB) == 0;
    return held_;
  }

  // Set after the creation, as for a file made by a plain open: a folder's
  // default access list then takes its mask from the mode the umask leaves.
  bool NewFilePermissions() {
    if (modeSet_) return true;
    if (::fchmod(fd_, newMode_) != 0) return false;
    modeSet_ = true;
    return true;
  }

  int fd_;
  int folderFd_;
  std::string name_;
  bool held_;
  mode_t newMode_;
  bool modeSet_;
  LinuxFileServices::FreeMove freeMove_;
  std::optional<FileIdentity> identity_;
};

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
mode_t LinuxFileServices::NewFileMode() {
  const mode_t mask = ::umask(077);
  ::umask(mask);
  return 0666 & ~mask;
}

// Every call here keeps the errno of the system call that failed: a
// descriptor closed on the way out does not change it, and nothing else
// runs after the failure.
SystemError LinuxFileServices::LastError() { return errno; }

std::string SystemErrorText(SystemError error) {
  char buffer[256] = {};
  // The GNU form returns its text, in `buffer` or a static string of its own.
  const char* text = ::strerror_r(error, buffer, sizeof buffer);
  if (text == nullptr || *text == '\0') return "error " + std::to_string(error);
  return text;
}

bool MeansTooManyOpen(SystemError error) { return error == EMFILE || error == ENFILE; }

std::optional<std::string> CurrentFolder() {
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

bool LinuxFileServices::IsFolder(const std::string& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool LinuxFileServices::MakeFolder(const std::string& path) {
  if (::mkdir(path.c_str(), 0777) == 0) return true;
  return errno == EEXIST && IsFolder(path);
}

std::optional<std::vector<std::string>> LinuxFileServices::ListFolder(const std::string& path) {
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

bool LinuxFileServices::InSystemFolder(const std::string& /*path*/) { return false; }

bool LinuxFileServices::SetLastWriteTime(const std::string& path, std::int32_t dosDateTime) {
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

OpenedFolder LinuxFileServices::OpenFolder(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return {nullptr, ErrorFromErrno(errno), false};
  return FolderFor(fd, path, false);
}

OpenedFolder LinuxFileServices::OpenSubfolder(const Folder& parent, const std::string& name) {
  if (!PlainName(name)) return {nullptr, FileError::NameInvalid, false};
  const int fd = OpenSubfolderFd(FdOf(parent), name);
  if (fd < 0) return {nullptr, ErrorFromErrno(errno), false};
  return FolderFor(fd, JoinPath(parent.Path(), name), false);
}

OpenedFolder LinuxFileServices::MakeSubfolder(const Folder& parent, const std::string& name) {
  if (!PlainName(name)) return {nullptr, FileError::NameInvalid, false};
  bool made = ::mkdirat(FdOf(parent), name.c_str(), 0777) == 0;
  if (!made && errno != EEXIST) return {nullptr, ErrorFromErrno(errno), false};
  const int fd = OpenSubfolderFd(FdOf(parent), name);
  // Whatever stands there now and is not a folder (a link put there the
  // moment after the folder was made among them) is not entered.
  if (fd < 0) return {nullptr, ErrorFromErrno(errno), false};
  return FolderFor(fd, JoinPath(parent.Path(), name), made);
}

std::optional<std::vector<FolderEntry>> LinuxFileServices::List(const Folder& folder) {
  DIR* listing = OpenListing(FdOf(folder));
  if (listing == nullptr) return std::nullopt;
  std::vector<FolderEntry> entries;
  errno = 0;
  while (dirent* entry = ::readdir(listing)) {
    const std::string_view name = entry->d_name;
    if (name == "." || name == "..") continue;
    FolderEntry found{std::string(name), EntryKind::Other};
    switch (entry->d_type) {
      case DT_REG:
        found.kind = EntryKind::File;
        break;
      case DT_DIR:
        found.kind = EntryKind::Folder;
        break;
      case DT_LNK:
        found.kind = EntryKind::Link;
        break;
      case DT_UNKNOWN: {
        // A file system that tells no kinds in its listing: the entry is
        // looked at, as a name.
        struct stat info {};
        found.kind = ::fstatat(::dirfd(listing), entry->d_name, &info, AT_SYMLINK_NOFOLLOW) == 0
                         ? KindOfMode(info.st_mode)
                         : EntryKind::None;
        break;
      }
      default:
        break;
    }
    entries.push_back(std::move(found));
    errno = 0;
  }
  const bool failed = errno != 0;
  ::closedir(listing);
  if (failed) return std::nullopt;
  std::sort(entries.begin(), entries.end(),
            [](const FolderEntry& a, const FolderEntry& b) { return NameBefore(a.name, b.name); });
  return entries;
}

bool LinuxFileServices::KeepsExactNames(const Folder& folder) {
  return static_cast<const PosixFolder&>(folder).KeepsExactNames();
}

EntryKind LinuxFileServices::KindOf(const Folder& folder, const std::string& name) {
  struct stat info {};
  if (!PlainName(name) || ::fstatat(FdOf(folder), name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0)
    return EntryKind::None;
  return KindOfMode(info.st_mode);
}

std::optional<FileIdentity> LinuxFileServices::NameIdentity(const Folder& folder,
                                                            const std::string& name) {
  struct stat info {};
  if (!PlainName(name) || ::fstatat(FdOf(folder), name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0)
    return std::nullopt;
  return IdentityOf(info);
}

std::optional<FileStamp> LinuxFileServices::Stamp(const Folder& folder, const std::string& name,
                                                  Links links) {
  struct stat info {};
  const int flags = links == Links::Follow ? 0 : AT_SYMLINK_NOFOLLOW;
  if (!PlainName(name) || ::fstatat(FdOf(folder), name.c_str(), &info, flags) != 0 ||
      S_ISLNK(info.st_mode))
    return std::nullopt;
  return StampOf(info);
}

std::optional<std::string> LinuxFileServices::HeldName(const Folder& folder,
                                                       const std::string& name) {
  struct stat info {};
  if (!PlainName(name) || ::fstatat(FdOf(folder), name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0)
    return std::nullopt;
  if (KeepsExactNames(folder)) return name;
  // A folder that ignores letter case, or keeps short names (a FAT memory
  // stick), finds an entry under a name it does not hold; the entry is then
  // the one of the same file.
  DIR* listing = OpenListing(FdOf(folder));
  if (listing == nullptr) return std::nullopt;
  std::optional<std::string> held;
  while (dirent* entry = ::readdir(listing)) {
    if (name == entry->d_name) {
      held = name;
      break;
    }
    if (held || entry->d_ino != info.st_ino) continue;
    struct stat other {};
    if (::fstatat(FdOf(folder), entry->d_name, &other, AT_SYMLINK_NOFOLLOW) == 0 &&
        IdentityOf(other) == IdentityOf(info))
      held = std::string(entry->d_name);
  }
  ::closedir(listing);
  return held;
}

std::unique_ptr<InputFile> LinuxFileServices::OpenRead(const Folder& folder,
                                                       const std::string& name, Links links) {
  if (!PlainName(name)) return NoSystemError(nullptr);
  // Opening a pipe or a device is itself an act: it wakes a writer waiting
  // at the pipe, who dies when the pipe closes unread. So the entry's type is
  // looked at first, through the folder's handle, and only a regular file is
  // opened. A file met in a walk is looked at again here rather than taken
  // by the kind its listing told, since a pipe may have been swapped in
  // since. An open that no swap could reach at all (the entry opened as
  // O_PATH, which wakes no one, then opened again through /proc/self/fd)
  // cost several times what this look costs, on every file of a walk, to
  // close an instant this look leaves open (docs/performance.md).
  struct stat named {};
  if (::fstatat(FdOf(folder), name.c_str(), &named,
                links == Links::Follow ? 0 : AT_SYMLINK_NOFOLLOW) != 0)
    return nullptr;
  if (!S_ISREG(named.st_mode)) return NoSystemError(nullptr);
  // Should the name be swapped for something else in the instant between
  // the look and the open, O_NONBLOCK still keeps the open from waiting,
  // O_NOFOLLOW from leaving the folder, and the open file's own type and
  // identity decide. O_NONBLOCK stays set: it changes nothing for the reads
  // of a regular file.
  const int fd =
      ::openat(FdOf(folder), name.c_str(),
               O_RDONLY | O_CLOEXEC | O_NONBLOCK | (links == Links::Follow ? 0 : O_NOFOLLOW));
  if (fd < 0) return nullptr;
  struct stat info {};
  if (::fstat(fd, &info) != 0) {
    ::close(fd);
    return nullptr;
  }
  if (!S_ISREG(info.st_mode) || !(IdentityOf(info) == IdentityOf(named))) {
    ::close(fd);
    return NoSystemError(nullptr);
  }
  return std::make_unique<PosixInput>(fd, StampOf(info), info.st_mtim.tv_sec);
}

CreatedFile LinuxFileServices::CreateTemporary(const Folder& folder) {
  const int folderFd = FdOf(folder);
  if (unnamedTemporaries_) {
    // An unnamed file can be reached by no one but its owner. In a folder
    // without a default access list it is made with a new file's mode at
    // once, which is what a mode set later would give it; in one with a
    // list, the mode is set afterwards, as for a file made by a plain open
    // whose mode is then set, so that the list's mask follows the umask.
    const bool modeAtOnce = !static_cast<const PosixFolder&>(folder).HasDefaultAcl();
    const int fd =
        ::openat(folderFd, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, modeAtOnce ? newFileMode_ : 0600);
    if (fd >= 0)
      return {std::make_unique<PosixOutput>(fd, folderFd, std::string(), false, newFileMode_,
                                            modeAtOnce, freeMove_),
              FileError::None};
    if (!RefusesUnnamedFiles(errno)) return {nullptr, ErrorFromErrno(errno)};
  }
  for (int attempt = 0; attempt < TemporaryNameAttempts; ++attempt) {
    std::string name = TemporaryName();
    const int fd = ::openat(folderFd, name.c_str(),
                            O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
      if (errno == EEXIST) continue;
      return {nullptr, ErrorFromErrno(errno)};
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
      const int error = errno;
      ::close(fd);
      (void)::unlinkat(folderFd, name.c_str(), 0);
      return {nullptr, ErrorFromErrno(error)};
    }
    return {std::make_unique<PosixOutput>(fd, folderFd, std::move(name), true, newFileMode_, false,
                                          freeMove_),
            FileError::None};
  }
  return {nullptr, FileError::Exists};
}

FileError LinuxFileServices::Rename(const Folder& folder, const std::string& from,
                                    const std::string& to) {
  if (!PlainName(from) || !PlainName(to)) return FileError::NameInvalid;
  const int fd = FdOf(folder);
  if (::renameat(fd, from.c_str(), fd, to.c_str()) == 0) return FileError::None;
  return ErrorFromErrno(errno);
}

FileError LinuxFileServices::RenameToFree(const Folder& folder, const std::string& from,
                                          const std::string& to) {
  if (!PlainName(from) || !PlainName(to)) return FileError::NameInvalid;
  return MoveToFree(FdOf(folder), from, to, freeMove_);
}

bool LinuxFileServices::Remove(const Folder& folder, const std::string& name) {
  return PlainName(name) && ::unlinkat(FdOf(folder), name.c_str(), 0) == 0;
}

bool LinuxFileServices::RemoveUnheld(const Folder& folder, const std::string& name) {
  if (!PlainName(name)) return false;
  // O_NOFOLLOW and O_NONBLOCK: a link is never followed, and a pipe put
  // under the name cannot make the open wait.
  const int fd =
      ::openat(FdOf(folder), name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat info {};
  // A leftover is a regular file of this user's with no name but this one:
  // a run gives its temporary file no second name, and a file of another
  // user's, or one of a second name, is someone's file, whatever its name.
  // The name is removed only while it still leads to the file whose lock
  // was taken here.
  const bool removed = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_nlink == 1 &&
                       info.st_uid == ::geteuid() && ::flock(fd, LOCK_EX | LOCK_NB) == 0 &&
                       StillThere(FdOf(folder), name, info) &&
                       ::unlinkat(FdOf(folder), name.c_str(), 0) == 0;
  ::close(fd);
  return removed;
}
