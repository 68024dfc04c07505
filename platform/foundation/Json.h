// JSON helpers on nlohmann-json that never throw: parse to Expected, dump with invalid
// UTF-8 replaced, and member getters that return nullopt on a missing key or wrong type.
// For lenient conversions (numbers as text, "YES" as true) see Loose.h; for models see
// FieldTable.h.
//
//   auto j = parseJson(body);
//   if (!j) return j.error();
//   std::optional<std::string> id = jsonString(*j, "msgId");
//   const Json* data = jsonMember(*j, "data");
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "platform/foundation/Expected.h"

namespace ovra::platform {

using Json = nlohmann::json;

// Parses text; the error says where parsing stopped (never echoes the text).
Expected<Json> parseJson(std::string_view text);
// Parses text; nullopt when it is not JSON.
std::optional<Json> parseJsonOptional(std::string_view text);
// Parses text and requires an object.
Expected<Json> parseJsonObject(std::string_view text);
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
