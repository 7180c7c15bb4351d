#include "cli/wildcards.h"

#include "cli/absolute_path.h"
#include "platform/file_names.h"

bool MatchesWildcard(const std::string& pattern, const std::string& name) {
  const std::string p = NameKey(pattern);
  const std::string n = NameKey(name);
  // The classic walk with one point to come back to: the last "*" seen and
  // where in the name it began to match.
  std::size_t pi = 0, ni = 0, star = std::string::npos, resume = 0;
  while (ni < n.size()) {
    if (pi < p.size() && (p[pi] == '?' || p[pi] == n[ni])) {
      ++pi;
      ++ni;
    } else if (pi < p.size() && p[pi] == '*') {
      star = pi++;
      resume = ni;
    } else if (star != std::string::npos) {
      pi = star + 1;
      ni = ++resume;
    } else {
      return false;
    }
  }
  while (pi < p.size() && p[pi] == '*') ++pi;
  return pi == p.size();
}

std::vector<std::string> ExpandWildcards(FileServices& files, const std::string& currentFolder,
                                         const std::vector<std::string>& args) {
  std::vector<std::string> expanded;
  for (const std::string& arg : args) {
    const std::string pattern = FileNamePart(arg);
    // "/?" asks for help, and names no file: "?" is no character of a
    // Windows name.
    if (arg.empty() || arg[0] == '-' || arg == "/?" ||
        pattern.find_first_of("*?") == std::string::npos) {
      expanded.push_back(arg);
      continue;
    }
    const std::string folder = FolderPart(arg);
    const std::optional<std::vector<std::string>> names =
        files.ListFolder(AbsolutePath(currentFolder, folder));
    bool any = false;
    if (names) {
      for (const std::string& name : *names) {
        if (name == "." || name == "..") continue;
        if (!MatchesWildcard(pattern, name)) continue;
        expanded.push_back(folder + name);
        any = true;
      }
    }
    if (!any) expanded.push_back(arg);
  }
  return expanded;
}
