// Lookups and JSON conversions the kit adds to dictionaries, arrays and every object: they
// answer nothing (nullptr, false, "") for a value of the wrong type, a missing key or an
// index out of range, and never throw.
//
//   const Json* name = lookup::by_ObjectForKey(payload, "name");
//   std::string text = lookup::stringValue(payload["count"]);   // "5", "" for "<null>"
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "platform/foundation/Json.h"

namespace ovra::kit::lookup {

using platform::Json;

// The value under key when value is an object holding it, else nullptr.
const Json* by_ObjectForKey(const Json& value, std::string_view key);
// True only when value is an object holding key.
bool dictionaryContainsKey(const Json& value, std::string_view key);
// The element when value is an array longer than index, else nullptr.
const Json* by_ObjectAtIndex(const Json& value, std::size_t index);
// The array of the main resource folder's "<name>.plist"; an empty array when it is missing
// or holds no array.
Json readPlistFileWithFileName(std::string_view name);
// The dictionary or array of JSON text; nullopt for no text, a parse error or a bare value.
std::optional<Json> dictionaryWithJsonString(const std::optional<std::string>& text);
std::optional<Json> dictionaryWithJsonString(std::string_view text);
inline std::optional<Json> dictionaryWithJsonString(const std::string& text) {
  return dictionaryWithJsonString(std::string_view(text));
}
// Pretty-printed JSON text of an object or array; nullopt for other values.
std::optional<std::string> jsonString(const Json& value);
std::optional<std::string> jsonStr(const Json& value);
// The same as bytes.
std::optional<std::string> jsonData(const Json& value);
// "%@" of the value, but "" for null and for the texts "null", "(null)" and "<null>".
std::string stringValue(const Json& value);

}  // namespace ovra::kit::lookup
