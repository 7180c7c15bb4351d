#include "run/run_names.h"

#include <algorithm>
#include <array>

#include "platform/file_names.h"
#include "platform/temporary_name.h"
#include "platform/text_encoding.h"

namespace {

constexpr std::array<std::string_view, 8> SourceExtensions = {".TXT", ".HTML", ".HTM", ".JAVA",
                                                              ".PAS", ".RTF",  ".C",   ".CPP"};
constexpr std::array<std::string_view, 1> CipherExtensions = {CipherExtension};

template <std::size_t N>
bool HasExtensionOf(std::string_view name, const std::array<std::string_view, N>& accepted) {
  const std::string extension = AsciiUpper(FileExtension(name));
  return std::find(accepted.begin(), accepted.end(), extension) != accepted.end();
}

}  // namespace

bool IsSourceName(std::string_view name) { return HasExtensionOf(name, SourceExtensions); }
bool IsCipherName(std::string_view name) { return HasExtensionOf(name, CipherExtensions); }

// A cipher file is outside input, so its stored extension may be made to
// reach out of the output folder or to name something the host cannot
// create, or would create under another name. Only an extension that keeps
// the name a plain file name inside the folder, kept as it is, is used;
// anything else about it, letter case or a type the scan would not list, is
// the user's business.
std::optional<std::string> RestoredName(const std::string& cipherName,
                                        std::string_view storedExtension) {
  // The system calls cut a path at a NUL, and a control byte in a name (DEL
  // among them) is never what the writer of a text file meant. All are
  // looked for in the stored bytes, since the conversion keeps them as they
  // are.
  for (char c : storedExtension)
    if (static_cast<unsigned char>(c) < 32 || static_cast<unsigned char>(c) == 127)
      return std::nullopt;
  // The name is judged after the conversion: a CP932 trail byte can be a
  // "\" that is no separator at all ("ソ" is 83 5C).
  const std::optional<std::string> extension = Cp932ToHost(storedExtension);
  if (!extension) return std::nullopt;
  // A conversion may turn a byte into one of the C1 control characters
  // (U+0080 to U+009F, C2 80 to C2 9F in UTF-8), which are no more meant
  // in a name than the control bytes above. Windows' code page 932 turns
  // 0x80 into U+0080, while glibc's refuses it: both hosts refuse the name.
  for (std::size_t at = 0; at + 1 < extension->size(); ++at)
    if (static_cast<unsigned char>((*extension)[at]) == 0xC2 &&
        static_cast<unsigned char>((*extension)[at + 1]) >= 0x80 &&
        static_cast<unsigned char>((*extension)[at + 1]) <= 0x9F)
      return std::nullopt;
  // A cipher file named ".CIP" takes the whole name from its header, which
  // must not make it the output folder itself or the folder above.
  std::string name = ReplaceExtension(FileNamePart(cipherName), *extension);
  if (!HostKeepsName(name)) return std::nullopt;
  // A file of the temporary files' form is taken for a dead run's leftover
  // and removed by the next run: none is ever written under such a name.
  if (IsTemporaryName(name)) return std::nullopt;
  return name;
}

std::string CipherName(const std::string& sourceName) {
  return ReplaceExtension(FileNamePart(sourceName), CipherExtension);
}
