/*
 * Maps the quoted message that OnlineChatRecordModel holds in repliedMessage.
 */
#include "OvraClientLib/OnLine/OnlineRequest/Model/RepliedMessageModel.h"

namespace ovra {

const platform::FieldTable<RepliedMessageModel>& RepliedMessageModel::fields() {
  // createTime, messageType and senderType are integers here but text in OnlineChatRecordModel, so
  // the two cannot be compared without converting one side. The message's own id is also under
  // another key: messageUniqueId here, uniqueId there.
  static const auto table = platform::FieldTable<RepliedMessageModel>()
                                .field("content", &RepliedMessageModel::content)
                                .field("createTime", &RepliedMessageModel::createTime)
                                .field("fileKey", &RepliedMessageModel::fileKey)
                                .field("fileName", &RepliedMessageModel::fileName)
                                .field("mainUniqueId", &RepliedMessageModel::mainUniqueId)
                                .field("messageType", &RepliedMessageModel::messageType)
                                .field("messageUniqueId", &RepliedMessageModel::messageUniqueId)
                                .field("sender", &RepliedMessageModel::sender)
                                .field("senderAvatar", &RepliedMessageModel::senderAvatar)
                                .field("senderName", &RepliedMessageModel::senderName)
                                .field("senderType", &RepliedMessageModel::senderType);
  // A reference to the static table, valid until the process exits.
  return table;
}

}  // namespace ovra
