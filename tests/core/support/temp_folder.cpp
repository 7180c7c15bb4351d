/*
 * Gives each test a folder of its own under the system's temporary folder, with plain-file helpers
 * around it. Paths cross into std::filesystem through FsPath and come back through Utf8, so names
 * stay UTF-8 on the program's side. Most helpers report failure through gtest's ADD_FAILURE and
 * return, rather than stopping the test.
 */
#include "temp_folder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>
#include <vector>

#include "app/shared_state.h"
#include "platform/file_names.h"

namespace {

// Copies the char8_t bytes one for one into a std::string.
std::string Utf8(const std::filesystem::path& path) {
  const std::u8string text = path.u8string();
  return std::string(text.begin(), text.end());
}

}  // namespace

std::filesystem::path FsPath(std::string_view utf8) {
  return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}

TempFolder::TempFolder() {
  const std::filesystem::path base = std::filesystem::temp_directory_path();
  std::random_device random;
  // The folder is made, never found: a name someone else has is passed over.
  for (int attempt = 0; attempt < 100; ++attempt) {
    const std::filesystem::path folder = base / ("txtcip-test-" + std::to_string(random()));
    std::error_code error;
    if (std::filesystem::create_directory(folder, error)) {
      path_ = Utf8(folder);
      return;
    }
  }
  ADD_FAILURE() << "cannot make a temporary folder";
  // A constructor cannot return a failure, so the run stops rather than go on with no folder.
  std::abort();
}

TempFolder::~TempFolder() {
  std::error_code ignored;
  // The error_code overload keeps a failed removal from throwing out of a destructor.
  std::filesystem::remove_all(FsPath(path_), ignored);
}

std::string TempFolder::operator/(std::string_view relative) const {
  std::string name(relative);
  // Example: on Windows, "outside/secret.txt" becomes "outside\secret.txt" before the join.
  std::replace(name.begin(), name.end(), '/', PathSeparator);
  return JoinPath(path_, name);
}

void WriteBytes(const std::string& path, std::string_view bytes) {
  std::filesystem::create_directories(FsPath(path).parent_path());
  std::ofstream out(FsPath(path), std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) ADD_FAILURE() << "cannot write " << path;
}

std::string ReadBytes(const std::string& path) {
  std::ifstream in(FsPath(path), std::ios::binary);
  if (!in) {
    ADD_FAILURE() << "cannot read " << path;
    return {};
  }
  std::ostringstream content;
  content << in.rdbuf();
  return content.str();
}

bool Exists(const std::string& path) {
  std::error_code error;
  // symlink_status, so a link counts as present even when it leads nowhere.
  return std::filesystem::exists(std::filesystem::symlink_status(FsPath(path), error));
}

void SetModifiedTime(const std::string& path, std::int64_t secondsSinceEpoch) {
  using namespace std::chrono;
  // The seconds are read as system-clock time and converted to the file clock, whose epoch may
  // differ.
  const sys_seconds time{seconds(secondsSinceEpoch)};
  std::error_code error;
  std::filesystem::last_write_time(FsPath(path), file_clock::from_sys(time), error);
  if (error) ADD_FAILURE() << "cannot set the time of " << path;
}

std::int64_t ModifiedTime(const std::string& path) {
  using namespace std::chrono;
  std::error_code error;
  const std::filesystem::file_time_type time =
      std::filesystem::last_write_time(FsPath(path), error);
  if (error) {
    ADD_FAILURE() << "cannot read the time of " << path;
    return 0;
  }
  // floor rather than a cast, so a time before the epoch with a fraction goes to the earlier
  // second: -1.5 s gives -2.
  return floor<seconds>(file_clock::to_sys(time)).time_since_epoch().count();
}

std::string ListNames(const std::string& folder) {
  std::vector<std::string> names;
  std::error_code error;
  // A folder that cannot be listed leaves its error in error, and the loop gives an empty string,
  // not a test failure.
  for (const auto& entry : std::filesystem::directory_iterator(FsPath(folder), error))
    names.push_back(Utf8(entry.path().filename()));
  std::sort(names.begin(), names.end());
  std::string joined;
  for (const std::string& name : names) {
    // Example: entries "b" and "a" give "a b".
    if (!joined.empty()) joined += " ";
    joined += name;
  }
  return joined;
}

void UseWorkingFoldersIn(SharedState& state, const TempFolder& base) {
  // The three working folders are built with TempFolder's operator/, so they use the host's
  // separator.
  state.BaseDir = base.Path();
  state.TxtDir = base / "Txt";
  state.CipDir = base / "Cip";
  state.DestDir = base / "Dest";
  for (const std::string* folder : {&state.TxtDir, &state.CipDir, &state.DestDir})
    std::filesystem::create_directories(FsPath(*folder));
}
