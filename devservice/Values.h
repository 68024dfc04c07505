#pragma once
// Small value helpers shared by the service's parts: the wall clock as the wire dates it, a
// JSON value read as the text a client would have sent, and bytes that JSON cannot hold.

#include <cstdint>
#include <string>

#include <nlohmann/json.hpp>

namespace devservice {

// Milliseconds since the epoch.
std::int64_t nowMs();
// A string as is, null as "", anything else as its JSON text.
std::string textOf(const nlohmann::json& value);
// Whether text is valid UTF-8 (JSON strings must be).
bool isUtf8(const std::string& text);
// text with every byte that is not UTF-8 replaced by U+FFFD.
std::string utf8Replaced(const std::string& text);
// Lower-case hex of every byte.
std::string hexOf(const std::string& bytes);

}  // namespace devservice
