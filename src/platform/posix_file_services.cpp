#include "platform/posix_file_services.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>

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

class PosixInput : public InputFile {
 public:
  explicit PosixInput(int fd) : fd_(fd) {}
  ~PosixInput() override { ::close(fd_); }
  PosixInput(const PosixInput&) = delete;
  PosixInput& operator=(const PosixInput&) = delete;

  std::optional<std::size_t> Read(char* buffer, std::size_t capacity) override {
    for (;;) {
      ssize_t got = ::read(fd_, buffer, capacity);
      if (got >= 0) return static_cast<std::size_t>(got);
      if (errno != EINTR) return std::nullopt;
    }
  }

 private:
  int fd_;
};

class PosixOutput : public OutputFile {
 public:
  explicit PosixOutput(int fd) : fd_(fd) {}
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

 private:
  int fd_;
};

int DaysInMonth(int year, int month) {
  static constexpr int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  return month == 2 && leap ? 29 : days[month - 1];
}

// Orders names as NTFS does for the ASCII letters: case-insensitively, with
// the bytes deciding between names that differ only in case.
bool NameBefore(const std::string& a, const std::string& b) {
  std::string upperA = a;
  std::string upperB = b;
  for (char& c : upperA)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  for (char& c : upperB)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  if (upperA != upperB) return upperA < upperB;
  return a < b;
}

}  // namespace

std::optional<std::int32_t> PackDosDateTime(const std::tm& local) {
  int year = local.tm_year + 1900;
  if (year < 1980 || year > 2107) return std::nullopt;
  std::uint32_t packed = static_cast<std::uint32_t>(year - 1980) << 25 |
                         static_cast<std::uint32_t>(local.tm_mon + 1) << 21 |
                         static_cast<std::uint32_t>(local.tm_mday) << 16 |
                         static_cast<std::uint32_t>(local.tm_hour) << 11 |
                         static_cast<std::uint32_t>(local.tm_min) << 5 |
                         static_cast<std::uint32_t>(std::min(local.tm_sec, 59) / 2);
  return static_cast<std::int32_t>(packed);
}

std::optional<std::tm> UnpackDosDateTime(std::int32_t packed) {
  std::uint32_t bits = static_cast<std::uint32_t>(packed);
  int year = 1980 + static_cast<int>(bits >> 25);
  int month = static_cast<int>((bits >> 21) & 0xF);
  int day = static_cast<int>((bits >> 16) & 0x1F);
  int hour = static_cast<int>((bits >> 11) & 0x1F);
  int minute = static_cast<int>((bits >> 5) & 0x3F);
  int halfSeconds = static_cast<int>(bits & 0x1F);
  if (month < 1 || month > 12 || day < 1 || day > DaysInMonth(year, month) || hour > 23 ||
      minute > 59 || halfSeconds > 29)
    return std::nullopt;
  std::tm local{};
  local.tm_year = year - 1900;
  local.tm_mon = month - 1;
  local.tm_mday = day;
  local.tm_hour = hour;
  local.tm_min = minute;
  local.tm_sec = halfSeconds * 2;
  local.tm_isdst = -1;
  return local;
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
  // O_NONBLOCK keeps the open itself from waiting for a writer at a pipe; it
  // is cleared again once the entry is known to be a regular file.
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return nullptr;
  struct stat info {};
  int flags = ::fcntl(fd, F_GETFL);
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || flags < 0 ||
      ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
    ::close(fd);
    return nullptr;
  }
  ::posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
  return std::make_unique<PosixInput>(fd);
}

CreatedFile PosixFileServices::CreateNew(const std::string& path) {
  // O_EXCL never follows a link at the name: an existing entry of any kind
  // makes the creation fail.
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (fd < 0) return {nullptr, ErrorFromErrno(errno)};
  return {std::make_unique<PosixOutput>(fd), FileError::None};
}

FileError PosixFileServices::Rename(const std::string& from, const std::string& to) {
  if (::rename(from.c_str(), to.c_str()) == 0) return FileError::None;
  return ErrorFromErrno(errno);
}

bool PosixFileServices::Remove(const std::string& path) { return ::unlink(path.c_str()) == 0; }

std::optional<std::int32_t> PosixFileServices::LastWriteTime(const std::string& path) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) return std::nullopt;
  std::tm local{};
  time_t seconds = info.st_mtim.tv_sec;
  if (::localtime_r(&seconds, &local) == nullptr) return std::nullopt;
  return PackDosDateTime(local);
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
