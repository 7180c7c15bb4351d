// Files whose full path is longer than the 260 characters of MAX_PATH, the
// limit of Windows' usual paths: a name of 200 characters in a folder of 120.
// The scan lists such a file, the encryption run writes its cipher file and
// the restoration run writes it back, through the host's own file services,
// which is also how the test makes and reads its files: the standard
// library's streams on Windows stop at that limit.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "app/encryption_run.h"
#include "app/messages.h"
#include "app/restoration_run.h"
#include "app/row_marks.h"
#include "app/start_up.h"
#include "platform/file_names.h"
#include "platform/host_file_services.h"
#include "support/fake_window.h"
#include "support/path_entries.h"
#include "support/temp_folder.h"

namespace {

// The host's file services started in `folder`.
class FilesStartedIn : public HostFileServices {
 public:
  explicit FilesStartedIn(std::string folder) : folder_(std::move(folder)) {}
  // The folder the program is started in.
  std::optional<std::string> StartFolder() const { return folder_; }

 private:
  std::string folder_;
};

// A folder of `length` characters in `temp` (one a little longer when the
// temporary folder's own path is long already).
std::string FolderOfLength(const TempFolder& temp, FileServices& files, std::size_t length) {
  const std::size_t room = length > temp.Path().size() + 1 ? length - temp.Path().size() - 1 : 8;
  const std::string folder = JoinPath(temp.Path(), std::string(room, 'f'));
  EXPECT_TRUE(files.MakeFolder(folder)) << folder;
  return folder;
}

bool WriteFile(FileServices& files, const std::string& path, const std::string& bytes) {
  OutputAt out(files, path);
  return out && out->Write(bytes.data(), bytes.size()) && out->Commit();
}

std::optional<std::string> ReadFile(FileServices& files, const std::string& path) {
  const OpenedAt at = OpenAt(files, path);
  if (!at.folder) return std::nullopt;
  std::unique_ptr<InputFile> in = files.OpenRead(*at.folder, at.name, Links::Follow);
  if (!in) return std::nullopt;
  std::string bytes;
  char buffer[4096];
  for (;;) {
    const std::optional<std::size_t> got = in->Read(buffer, sizeof buffer);
    if (!got) return std::nullopt;
    if (*got == 0) return bytes;
    bytes.append(buffer, *got);
  }
}

// Removes the long-named files when the test ends, since the temporary
// folder's own removal goes through the standard library.
struct RemovedAtEnd {
  FileServices& files;
  std::vector<std::string> paths;
  ~RemovedAtEnd() {
    for (const std::string& path : paths) {
      const OpenedAt at = OpenAt(files, path);
      if (at.folder) (void)files.Remove(*at.folder, at.name);
    }
  }
};

TEST(LongPaths, AreScannedEncryptedAndRestored) {
  TempFolder temp;
  HostFileServices host;
  const std::string encryptionBase = FolderOfLength(temp, host, 120);
  const std::string restorationBase = JoinPath(encryptionBase, "r");
  ASSERT_TRUE(host.MakeFolder(restorationBase));
  const std::string stem = "long-" + std::string(191, 'n');
  const std::string name = stem + ".txt";
  ASSERT_EQ(name.size(), 200u);

  const std::string source = JoinPath(JoinPath(encryptionBase, "Txt"), name);
  const std::string cipher = JoinPath(JoinPath(encryptionBase, "Dest"), stem + ".CIP");
  const std::string handed = JoinPath(JoinPath(restorationBase, "Cip"), stem + ".CIP");
  const std::string restored = JoinPath(JoinPath(restorationBase, "Dest"), name);
  ASSERT_GT(source.size(), 260u);
  RemovedAtEnd cleanup{host, {source, cipher, handed, restored}};

  const std::string text = "a line\r\nanother line\r\n";
  ASSERT_TRUE(host.MakeFolder(JoinPath(encryptionBase, "Txt")));
  ASSERT_TRUE(WriteFile(host, source, text)) << source;
  const std::int32_t sourceTime = (43 << 25) | (6 << 21) | (15 << 16) | (12 << 11) | (30 << 5);
  ASSERT_TRUE(host.SetLastWriteTime(source, sourceTime));

  {
    FilesStartedIn files(encryptionBase);
    SharedState state;
    FakeWindow window;
    window.password = "Pass123";
    FormCreate(state, window, files, files.StartFolder());
    ASSERT_EQ(state.FileCount, 1);
    EXPECT_EQ(window.rows[0], " " + name);
    EXPECT_EQ(state.TxtArray[0], source);
    SelectAllRows(state, window);
    EncryptionRun(state, window, files);
    EXPECT_EQ(window.Messages().back(), Messages::EncryptionDone);
  }
  const std::optional<std::string> cipherBytes = ReadFile(host, cipher);
  ASSERT_TRUE(cipherBytes) << cipher;
  EXPECT_EQ(LastWriteTimeAt(host, cipher), sourceTime);

  ASSERT_TRUE(host.MakeFolder(JoinPath(restorationBase, "Cip")));
  ASSERT_TRUE(WriteFile(host, handed, *cipherBytes));
  {
    FilesStartedIn files(restorationBase);
    SharedState state;
    FakeWindow window;
    window.password = "Pass123";
    FormCreate(state, window, files, files.StartFolder());
    ASSERT_EQ(state.FileCount, 1);
    EXPECT_EQ(window.rows[0], " " + stem + ".CIP");
    SelectAllRows(state, window);
    RestorationRun(state, window, files);
    EXPECT_EQ(window.Messages().back(), Messages::RestorationDone);
  }
  EXPECT_EQ(ReadFile(host, restored), text) << restored;
  EXPECT_EQ(LastWriteTimeAt(host, restored), sourceTime);
}

}  // namespace
