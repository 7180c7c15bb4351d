#pragma once

// The restoration run: checks the password against every marked cipher file,
// then writes each file's body back into DestDir under its stored extension
// and time. Cipher files are only read, and nothing is written outside
// DestDir.

#include <optional>
#include <string>
#include <string_view>

#include "app/shared_state.h"
#include "app/window_operations.h"
#include "platform/file_services.h"

// The name, not a path, that the cipher file at `cipherPath` is restored to in
// DestDir under `storedExtension` (CP932 bytes, as stored), or nullopt when
// that extension is refused for reaching out of DestDir or naming no file.
std::optional<std::string> RestoredName(const std::string& cipherPath,
                                        std::string_view storedExtension);

void RestorationRun(SharedState& state, WindowOperations& window, FileServices& files);
