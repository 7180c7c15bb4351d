#pragma once

// A file name in a JSON line. JSON holds text, and a name on Linux is any
// bytes but "/" and NUL: a name that is UTF-8 goes in as its text alone, as
// a string under its key. One that is not goes in as that string all the
// same, each stretch of bytes that is no character shown as U+FFFD, so that
// every reader of the key keeps working and a person still reads it; and
// beside it, under the key with "_bytes" added, go its exact bytes in
// base64 (RFC 4648, with padding), from which a script gets back the very
// name, since two names may differ only in the bytes shown alike. On
// Windows every name is UTF-16 converted strictly, so the second key never
// appears there.

#include <nlohmann/json.hpp>
#include <optional>
#include <string>

using Json = nlohmann::ordered_json;

// Sets `key` in `line` to `name`, or to null when there is none, and adds
// the exact bytes where the name is no UTF-8.
void PutName(Json& line, const std::string& key, const std::optional<std::string>& name);
