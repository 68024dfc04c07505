#include "OvraClientKit/Category/JsonLookup.h"

#include "platform/foundation/Loose.h"
#include "platform/foundation/PropertyList.h"
#include "platform/foundation/ResourceBundle.h"

namespace ovra::kit::lookup {

const Json* by_ObjectForKey(const Json& value, std::string_view key) {
  return platform::jsonMember(value, key);
}

bool dictionaryContainsKey(const Json& value, std::string_view key) {
  return by_ObjectForKey(value, key) != nullptr;
}

const Json* by_ObjectAtIndex(const Json& value, std::size_t index) {
  if (!value.is_array() || index >= value.size()) return nullptr;
  return &value[index];
}

Json readPlistFileWithFileName(std::string_view name) {
  auto path = platform::ResourceBundle::main().pathForResource(name, "plist");
  if (!path) return Json::array();
  auto list = platform::readPropertyList(*path);
  return list && list->is_array() ? std::move(*list) : Json::array();
}

std::optional<Json> dictionaryWithJsonString(const std::optional<std::string>& text) {
  if (!text) return std::nullopt;
  return dictionaryWithJsonString(std::string_view(*text));
}

std::optional<Json> dictionaryWithJsonString(std::string_view text) {
  auto parsed = platform::parseJsonOptional(text);
  // A bare value (5, "x", true) is no dictionary or array: nothing.
  if (parsed && !parsed->is_object() && !parsed->is_array()) return std::nullopt;
  return parsed;
}

std::optional<std::string> jsonString(const Json& value) {
  if (!value.is_object() && !value.is_array()) return std::nullopt;
  return platform::dumpJson(value, 2);
}

std::optional<std::string> jsonStr(const Json& value) { return jsonString(value); }

std::optional<std::string> jsonData(const Json& value) { return jsonString(value); }

std::string stringValue(const Json& value) {
  if (value.is_null()) return {};
  if (value.is_string()) {
    const auto& text = value.get_ref<const std::string&>();
    if (text == "null" || text == "(null)" || text == "<null>") return {};
  }
  return platform::loose::textOf(value);
}

}  // namespace ovra::kit::lookup
