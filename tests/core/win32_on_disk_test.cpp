// Both runs through the Win32 file services on a real folder, for what only
// Windows does: short 8.3 names that reach long-named files, a name that
// Windows keeps and Wine cannot, read-only, hidden and system files, the
// Windows folder as the start-up folder, and a run killed in the middle.
// Under Wine the short names are Wine's own, read with GetShortPathNameW.

#ifdef _WIN32

#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/encryption_run.h"
#include "app/messages.h"
#include "app/restoration_run.h"
#include "app/start_up.h"
#include "platform/file_names.h"
#include "platform/text_encoding.h"
#include "platform/win32_file_services.h"
#include "run/cipher_copy.h"
#include "support/fake_window.h"
#include "support/file_services_wrapper.h"
#include "support/forwarding_output.h"
#include "support/run_place.h"
#include "support/temp_folder.h"

namespace {

const std::string Password = "Secret7";

// `extension` in CP932, as the header keeps it.
std::string CipherOf(std::string_view extension, std::string_view body) {
  return CipherBytes(Password + " " + std::string(extension), "0", body);
}

std::wstring Wide(const std::string& utf8) { return Utf8ToWide(utf8).value(); }

// The short name the system gives the file at `path`, or nullopt when it
// gives none. The file is made for the question and removed again.
std::optional<std::string> ShortNameFor(const std::string& path) {
  WriteBytes(path, "asked");
  wchar_t buffer[MAX_PATH];
  const DWORD size = GetShortPathNameW(Wide(path).c_str(), buffer, MAX_PATH);
  std::filesystem::remove(FsPath(path));
  if (size == 0 || size >= MAX_PATH) return std::nullopt;
  const std::string name = FileNamePart(WideToUtf8(std::wstring(buffer, size)).value());
  if (name == FileNamePart(path)) return std::nullopt;
  return name;
}

DWORD AttributesOf(const std::string& path) { return GetFileAttributesW(Wide(path).c_str()); }
void SetAttributes(const std::string& path, DWORD attributes) {
  ASSERT_TRUE(SetFileAttributesW(Wide(path).c_str(), attributes)) << path;
}

struct Place : RunPlace {
  Place() : RunPlace(Password) {}
  void AddCipher(const std::string& name, std::string_view extension, std::string_view body) {
    RunPlace::AddCipher(name, CipherOf(extension, body));
  }
};

std::string Failed(std::string_view heading, const std::string& name, std::string_view reason) {
  return std::string(heading) + "\n" + name + "：" + std::string(reason);
}

// The stem of a name, without its extension.
std::string Stem(const std::string& name) { return ReplaceExtension(name, ""); }

TEST(Win32OnDisk, Outcomes) {
  enum Run { Encrypt, Restore };
  struct Case {
    const char* title;
    Run run;
    // False when the system cannot make the case (no short names).
    std::function<bool(Place&)> arrange;
    std::function<void(Place&)> check;
  };
  std::string shortName;  // of the case at hand
  // 100 times "あ" (82 A0 in CP932): 100 UTF-16 units, 300 bytes in UTF-8.
  std::string longExtension = ".";
  for (int i = 0; i < 100; ++i) longExtension += "\x82\xA0";
  const std::string longName = "a" + Cp932ToHost(longExtension).value();

  const Case cases[] = {
      {"a restored name that is the short name of one restored before", Restore,
       [&](Place& p) {
         const std::optional<std::string> alias = ShortNameFor(p.Dest("longfilename.txt"));
         if (!alias) return false;
         shortName = *alias;
         p.AddCipher("longfilename.CIP", ".txt", "first");
         p.AddCipher(Stem(shortName) + ".CIP", FileExtension(shortName), "second");
         return true;
       },
       [&](Place& p) {
         EXPECT_EQ(ListNames(p.state.DestDir), "longfilename.txt");
         EXPECT_EQ(ReadBytes(p.Dest("longfilename.txt")), "first");
         EXPECT_EQ(p.window.Messages().back(),
                   Failed(Messages::RestorationFailed, Stem(shortName) + ".CIP",
                          Messages::ReasonSameFileWritten));
       }},
      {"a cipher file's name that is the short name of one written before", Encrypt,
       [&](Place& p) {
         const std::optional<std::string> alias = ShortNameFor(p.Dest("longfilename.CIP"));
         if (!alias) return false;
         shortName = *alias;
         p.AddSource("longfilename.txt", "first");
         p.AddSource(Stem(shortName) + ".c", "second");
         return true;
       },
       [&](Place& p) {
         EXPECT_EQ(ListNames(p.state.DestDir), "longfilename.CIP");
         const std::string cipher = ReadBytes(p.Dest("longfilename.CIP"));
         EXPECT_NE(cipher.find(Scrambled("first")), std::string::npos);
         EXPECT_EQ(p.window.Messages().back(),
                   Failed(Messages::EncryptionFailed, Stem(shortName) + ".c",
                          Messages::ReasonSameFileWritten));
       }},
      {"a restored name that is the short name of an unrelated file", Restore,
       [&](Place& p) {
         const std::optional<std::string> alias = ShortNameFor(p.Dest("longfilename.txt"));
         if (!alias) return false;
         shortName = *alias;
         WriteBytes(p.Dest("longfilename.txt"), "the user's own");
         p.AddCipher(Stem(shortName) + ".CIP", FileExtension(shortName), "restored");
         return true;
       },
       [&](Place& p) {
         EXPECT_EQ(ListNames(p.state.DestDir), "longfilename.txt");
         EXPECT_EQ(ReadBytes(p.Dest("longfilename.txt")), "the user's own");
         EXPECT_EQ(p.window.Messages().back(),
                   Failed(Messages::RestorationFailed, Stem(shortName) + ".CIP",
                          Messages::ReasonOtherName));
       }},
      // Windows keeps a name of over 255 bytes in UTF-8; Wine, whose files
      // stand on a file system of Linux, refuses it as it renames (an
      // earlier Wine cut it short instead). Either way the run tells the
      // truth about it, and leaves nothing under another name that it
      // does not tell of.
      {"a restored name within 255 UTF-16 units but over 255 bytes", Restore,
       [&](Place& p) {
         p.AddCipher("a.CIP", longExtension, "text");
         return true;
       },
       [&](Place& p) {
         const std::optional<std::vector<std::string>> names =
             Win32FileServices().ListFolder(p.state.DestDir);
         ASSERT_TRUE(names);
         const bool kept = std::find(names->begin(), names->end(), longName) != names->end();
         const std::string told = p.window.Messages().back();
         if (kept) {
           EXPECT_EQ(told, Messages::RestorationDone);
         } else if (told !=
                    Failed(Messages::RestorationFailed, "a.CIP", Messages::ReasonNotAtName)) {
           EXPECT_EQ(told,
                     Failed(Messages::RestorationFailed, "a.CIP", Messages::ReasonCannotWrite));
           EXPECT_EQ(ListNames(p.state.DestDir), "");
         }
       }},
      {"a read-only file is not replaced", Restore,
       [&](Place& p) {
         WriteBytes(p.Dest("memo.txt"), "earlier");
         SetAttributes(p.Dest("memo.txt"), FILE_ATTRIBUTE_READONLY);
         p.AddCipher("memo.CIP", ".txt", "restored");
         p.AddCipher("other.CIP", ".txt", "other");
         return true;
       },
       [&](Place& p) {
         EXPECT_EQ(ReadBytes(p.Dest("memo.txt")), "earlier");
         EXPECT_NE(AttributesOf(p.Dest("memo.txt")) & FILE_ATTRIBUTE_READONLY, 0u);
         EXPECT_EQ(ReadBytes(p.Dest("other.txt")), "other");
         EXPECT_EQ(p.window.Messages().back(),
                   Failed(Messages::RestorationFailed, "memo.CIP", Messages::ReasonReadOnly));
         SetAttributes(p.Dest("memo.txt"), FILE_ATTRIBUTE_NORMAL);
       }},
      {"a hidden system file keeps its attributes", Restore,
       [&](Place& p) {
         WriteBytes(p.Dest("memo.txt"), "earlier");
         SetAttributes(p.Dest("memo.txt"), FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM);
         p.AddCipher("memo.CIP", ".txt", "restored");
         return true;
       },
       [&](Place& p) {
         EXPECT_EQ(ReadBytes(p.Dest("memo.txt")), "restored");
         const DWORD kept = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM;
         EXPECT_EQ(AttributesOf(p.Dest("memo.txt")) & kept, kept);
         EXPECT_EQ(p.window.Messages().back(), Messages::RestorationDone);
         SetAttributes(p.Dest("memo.txt"), FILE_ATTRIBUTE_NORMAL);
       }},
  };
  std::string leftOut;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.title);
    Place place;
    if (!c.arrange(place)) {
      leftOut += leftOut.empty() ? c.title : std::string("; ") + c.title;
      continue;
    }
    Win32FileServices files;
    if (c.run == Encrypt) {
      EncryptionRun(place.state, place.window, files);
    } else {
      RestorationRun(place.state, place.window, files);
    }
    ASSERT_FALSE(place.window.Messages().empty());
    c.check(place);
  }
  // The cases the system could make have run; the others are told.
  if (!leftOut.empty()) GTEST_SKIP() << "no short names on this file system, left out: " << leftOut;
}

std::string SystemFolder() {
  wchar_t buffer[MAX_PATH + 1];
  const UINT size = GetSystemWindowsDirectoryW(buffer, MAX_PATH + 1);
  return WideToUtf8(std::wstring(buffer, size)).value();
}

TEST(Win32OnDisk, TheWindowsFolderAndWhatLiesBeneathIt) {
  TempFolder temp;
  Win32FileServices files;
  const std::string system = SystemFolder();
  const struct {
    std::string path;
    bool within;
  } cases[] = {
      {system, true},
      {system + "\\System32", true},
      {AsciiUpper(system) + "\\SYSTEM32\\drivers", true},
      {system + "x", false},
      {temp.Path(), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(files.InSystemFolder(c.path), c.within);
  }
}

// Real file services started in a folder of the test's choosing.
class FilesStartedIn : public Win32FileServices {
 public:
  explicit FilesStartedIn(std::string folder) : folder_(std::move(folder)) {}
  // The folder the program is started in.
  std::optional<std::string> StartFolder() const { return folder_; }

 private:
  std::string folder_;
};

TEST(Win32OnDisk, StartedInSystem32ItMakesNothingAndEnds) {
  const std::string system32 = SystemFolder() + "\\system32";
  ASSERT_FALSE(std::filesystem::exists(FsPath(system32 + "\\Dest")));
  FilesStartedIn files(system32);
  FakeWindow window;
  SharedState state;

  FormCreate(state, window, files, files.StartFolder());

  for (const char* folder : {"\\Txt", "\\Cip", "\\Dest"})
    EXPECT_FALSE(std::filesystem::exists(FsPath(system32 + folder))) << folder;
  EXPECT_TRUE(window.closed);
  EXPECT_EQ(window.Messages(),
            std::vector<std::string>{std::string(Messages::SystemFolderBefore) + system32 +
                                     std::string(Messages::SystemFolderAfter)});
}

// The child's side of the killed run: it encrypts the big source of the
// folder it is given, through outputs that stall in their fourth write
// after saying so with a file beside the working folders.
constexpr char StallFolderVariable[] = "TXTCIP_STALL_IN";

class StallingFileServices : public WrappedHost {
 public:
  explicit StallingFileServices(std::string signal) : signal_(std::move(signal)) {}

  CreatedFile CreateTemporary(const Folder& folder) override {
    CreatedFile created = FileServicesWrapper::CreateTemporary(folder);
    if (created.file != nullptr)
      created.file = std::make_unique<Stalling>(std::move(created.file), signal_);
    return created;
  }

 private:
  class Stalling : public ForwardingOutput {
   public:
    Stalling(std::unique_ptr<OutputFile> real, std::string signal)
        : ForwardingOutput(std::move(real)), signal_(std::move(signal)) {}
    bool Write(const char* data, std::size_t size) override {
      const bool written = Real().Write(data, size);
      if (++writes_ == 4) {
        WriteBytes(signal_, "stalled");
        for (;;) Sleep(INFINITE);
      }
      return written;
    }

   private:
    std::string signal_;
    int writes_ = 0;
  };

  std::string signal_;
};

TEST(Win32KilledRunChild, StallsInTheMiddleOfItsWrite) {
  const char* base = std::getenv(StallFolderVariable);
  if (base == nullptr) GTEST_SKIP() << "the child of the killed run, started by that test only";
  SharedState state;
  state.TxtDir = JoinPath(base, "Txt");
  state.CipDir = JoinPath(base, "Cip");
  state.DestDir = JoinPath(base, "Dest");
  state.TxtArray[0] = JoinPath(state.TxtDir, "big.txt");
  state.FileCount = 1;
  FakeWindow window;
  window.password = Password;
  window.rows[0] = "*big.txt";
  StallingFileServices files(JoinPath(base, "stalled"));
  EncryptionRun(state, window, files);
  FAIL() << "the run went past its stalled write";
}

TEST(Win32OnDisk, KilledRunLeavesDestAsItWas) {
  Place place;
  place.AddSource("big.txt", std::string(16 << 20, 'b'));
  WriteBytes(place.Dest("big.CIP"), "earlier");
  WriteBytes(place.Dest("other.txt"), "other");
  const std::string before = ListNames(place.state.DestDir);

  wchar_t self[MAX_PATH];
  ASSERT_GT(GetModuleFileNameW(nullptr, self, MAX_PATH), 0u);
  std::wstring command = L"\"" + std::wstring(self) +
                         L"\" --gtest_filter=Win32KilledRunChild.StallsInTheMiddleOfItsWrite";
  ASSERT_TRUE(
      SetEnvironmentVariableW(Wide(StallFolderVariable).c_str(), Wide(place.temp.Path()).c_str()));
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION child{};
  const BOOL started = CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE,
                                      CREATE_NO_WINDOW, nullptr, nullptr, &startup, &child);
  SetEnvironmentVariableW(Wide(StallFolderVariable).c_str(), nullptr);
  ASSERT_TRUE(started);
  CloseHandle(child.hThread);

  // The child says when it stalls; should it end instead, it never will.
  const std::string signal = place.temp / "stalled";
  bool stalled = false;
  while (!stalled && WaitForSingleObject(child.hProcess, 20) == WAIT_TIMEOUT)
    stalled = Exists(signal);
  ASSERT_TRUE(stalled) << "the child ended before the middle of its write";
  ASSERT_TRUE(TerminateProcess(child.hProcess, 9));
  ASSERT_EQ(WaitForSingleObject(child.hProcess, INFINITE), WAIT_OBJECT_0);
  CloseHandle(child.hProcess);

  EXPECT_EQ(ListNames(place.state.DestDir), before);
  EXPECT_EQ(ReadBytes(place.Dest("big.CIP")), "earlier");
  EXPECT_EQ(ReadBytes(place.Dest("other.txt")), "other");
}

}  // namespace

#endif
