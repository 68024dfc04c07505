/*
 * Turns a JSON array of chat history entries into shared record objects. modelsWithArray walks the
 * array and hands each element to the field table, which ties JSON names to the model's members.
 */
#include "OvraClientLib/OnLine/OnlineRequest/Model/OnlineChatRecordModel.h"

namespace ovra {

std::vector<std::shared_ptr<OnlineChatRecordModel>> OnlineChatRecordModel::modelsWithArray(
    const platform::Json& array) {
  std::vector<std::shared_ptr<OnlineChatRecordModel>> records;
  // Anything but an array, null included, gives an empty list rather than an error.
  if (!array.is_array()) return records;
  for (const platform::Json& element : array) {
    // Elements for which make yields no record are skipped, and the rest keep their order.
    // Positions can therefore shift: if the second of three elements yields nothing, the third
    // ends up at index 1, so don't match records to the array by index.
    if (auto record = fields().make(element)) records.push_back(std::move(record));
  }
  return records;
}

const platform::FieldTable<OnlineChatRecordModel>& OnlineChatRecordModel::fields() {
  // Built once on first use and then shared by later calls, which saves rebuilding it for each
  // element in the loop above. The string in a row is the JSON name and the pointer is the member
  // it belongs to; a new member needs its own row here to be part of the table, and renaming a
  // member must leave the string alone.
  static const auto table =
      platform::FieldTable<OnlineChatRecordModel>()
          .field("join", &OnlineChatRecordModel::join)
          .field("type", &OnlineChatRecordModel::type)
          .field("mainUniqueId", &OnlineChatRecordModel::mainUniqueId)
          .field("uniqueId", &OnlineChatRecordModel::uniqueId)
          .field("enterpriseId", &OnlineChatRecordModel::enterpriseId)
          .field("senderType", &OnlineChatRecordModel::senderType)
          .field("messageType", &OnlineChatRecordModel::messageType)
          .field("sender", &OnlineChatRecordModel::sender)
          .field("sendName", &OnlineChatRecordModel::sendName)
          .field("cno", &OnlineChatRecordModel::cno)
          .field("clientName", &OnlineChatRecordModel::clientName)
          .field("visitorId", &OnlineChatRecordModel::visitorId)
          .field("visitorName", &OnlineChatRecordModel::visitorName)
          .field("url", &OnlineChatRecordModel::url)
          .field("content", &OnlineChatRecordModel::content)
          .field("fileKey", &OnlineChatRecordModel::fileKey)
          .field("fileName", &OnlineChatRecordModel::fileName)
          .field("robotId", &OnlineChatRecordModel::robotId)
          .field("robotName", &OnlineChatRecordModel::robotName)
          .field("robotProvider", &OnlineChatRecordModel::robotProvider)
          .field("sendStatus", &OnlineChatRecordModel::sendStatus)
          .field("sensitiveWord", &OnlineChatRecordModel::sensitiveWord)
          .field("failReason", &OnlineChatRecordModel::failReason)
          .field("botAnswerUniqueId", &OnlineChatRecordModel::botAnswerUniqueId)
          .field("botFaqMatchLevel", &OnlineChatRecordModel::botFaqMatchLevel)
          .field("createTime", &OnlineChatRecordModel::createTime)
          .field("robotAvatar", &OnlineChatRecordModel::robotAvatar)
          .field("clientAvatar", &OnlineChatRecordModel::clientAvatar)
          .field("nickName", &OnlineChatRecordModel::nickName)
          .field("robotNickName", &OnlineChatRecordModel::robotNickName)
          .field("botAnswer", &OnlineChatRecordModel::botAnswer)
          .field("alreadyInvestigation", &OnlineChatRecordModel::alreadyInvestigation)
          .field("repliedMessage", &OnlineChatRecordModel::repliedMessage);
  return table;
}

}  // namespace ovra
