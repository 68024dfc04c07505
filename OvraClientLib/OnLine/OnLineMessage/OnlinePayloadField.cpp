/*
 * Reads single members of an online payload under shared rules: takeAsIs does the type check and
 * conversion, and memberText and fileRef build on it.
 */
#include "OvraClientLib/OnLine/OnLineMessage/OnlinePayloadField.h"

#include <optional>

#include "OvraClientLib/Common/Utils/KoxLibUtils.h"
#include "platform/foundation/Loose.h"

namespace ovra {

platform::Json OnlinePayloadField::parseObject(std::string_view text) {
  std::optional<platform::Json> parsed = platform::parseJsonOptional(text);
  if (!parsed || !parsed->is_object()) return platform::Json::object();
  // The move is explicit because *parsed is not a plain local variable, so returning it would copy
  // the whole tree.
  return std::move(*parsed);
}

std::string OnlinePayloadField::memberText(const platform::Json& payload, std::string_view key) {
  std::string value;
  if (!takeAsIs(payload, key, value)) return "";
  // Blankness decides between all and nothing, with no trimming: "  " gives "", while " a " keeps
  // its spaces.
  return KoxLibUtils::isBlankString(std::string_view(value)) ? std::string() : value;
}

bool OnlinePayloadField::takeAsIs(const platform::Json& payload, std::string_view key,
                                  std::string& out) {
  const platform::Json* member = platform::jsonMember(payload, key);
  if (!member) return false;
  if (member->is_string()) {
    out = member->get<std::string>();
    return true;
  }
  if (member->is_number()) {
    out = platform::loose::textOf(*member);
    return true;
  }
  return false;
}

OnlinePayloadField::FileRef OnlinePayloadField::fileRef(const platform::Json& payload) {
  FileRef ref;
  // The results can be ignored, since a failed read leaves the field at its initial "".
  takeAsIs(payload, "fileKey", ref.fileKey);
  takeAsIs(payload, "fileName", ref.fileName);
  return ref;
}

}  // namespace ovra
