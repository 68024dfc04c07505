#pragma once
// Small value helpers shared by the service's parts: the wall clock as the wire dates it, and a
// JSON value read as the text a client would have sent.

#include <cstdint>
#include <string>

#include <nlohmann/json.hpp>

namespace devservice {

// Milliseconds since the epoch.
std::int64_t nowMs();
// A string as is, null as "", anything else as its JSON text.
std::string textOf(const nlohmann::json& value);

}  // namespace devservice
