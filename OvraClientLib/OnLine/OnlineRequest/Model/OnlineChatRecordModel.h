// One stored message of the conversation: an element of the history call's result, or
// the chat-info call's result. Every member is text except the quoted message.
// Built by the customer-service requests with the field-table mapper (keys = member names).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "OvraClientLib/OnLine/OnlineRequest/Model/RepliedMessageModel.h"
#include "OvraClientLib/Src/Message/KoxLibBaseModel.h"

namespace ovra {

class OnlineChatRecordModel : public KoxModelCoding<OnlineChatRecordModel> {
 public:
  static constexpr std::string_view kClassName = "OnlineChatRecordModel";

  std::string join;
  std::string type;
  std::string mainUniqueId;
  std::string uniqueId;
  std::string enterpriseId;
  std::string senderType;
  std::string messageType;
  std::string sender;
  std::string sendName;
  std::string cno;
  std::string clientName;
  std::string visitorId;
  std::string visitorName;
  std::string url;
  std::string content;
  std::string fileKey;
  std::string fileName;
  std::string robotId;
  std::string robotName;
  std::string robotProvider;
  std::string sendStatus;
  std::string sensitiveWord;
  std::string failReason;
  std::string botAnswerUniqueId;
  std::string botFaqMatchLevel;
  std::string createTime;
  std::string robotAvatar;
  std::string clientAvatar;
  std::string nickName;
  std::string robotNickName;
  std::string botAnswer;
  std::string alreadyInvestigation;
  std::shared_ptr<RepliedMessageModel> repliedMessage;

  // One record per object element of a result array, in order; other elements are skipped.
  static std::vector<std::shared_ptr<OnlineChatRecordModel>> modelsWithArray(
      const platform::Json& array);

  static const platform::FieldTable<OnlineChatRecordModel>& fields();
  std::string_view className() const override { return kClassName; }
};

}  // namespace ovra
