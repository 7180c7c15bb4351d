#include "cli/absolute_path.h"

#include "platform/file_names.h"

std::string AbsolutePath(const std::string& currentFolder, const std::string& path) {
  if (path.empty()) return currentFolder;
#ifdef _WIN32
  const bool drive = path.size() >= 2 && path[1] == ':' &&
                     ((path[0] >= 'A' && path[0] <= 'Z') || (path[0] >= 'a' && path[0] <= 'z'));
  // "C:\x" and "\\server\share" are absolute already.
  if (drive && path.size() >= 3 && IsPathSeparator(path[2])) return path;
  if (path.size() >= 2 && IsPathSeparator(path[0]) && IsPathSeparator(path[1])) return path;
  // "\x" is from the root of the current folder's drive.
  if (IsPathSeparator(path[0])) return currentFolder.substr(0, 2) + path;
  // "C:x" means a folder Windows keeps for each drive, which a program
  // cannot see: it is left as typed, and the file services refuse it.
  if (drive) return path;
#else
  if (path[0] == '/') return path;
#endif
  return JoinPath(currentFolder, path);
}
