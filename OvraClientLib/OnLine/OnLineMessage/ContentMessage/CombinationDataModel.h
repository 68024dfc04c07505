// One group of questions inside a robot answer element (CombinationMessage::data): its title
// and questions, plus the display values the row layout writes.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "OvraClientLib/OnLine/OnLineMessage/OnlineRect.h"
#include "OvraClientLib/Src/Message/KoxMessageContent.h"
#include "platform/foundation/Json.h"

namespace ovra {

class CombinationDataModel : public KoxContentCoding<CombinationDataModel> {
 public:
  static constexpr std::string_view kClassName = "CombinationDataModel";

  std::string name;                                 // the group's title
  platform::Json topics = platform::Json::array();  // the group's questions
  OnlineRect contentF;                              // row layout
  double tableViewH = 0;                            // row layout

  static const platform::FieldTable<CombinationDataModel>& fields();
  std::string_view className() const override { return kClassName; }
};

}  // namespace ovra
