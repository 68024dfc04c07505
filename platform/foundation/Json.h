// JSON helpers on nlohmann-json that never throw: parse to Expected, dump with invalid
// UTF-8 replaced, and member getters that return nullopt on a missing key or wrong type.
// Every JSON text that comes from outside is parsed here, under a size and a nesting limit:
// copying, comparing and dumping a value recurse once per level, so a value that passed the
// parser is safe to handle everywhere.
// For lenient conversions (numbers as text, "YES" as true) see Loose.h; for models see
// FieldTable.h.
//
//   auto j = parseJson(body);
//   if (!j) return j.error();
//   std::optional<std::string> id = jsonString(*j, "msgId");
//   const Json* data = jsonMember(*j, "data");
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "platform/foundation/Expected.h"

namespace ovra::platform {

using Json = nlohmann::json;

// Limits of one parse. 32 levels: the deepest real payload (a record whose content carries a
// reply with its own extra) nests under ten, and 32 frames of recursion cost nothing.
// 8 MiB: above the largest REST reply the client accepts and far above one MQTT message.
struct JsonLimits {
  static constexpr int kDefaultMaxDepth = 32;
  static constexpr std::size_t kDefaultMaxBytes = 8u * 1024u * 1024u;
  int maxDepth = kDefaultMaxDepth;  // arrays and objects inside one another
  std::size_t maxBytes = kDefaultMaxBytes;

  // For files this process wrote itself (settings, secrets): their values may nest outside
  // values a few levels deeper, and refusing one would set the whole file aside.
  static JsonLimits ownFile() { return JsonLimits{128, std::size_t{64} << 20}; }
};

// Parses text; the error says where parsing stopped or which limit it passed (never echoes
// the text). Nothing of a refused text is kept.
Expected<Json> parseJson(std::string_view text, const JsonLimits& limits = {});
// Parses text; nullopt when it is not JSON or passes a limit.
std::optional<Json> parseJsonOptional(std::string_view text, const JsonLimits& limits = {});
// Texts this thread's parser refused for passing a limit, counted since the thread began.
// A decoder reads it before and after one payload, so a limit passed in any inner layer
// drops the whole payload instead of leaving a half-decoded value.
std::uint64_t jsonLimitRefusals();
// Parses text and requires an object.
Expected<Json> parseJsonObject(std::string_view text, const JsonLimits& limits = {});
// Serialises j; indent < 0 gives one line. Invalid UTF-8 in strings becomes U+FFFD.
std::string dumpJson(const Json& j, int indent = -1);

// Pointer to obj[key], or nullptr when obj is not an object or has no such key.
const Json* jsonMember(const Json& obj, std::string_view key);
// Strict typed getters (no conversion): nullopt when missing or of another type.
std::optional<std::string> jsonString(const Json& obj, std::string_view key);
std::optional<std::int64_t> jsonInt(const Json& obj, std::string_view key);  // integral only
std::optional<double> jsonDouble(const Json& obj, std::string_view key);     // any number
std::optional<bool> jsonBool(const Json& obj, std::string_view key);
// Member when it is an object / an array, else nullptr.
const Json* jsonObject(const Json& obj, std::string_view key);
const Json* jsonArray(const Json& obj, std::string_view key);

}  // namespace ovra::platform
