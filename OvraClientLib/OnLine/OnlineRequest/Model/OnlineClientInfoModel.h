// An agent's (or robot's) card, from the result of the agent-info call.
// Built by the customer-service requests with the field-table mapper (keys = member names).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "OvraClientLib/Src/Message/KoxLibBaseModel.h"

namespace ovra {

class OnlineClientInfoModel : public KoxModelCoding<OnlineClientInfoModel> {
 public:
  static constexpr std::string_view kClassName = "OnlineClientInfoModel";

  std::string avatar;
  std::string nickName;

  static const platform::FieldTable<OnlineClientInfoModel>& fields();
  std::string_view className() const override { return kClassName; }
};

}  // namespace ovra
