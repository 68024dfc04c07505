// A quoted message: inside a history row and inside a rich-text message.
// Built by the customer-service requests with the field-table mapper (keys = member names).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "OvraClientLib/Src/Message/KoxLibBaseModel.h"

namespace ovra {

class RepliedMessageModel : public KoxModelCoding<RepliedMessageModel> {
 public:
  static constexpr std::string_view kClassName = "RepliedMessageModel";

  std::string content;
  std::int64_t createTime = 0;
  std::string fileKey;
  std::string fileName;
  std::string mainUniqueId;
  std::int64_t messageType = 0;
  std::string messageUniqueId;
  std::string sender;
  std::string senderAvatar;
  std::string senderName;
  std::int64_t senderType = 0;

  static const platform::FieldTable<RepliedMessageModel>& fields();
  std::string_view className() const override { return kClassName; }
};

}  // namespace ovra
