// Property lists (XML or binary, as hosts write them) read into JSON values
// on libplist: dictionaries become objects, arrays arrays, strings, integers, reals and
// booleans themselves, dates ISO 8601 text ("2024-05-01T08:00:00Z") and data Base64 text.
// Input is capped in size and nesting; anything malformed is an error, never a partial value.
//
//   auto info = readPropertyList(bundle / "Info.plist");
//   if (!info) return info.error();
//   std::optional<std::string> v = jsonString(*info, "CFBundleShortVersionString");
#pragma once

#include <cstddef>
#include <filesystem>
#include <string_view>

#include "platform/foundation/Expected.h"
#include "platform/foundation/Json.h"

namespace ovra::platform {

// Largest property list accepted by default (resource files are a few kilobytes).
inline constexpr std::size_t kMaxPropertyListBytes = std::size_t{1} << 20;
// Deepest nesting of arrays and dictionaries accepted.
inline constexpr int kMaxPropertyListDepth = 64;

// Parses the bytes of an XML or binary property list. Errors: empty, over maxBytes, not a
// property list, nested deeper than kMaxPropertyListDepth, a string that is not UTF-8.
Expected<Json> parsePropertyList(std::string_view bytes,
                                 std::size_t maxBytes = kMaxPropertyListBytes);
// Reads and parses a regular file (symlinks refused, as readFile does).
Expected<Json> readPropertyList(const std::filesystem::path& file,
                                std::size_t maxBytes = kMaxPropertyListBytes);

}  // namespace ovra::platform
