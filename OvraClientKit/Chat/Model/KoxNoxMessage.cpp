/*
 * Reads a record's loosely typed values by testing the type held; text is parsed as JSON anew on
 * each call, and other types give an empty result.
 */
#include "OvraClientKit/Chat/Model/KoxNoxMessage.h"

namespace ovra {

std::string KoxNoxMessage::textOf(const platform::Any& value) {
  if (const auto* text = value.get<std::string>()) return *text;
  return {};
}

std::optional<platform::Json> KoxNoxMessage::jsonOf(const platform::Any& value) {
  if (const auto* json = value.get<platform::Json>()) return *json;
  if (const auto* text = value.get<std::string>()) {
    return platform::parseJsonOptional(*text);
  }
  return std::nullopt;
}

}  // namespace ovra
