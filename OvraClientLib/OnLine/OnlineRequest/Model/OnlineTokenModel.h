// The visitor's messaging credentials, from the result of the visitor-token call.
// accessToken is held in memory only, never persisted.
// Built by the customer-service requests with the field-table mapper (keys = member names).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "OvraClientLib/Src/Message/KoxLibBaseModel.h"

namespace ovra {

class OnlineTokenModel : public KoxModelCoding<OnlineTokenModel> {
 public:
  static constexpr std::string_view kClassName = "OnlineTokenModel";

  std::string accountId;
  std::string appId;
  std::string userId;
  std::string accessToken;
  std::string endpointId;

  static const platform::FieldTable<OnlineTokenModel>& fields();
  std::string_view className() const override { return kClassName; }
};

}  // namespace ovra
