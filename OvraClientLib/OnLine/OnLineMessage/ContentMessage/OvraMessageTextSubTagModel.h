// One tag of a text-with-tags message: its label and background colour. Made by the online
// dispatch from the JSON texts in OvraMessageTextTagModel::data.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "OvraClientLib/Src/Message/KoxMessageContent.h"

namespace ovra {

class OvraMessageTextSubTagModel : public KoxContentCoding<OvraMessageTextSubTagModel> {
 public:
  static constexpr std::string_view kClassName = "OvraMessageTextSubTagModel";

  std::string text;     // the tag's label
  std::string bgColor;  // its background colour as text

  static const platform::FieldTable<OvraMessageTextSubTagModel>& fields();
  std::string_view className() const override { return kClassName; }
};

}  // namespace ovra
