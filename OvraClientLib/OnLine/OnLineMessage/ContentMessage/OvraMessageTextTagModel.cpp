/*
 * Builds a text-with-tags model in two passes: the outer object is mapped through the field table,
 * then each JSON text in data becomes a tag. objectOf serves both passes, as the outer content may
 * be an object or its text.
 */
#include "OvraClientLib/OnLine/OnLineMessage/ContentMessage/OvraMessageTextTagModel.h"

#include <optional>

namespace ovra {

namespace {

// An object given as itself or as its JSON text.
std::optional<platform::Json> objectOf(const platform::Json& value) {
  if (value.is_object()) return value;
  if (!value.is_string()) return std::nullopt;
  std::optional<platform::Json> parsed = platform::parseJsonOptional(value.get<std::string>());
  // Just one level of text is unwrapped: text that parses to another string, array or number is
  // refused.
  if (!parsed || !parsed->is_object()) return std::nullopt;
  return parsed;
}

}  // namespace

std::shared_ptr<OvraMessageTextTagModel> OvraMessageTextTagModel::modelWithContent(
    const platform::Json& content) {
  std::optional<platform::Json> object = objectOf(content);
  if (!object) return nullptr;
  auto model = fields().make(*object);
  // "tags" is itself a table key, so make may have filled it from the payload; without clearing,
  // those would precede the tags built from data.
  model->tags.clear();
  for (const std::string& tagText : model->data) {
    std::optional<platform::Json> tag = objectOf(platform::Json(tagText));
    // Skipping keeps the order but not the positions: if data[0] is no object, tags[0] comes from
    // data[1].
    if (!tag) continue;
    model->tags.push_back(OvraMessageTextSubTagModel::fields().make(*tag));
  }
  return model;
}

const platform::FieldTable<OvraMessageTextTagModel>& OvraMessageTextTagModel::fields() {
  static const auto table = platform::FieldTable<OvraMessageTextTagModel>()
                                .field("text", &OvraMessageTextTagModel::text)
                                .field("data", &OvraMessageTextTagModel::data)
                                .field("tags", &OvraMessageTextTagModel::tags);
  return table;
}

}  // namespace ovra
