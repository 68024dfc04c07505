// The content block of the survey configuration: option groups and the raw star and text
// lists the service sends beside them.
#pragma once

#include <memory>
#include <string_view>
#include <vector>

#include "OvraClientKit/Chat/Model/OvraSatisfactionOptionsModel.h"
#include "OvraClientLib/Src/Message/KoxLibBaseModel.h"
#include "platform/foundation/Json.h"

namespace ovra {

class OvraSatisfactionContentModel : public KoxModelCoding<OvraSatisfactionContentModel> {
 public:
  static constexpr std::string_view kClassName = "OvraSatisfactionContentModel";

  std::vector<std::shared_ptr<OvraSatisfactionOptionsModel>> options;
  platform::Json star;  // array
  platform::Json text;  // array

  static const platform::FieldTable<OvraSatisfactionContentModel>& fields();
  std::string_view className() const override { return kClassName; }
};

}  // namespace ovra
