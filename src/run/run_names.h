#pragma once

// The names a run takes: which names are sources and which cipher files, the
// cipher file a source is written to, and the name a cipher file is
// restored to from its stored extension.

#include <optional>
#include <string>
#include <string_view>

#include "format/cipher_layout.h"

// Whether a name's extension, upper-cased, is one of a source (.TXT, .HTML,
// .HTM, .JAVA, .PAS, .RTF, .C, .CPP) or of a cipher file (.CIP).
bool IsSourceName(std::string_view name);
bool IsCipherName(std::string_view name);

// The name, not a path, that the cipher file `cipherName` is restored to
// under `storedExtension` (CP932 bytes, as stored), or nullopt when that
// extension is refused for reaching out of the folder or naming no file.
std::optional<std::string> RestoredName(const std::string& cipherName,
                                        std::string_view storedExtension);

// A source's cipher file name: its name with the extension replaced by ".CIP".
std::string CipherName(const std::string& sourceName);
