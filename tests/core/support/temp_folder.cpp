#include "temp_folder.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/time.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <vector>

#include "app/shared_state.h"

TempFolder::TempFolder() {
  std::string pattern = (std::filesystem::temp_directory_path() / "txtcip-test-XXXXXX").string();
  char* made = mkdtemp(pattern.data());
  if (made == nullptr) {
    ADD_FAILURE() << "cannot make a temporary folder";
    std::abort();
  }
  path_ = made;
}

TempFolder::~TempFolder() {
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

std::string TempFolder::operator/(std::string_view relative) const {
  return path_ + "/" + std::string(relative);
}

void WriteBytes(const std::string& path, std::string_view bytes) {
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) ADD_FAILURE() << "cannot write " << path;
}

std::string ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    ADD_FAILURE() << "cannot read " << path;
    return {};
  }
  std::ostringstream content;
  content << in.rdbuf();
  return content.str();
}

bool Exists(const std::string& path) {
  struct stat info {};
  return lstat(path.c_str(), &info) == 0;
}

void SetModifiedTime(const std::string& path, std::int64_t secondsSinceEpoch) {
  timeval times[2] = {};
  times[0].tv_sec = static_cast<time_t>(secondsSinceEpoch);
  times[1].tv_sec = static_cast<time_t>(secondsSinceEpoch);
  if (utimes(path.c_str(), times) != 0) ADD_FAILURE() << "cannot set the time of " << path;
}

std::int64_t ModifiedTime(const std::string& path) {
  struct stat info {};
  if (stat(path.c_str(), &info) != 0) {
    ADD_FAILURE() << "cannot stat " << path;
    return 0;
  }
  return static_cast<std::int64_t>(info.st_mtime);
}

std::string ListNames(const std::string& folder) {
  std::vector<std::string> names;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(folder, error))
    names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  std::string joined;
  for (const std::string& name : names) {
    if (!joined.empty()) joined += " ";
    joined += name;
  }
  return joined;
}

void UseWorkingFoldersIn(SharedState& state, const TempFolder& base) {
  state.BaseDir = base.Path();
  state.TxtDir = base / "Txt";
  state.CipDir = base / "Cip";
  state.DestDir = base / "Dest";
  for (const std::string* folder : {&state.TxtDir, &state.CipDir, &state.DestDir})
    std::filesystem::create_directories(*folder);
}
