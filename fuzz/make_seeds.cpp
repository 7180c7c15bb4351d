// Writes the fuzzer's seed corpus: a handful of cipher files made by the
// program's own writer from small sources of the kinds users have, so that
// the fuzzer starts from the shape real files take. Run it with the folder
// to fill; the sources are made in that folder and removed again.
//
//   make_cipher_seeds fuzz/seeds

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <string_view>

#include "platform/file_names.h"
#include "platform/linux_file_services.h"
#include "platform/text_encoding.h"
#include "run/cipher_copy.h"

namespace {

struct Seed {
  const char* name;  // the cipher file's name
  const char* password;
  const char* extension;  // UTF-8; the header stores it in CP932
  std::int32_t date;
  std::string_view source;  // UTF-8 text is converted to CP932 when `sjis`
  bool sjis;
};

// 2024-05-17 13:45:30 and 2050-01-01 00:00:00, packed: the second is
// negative as a signed number, as every date from 2044 on is.
constexpr std::int32_t May2024 = (44 << 25) | (5 << 21) | (17 << 16) | (13 << 11) | (45 << 5) | 15;
constexpr std::int32_t Jan2050 = static_cast<std::int32_t>((70u << 25) | (1u << 21) | (1u << 16));

using namespace std::string_view_literals;

const Seed Seeds[] = {
    {"memo.CIP", "abcdefg", ".txt", May2024, "ab\r\nc"sv, false},
    {"empty.CIP", "PASS123", ".TXT", May2024, ""sv, false},
    {"nodate.CIP", "1234567", ".c", -1, "int main(void) { return 0; }\n"sv, false},
    {"japanese.CIP", "ｱｲｳｴｵｶｷ", ".txt", Jan2050,
     "日本語のテキストです。\r\n二行目、半角ｶﾅも。\r\n"sv, true},
    {"crlines.CIP", "zzzzzzz", ".Html", May2024, "<p>one</p>\r<p>two</p>\r"sv, false},
    {"noext.CIP", "qwertyu", "", May2024, "no extension\n\nblank line above\n"sv, false},
    {"endmark.CIP", "abcdefg", ".java", May2024, "kept\r\n\x1a"sv, false},
    {"wideext.CIP", "abcdefg", ".テキスト", May2024, "x"sv, false},
};

bool WriteSource(const std::string& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(out.flush());
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
    return 2;
  }
  const std::string folder = argv[1];
  LinuxFileServices files;
  int failures = 0;
  for (const Seed& seed : Seeds) {
    const std::optional<std::string> password = HostToCp932(seed.password);
    const std::optional<std::string> extension = HostToCp932(seed.extension);
    const std::optional<std::string> source =
        seed.sjis ? HostToCp932(seed.source) : std::optional<std::string>(seed.source);
    if (!password || password->size() != 7 || !extension || !source) {
      std::fprintf(stderr, "%s: the seed's texts do not fit CP932\n", seed.name);
      ++failures;
      continue;
    }
    const std::string sourcePath = JoinPath(folder, "source.tmp");
    const std::string outputPath = JoinPath(folder, seed.name);
    CipherWrite how;
    how.password = *password;
    how.extension = *extension;
    how.date = seed.date;
    if (!WriteSource(sourcePath, *source) ||
        WriteCipherFile(files, sourcePath, outputPath, how).outcome != FileOutcome::Written) {
      std::fprintf(stderr, "%s: not written\n", seed.name);
      ++failures;
    }
    std::error_code removed;
    std::filesystem::remove(sourcePath, removed);
  }
  return failures == 0 ? 0 : 1;
}
