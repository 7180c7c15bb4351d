#pragma once

// Conversion between the host's text encoding (UTF-8 on Linux, for file names
// and the program's texts) and code page 932, the encoding of passwords and of
// the extension stored in a cipher file.

#include <optional>
#include <string>
#include <string_view>

// nullopt when the text holds a character that CP932 cannot hold, or is not
// valid in the host's encoding.
std::optional<std::string> HostToCp932(std::string_view text);
// nullopt when the bytes are not valid CP932.
std::optional<std::string> Cp932ToHost(std::string_view bytes);
