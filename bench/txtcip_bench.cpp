// The benchmark program: prepares a work folder with generated text sources,
// and runs the real start-up scan and the real encryption or restoration run
// in it, through a stand-in for the window that marks every row and answers
// the confirmation with Yes. It uses the core exactly as the window does and
// prints the throughput; scripts/bench times it as a whole process.
//
//   txtcip_bench prepare WORKDIR SIZE_MIB COUNT   COUNT sources in WORKDIR/Txt
//   txtcip_bench encrypt WORKDIR                  Txt -> Dest/*.CIP
//   txtcip_bench restore WORKDIR                  Cip/*.CIP -> Dest
//
// A run that does not end with its completion message, or leaves an output
// of the wrong size, fails with exit status 1.

#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/encryption_run.h"
#include "app/messages.h"
#include "app/restoration_run.h"
#include "app/row_marks.h"
#include "app/shared_state.h"
#include "app/start_up.h"
#include "app/window_operations.h"
#include "platform/current_folder.h"
#include "platform/file_names.h"
#include "platform/linux_file_services.h"
#include "run/cipher_copy.h"
#include "run/replacing_output.h"

namespace {

// The password the encryption writes and the restoration types: seven bytes.
constexpr std::string_view BenchPassword = "Bench07";

constexpr std::uint64_t MiB = 1024 * 1024;

[[noreturn]] void Fail(const std::string& text) {
  std::fprintf(stderr, "txtcip_bench: %s\n", text.c_str());
  std::exit(1);
}

// What a user does at the window, reduced to what a run asks of it: the rows
// the scan wrote, a typed password, Yes to the confirmation, and the boxes
// it was shown, for checking afterwards.
class BenchWindow : public WindowOperations {
 public:
  std::array<std::string, FileLimit> rows;
  bool cipherEnabled = false;
  bool restorEnabled = false;
  std::vector<std::string> messages;
  std::vector<std::string> errors;
  int confirmations = 0;

  std::string RowText(int row) override { return rows.at(static_cast<std::size_t>(row)); }
  void SetRowText(int row, const std::string& text) override {
    rows.at(static_cast<std::size_t>(row)) = text;
  }
  int CurrentRow() override { return -1; }
  void SetFolderText(const std::string&) override {}
  std::string PasswordText() override { return std::string(BenchPassword); }
  void EnableRunButton(RunButton button, bool enabled) override {
    (button == RunButton::Cipher ? cipherEnabled : restorEnabled) = enabled;
  }
  void EnableControl(WindowControl) override {}
  void ShowMessage(const std::string& text, const std::string&) override {
    messages.push_back(text);
  }
  ConfirmAnswer Confirm(const std::string&, const std::string&) override {
    ++confirmations;
    return ConfirmAnswer::Yes;
  }
  void ShowError(const std::string& text, const std::string&) override { errors.push_back(text); }
  void FocusControl(WindowControl) override {}
  void Close() override {}
};

// A small, fast generator: the same sources on every machine.
class Random {
 public:
  explicit Random(std::uint64_t seed) : state_(seed * 0x9E3779B97F4A7C15ull + 1) {}
  std::uint32_t Next() {
    state_ ^= state_ >> 12;
    state_ ^= state_ << 25;
    state_ ^= state_ >> 27;
    return static_cast<std::uint32_t>((state_ * 0x2545F4914F6CDD1Dull) >> 32);
  }
  std::uint32_t Below(std::uint32_t bound) { return Next() % bound; }

 private:
  std::uint64_t state_;
};

// Words of the kind the program's users keep in text files: English and
// code, Japanese in Shift-JIS (full- and half-width) and in UTF-8, and a tab.
// None holds a byte 26 or one of the three bytes the format cannot carry.
constexpr std::array<std::string_view, 24> Words = {
    "the",
    "quick",
    "memo",
    "note",
    "line",
    "2024-05-17",
    "int",
    "main(void)",
    "{",
    "return 0;",
    "}",
    "<p>",
    "</p>",
    "Hello,",
    "world.",
    "\t",
    "x += 42;",
    "// TODO",
    "\x93\xfa\x96\x7b\x8c\xea",              // 日本語 in Shift-JIS
    "\x83\x65\x83\x4c\x83\x58\x83\x67",      // テキスト in Shift-JIS
    "\x88\xc3\x8d\x86\x89\xbb",              // 暗号化 in Shift-JIS
    "\xc3\xb7\xbd\xc4",                      // ﾃｷｽﾄ, half-width kana
    "\xe6\x97\xa5\xe6\x9c\xac\xe8\xaa\x9e",  // 日本語 in UTF-8
    "\xe6\x9a\x97\xe5\x8f\xb7\xe5\x8c\x96",  // 暗号化 in UTF-8
};

// Appends lines of 0 to 15 words, each ending in CR LF, until `text` holds
// at least `size` bytes.
void AppendLines(std::string& text, std::size_t size, Random& random) {
  while (text.size() < size) {
    const std::uint32_t count = random.Below(16);
    for (std::uint32_t i = 0; i < count; ++i) {
      if (i > 0) text += ' ';
      text += Words[random.Below(static_cast<std::uint32_t>(Words.size()))];
    }
    text += "\r\n";
  }
}

void WriteSource(FileServices& files, const std::string& path, std::uint64_t size,
                 std::uint64_t seed) {
  std::error_code error;
  std::filesystem::remove(path, error);
  if (error) Fail("cannot replace " + path);
  const OpenedFolder folder = files.OpenFolder(FolderPart(path));
  if (folder.folder == nullptr) Fail("cannot open the folder of " + path);
  std::optional<ReplacingOutput> created =
      ReplacingOutput::Begin(files, *folder.folder, FileNamePart(path));
  if (!created) Fail("cannot create " + path);
  Random random(seed);
  std::string block;
  std::string carry;
  std::uint64_t written = 0;
  while (written < size) {
    const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(MiB, size - written));
    block.swap(carry);
    AppendLines(block, want, random);
    carry.assign(block, want, std::string::npos);
    block.resize(want);
    if (!CanCarry(block)) Fail("generated bytes the format cannot carry");
    if (!created->Write(block.data(), block.size())) Fail("cannot write " + path);
    written += want;
  }
  if (!created->Commit()) Fail("cannot put " + path + " in place");
}

std::optional<std::uint64_t> ParseCount(std::string_view text) {
  if (text.empty() || text.size() > 9) return std::nullopt;
  std::uint64_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + static_cast<std::uint64_t>(c - '0');
  }
  return value;
}

int Prepare(const std::string& workDir, std::uint64_t sizeMiB, std::uint64_t count) {
  if (count < 1 || count > FileLimit) Fail("COUNT must be 1 to 20");
  LinuxFileServices files;
  const std::string txt = JoinPath(workDir, "Txt");
  std::error_code error;
  std::filesystem::create_directories(txt, error);
  if (error) Fail("cannot make " + txt);
  for (std::uint64_t i = 1; i <= count; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "source%02u.txt", static_cast<unsigned>(i));
    WriteSource(files, JoinPath(txt, name), sizeMiB * MiB, i);
  }
  std::printf("prepare: %llu source(s) of %llu MiB in %s\n", static_cast<unsigned long long>(count),
              static_cast<unsigned long long>(sizeMiB), txt.c_str());
  return 0;
}

std::uint64_t SizeOf(const std::string& path) {
  std::error_code error;
  const std::uintmax_t size = std::filesystem::file_size(path, error);
  if (error) Fail("no file " + path);
  return size;
}

// The bytes of a cipher file before its body.
std::uint64_t HeaderSize(const HeaderLines& header) {
  return header.line1.size() + 2 + header.line2.size() + 2;
}

enum class Mode { Encrypt, Restore };

// Starts the program in `workDir` as the window's creation does, marks every
// listed row as the select-all button does, and runs.
int Run(const std::string& workDir, Mode mode) {
  // The program works beneath the folder it is started in.
  if (::chdir(workDir.c_str()) != 0) Fail("cannot enter " + workDir);
  LinuxFileServices files;
  SharedState state;
  BenchWindow window;

  using Clock = std::chrono::steady_clock;
  const Clock::time_point start = Clock::now();
  FormCreate(state, window, files, CurrentFolder());
  const Clock::time_point scanned = Clock::now();

  const bool offered = mode == Mode::Encrypt ? window.cipherEnabled : window.restorEnabled;
  if (!offered || !window.messages.empty())
    Fail(std::string("the scan of ") + workDir + " offers no " +
         (mode == Mode::Encrypt ? "encryption (no sources in Txt)"
                                : "restoration (sources in Txt, or no .CIP in Cip)"));
  SelectAllRows(state, window);

  if (mode == Mode::Encrypt)
    EncryptionRun(state, window, files);
  else
    RestorationRun(state, window, files);
  const Clock::time_point done = Clock::now();

  const std::string_view expected =
      mode == Mode::Encrypt ? Messages::EncryptionDone : Messages::RestorationDone;
  if (window.confirmations != 1 || !window.errors.empty() || window.messages.size() != 1 ||
      window.messages[0] != expected) {
    for (const std::string& text : window.errors)
      std::fprintf(stderr, "error box: %s\n", text.c_str());
    for (const std::string& text : window.messages)
      std::fprintf(stderr, "message: %s\n", text.c_str());
    Fail("the run did not end with \"" + std::string(expected) + "\"");
  }

  // Each output must hold exactly the bytes its input gives, so that a run
  // which writes nothing cannot look fast.
  std::uint64_t read = 0;
  for (std::size_t row = 0; row < static_cast<std::size_t>(state.FileCount); ++row) {
    if (mode == Mode::Encrypt) {
      const std::string& source = state.TxtArray[row];
      const std::string output =
          JoinPath(state.DestDir, ReplaceExtension(FileNamePart(source), ".CIP"));
      const std::optional<HeaderLines> header = ReadHeaderLines(files, output);
      if (!header) Fail("cannot read " + output);
      const std::uint64_t size = SizeOf(source);
      if (SizeOf(output) != HeaderSize(*header) + size) Fail("wrong size: " + output);
      read += size;
    } else {
      const std::string& cipher = state.CipArray[row];
      const std::string& output = state.DFArray[row];
      const std::optional<HeaderLines> header = ReadHeaderLines(files, cipher);
      if (output.empty() || !header) Fail("not restored: " + cipher);
      const std::uint64_t size = SizeOf(cipher);
      if (SizeOf(output) + HeaderSize(*header) != size) Fail("wrong size: " + output);
      read += size;
    }
  }

  const double scanSeconds = std::chrono::duration<double>(scanned - start).count();
  const double runSeconds = std::chrono::duration<double>(done - scanned).count();
  const double mib = static_cast<double>(read) / static_cast<double>(MiB);
  std::printf("%s: %d file(s), %.1f MiB read in %.3f s (start-up %.1f ms): %.0f MiB/s\n",
              mode == Mode::Encrypt ? "encrypt" : "restore", state.FileCount, mib, runSeconds,
              scanSeconds * 1000, runSeconds > 0 ? mib / runSeconds : 0.0);
  return 0;
}

int Usage() {
  std::fprintf(stderr,
               "usage: txtcip_bench prepare WORKDIR SIZE_MIB COUNT\n"
               "       txtcip_bench encrypt WORKDIR\n"
               "       txtcip_bench restore WORKDIR\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  if (args.size() == 4 && args[0] == "prepare") {
    const std::optional<std::uint64_t> size = ParseCount(args[2]);
    const std::optional<std::uint64_t> count = ParseCount(args[3]);
    if (!size || !count) return Usage();
    return Prepare(std::filesystem::absolute(args[1]).string(), *size, *count);
  }
  if (args.size() == 2 && args[0] == "encrypt") return Run(args[1], Mode::Encrypt);
  if (args.size() == 2 && args[0] == "restore") return Run(args[1], Mode::Restore);
  return Usage();
}
