// A text with tags (online messageType 30, envelope type "MessageTextTag"): the text, the
// tags as JSON texts (data) and the tags made from them (tags). Built by the online dispatch.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "OvraClientLib/OnLine/OnLineMessage/ContentMessage/OvraMessageTextSubTagModel.h"
#include "OvraClientLib/Src/Message/KoxMessageContent.h"
#include "platform/foundation/Json.h"

namespace ovra {

class OvraMessageTextTagModel : public KoxContentCoding<OvraMessageTextTagModel> {
 public:
  static constexpr std::string_view kClassName = "OvraMessageTextTagModel";

  std::string text;
  std::vector<std::string> data;  // one tag's JSON text each
  std::vector<std::shared_ptr<OvraMessageTextSubTagModel>> tags;

  // The model mapped from the payload's "content" object (given as JSON text or as an
  // object), with tags made from data in order; elements that are no tag object are
  // skipped. Null when content is not an object.
  static std::shared_ptr<OvraMessageTextTagModel> modelWithContent(const platform::Json& content);

  static const platform::FieldTable<OvraMessageTextTagModel>& fields();
  std::string_view className() const override { return kClassName; }
};

}  // namespace ovra
