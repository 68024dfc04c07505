// Null-safe accessors on JSON containers (the KoxTool category): never throw, never index
// out of range.
#pragma once

#include <cstddef>
#include <string_view>

#include "platform/foundation/Json.h"

namespace ovra::koxtool {

// The element when array is an array and index is below its size, else nullptr.
inline const platform::Json* kox_ObjectAtIndex(const platform::Json& array, std::size_t index) {
  if (!array.is_array() || index >= array.size()) return nullptr;
  return &array[index];
}

// The value when dict is an object holding key, else nullptr.
inline const platform::Json* kox_ObjectForKey(const platform::Json& dict, std::string_view key) {
  return platform::jsonMember(dict, key);
}

}  // namespace ovra::koxtool
