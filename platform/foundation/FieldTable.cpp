/*
 * Converts single JSON values into C++ members for the field tables. Each decoder tests for null
 * first, then for the types it can use, and hands the conversion itself to the loose helpers; any
 * other type falls through without touching the member. isEmptyValue serves the encoding side
 * instead.
 */
#include "platform/foundation/FieldTable.h"

#include "platform/foundation/Loose.h"

namespace ovra::platform::fieldrules {

void decodeText(std::string& out, const Json& value) {
  if (value.is_null()) {
    out.clear();
  } else if (value.is_string() || value.is_number() || value.is_boolean()) {
    out = loose::textOf(value);
  }
}

void decodeInteger(std::int64_t& out, const Json& value) {
  if (value.is_null()) {
    out = 0;
  } else if (value.is_number() || value.is_string() || value.is_boolean()) {
    out = loose::integerOf(value);
  }
}

void decodeDouble(double& out, const Json& value) {
  if (value.is_null()) {
    out = 0.0;
  } else if (value.is_number() || value.is_string() || value.is_boolean()) {
    out = loose::doubleOf(value);
  }
}

void decodeBool(bool& out, const Json& value) {
  if (value.is_null()) {
    out = false;
  } else if (value.is_number() || value.is_string() || value.is_boolean()) {
    out = loose::boolOf(value);
  }
}

void decodeTextArray(std::vector<std::string>& out, const Json& value) {
  if (value.is_null()) {
    out.clear();
    return;
  }
  if (!value.is_array()) return;
  // Built aside and moved in at the end, so the array replaces the old contents rather than adding
  // to them. Null, array and object items are skipped, so later items move up: ["a", null, "b"]
  // yields two entries.
  std::vector<std::string> items;
  items.reserve(value.size());
  for (const auto& item : value) {
    if (item.is_string() || item.is_number() || item.is_boolean())
      items.push_back(loose::textOf(item));
  }
  out = std::move(items);
}

void decodeIntegerArray(std::vector<std::int64_t>& out, const Json& value) {
  if (value.is_null()) {
    out.clear();
    return;
  }
  if (!value.is_array()) return;
  std::vector<std::int64_t> items;
  items.reserve(value.size());
  for (const auto& item : value) {
    if (item.is_string() || item.is_number() || item.is_boolean())
      items.push_back(loose::integerOf(item));
  }
  out = std::move(items);
}

// A 0 or false dropped on encoding is not restored by FieldTable::decode, which skips absent keys;
// the target keeps what it already held.
bool isEmptyValue(const Json& value) {
  switch (value.type()) {
    case Json::value_t::null:
      return true;
    case Json::value_t::string:
      return value.get_ref<const std::string&>().empty();
    case Json::value_t::array:
    case Json::value_t::object:
      return value.empty();
    case Json::value_t::boolean:
      return !value.get<bool>();
    case Json::value_t::number_float:
      return value.get<double>() == 0.0;
    case Json::value_t::number_integer:
    case Json::value_t::number_unsigned:
      // A huge unsigned value may turn negative when read as int64, but never becomes 0, so both
      // integer types can share this test.
      return value.get<std::int64_t>() == 0;
    default:
      return false;
  }
}

}  // namespace ovra::platform::fieldrules
