#include <iconv.h>

#include <cerrno>

#include "platform/text_encoding.h"

namespace {

// One whole conversion through glibc's iconv; nullopt on any byte or
// character that does not convert, never a lossy substitute.
std::optional<std::string> Convert(const char* to, const char* from, std::string_view input) {
  iconv_t cd = iconv_open(to, from);
  if (cd == reinterpret_cast<iconv_t>(-1)) return std::nullopt;

  std::string output;
  char buffer[256];
  char* in = const_cast<char*>(input.data());
  std::size_t inLeft = input.size();
  bool ok = true;
  while (inLeft > 0) {
    char* out = buffer;
    std::size_t outLeft = sizeof buffer;
    std::size_t done = iconv(cd, &in, &inLeft, &out, &outLeft);
    output.append(buffer, static_cast<std::size_t>(out - buffer));
    if (done == static_cast<std::size_t>(-1) && errno != E2BIG) {
      ok = false;
      break;
    }
  }
  if (ok) {
    // Flush any shift state; neither encoding has one, but it costs nothing.
    char* out = buffer;
    std::size_t outLeft = sizeof buffer;
    if (iconv(cd, nullptr, nullptr, &out, &outLeft) == static_cast<std::size_t>(-1)) ok = false;
    output.append(buffer, static_cast<std::size_t>(out - buffer));
  }
  iconv_close(cd);
  if (!ok) return std::nullopt;
  return output;
}

}  // namespace

// Both encodings hold the ASCII bytes as themselves, so text of those alone
// goes through as it is, without a converter for each file of a run.
std::optional<std::string> HostToCp932(std::string_view text) {
  if (IsAsciiText(text)) return std::string(text);
  return Convert("CP932", "UTF-8", text);
}

std::optional<std::string> Cp932ToHost(std::string_view bytes) {
  if (IsAsciiText(bytes)) return std::string(bytes);
  return Convert("UTF-8", "CP932", bytes);
}
