/*
 * Fills the message envelope, names the type of a content object and hands that object out. The
 * content is a variant of a content object, a robot answer list or raw JSON, and contentAs in the
 * header goes through contentObject, so it yields null for the other two.
 */
#include "OvraClientLib/Src/Message/OvraMessage.h"

#include <utility>

#include "OvraClientLib/Src/Message/KoxFileMessage.h"
#include "OvraClientLib/Src/Message/KoxImageMessage.h"
#include "OvraClientLib/Src/Message/KoxLbsMessage.h"
#include "OvraClientLib/Src/Message/KoxNotifyMessage.h"
#include "OvraClientLib/Src/Message/KoxTextMessage.h"
#include "OvraClientLib/Src/Message/KoxVideoMessage.h"
#include "OvraClientLib/Src/Message/KoxVoiceMessage.h"

namespace ovra {

OvraMessage::OvraMessage(std::string messageUUID, std::string msg_id, std::string type,
                         std::string senderId, std::string receiverId, OvraMessageContent content,
                         std::int64_t msg_from, std::int64_t status, double timestamp)
    : messageUUID(std::move(messageUUID)),
      msg_id(std::move(msg_id)),
      type(std::move(type)),
      senderId(std::move(senderId)),
      receiverId(std::move(receiverId)),
      content(std::move(content)),
      msg_from(msg_from),
      status(status),
      timestamp(timestamp) {}

// The casts run in order and the first match wins. A null pointer fails each cast and so ends as
// "unKown"; that spelling is the returned value, so changing it affects whoever compares it.
std::string OvraMessage::getMessageType(const KoxMessageContent* content) {
  if (dynamic_cast<const KoxTextMessage*>(content)) return "text";
  if (dynamic_cast<const KoxImageMessage*>(content)) return "image";
  if (dynamic_cast<const KoxVoiceMessage*>(content)) return "voice";
  if (dynamic_cast<const KoxVideoMessage*>(content)) return "video";
  if (dynamic_cast<const KoxFileMessage*>(content)) return "file";
  if (dynamic_cast<const KoxLbsMessage*>(content)) return "lbs";
  if (dynamic_cast<const KoxNotifyMessage*>(content)) return "private";
  return "unKown";
}

// The caller gets a share in the ownership, so the object stays alive even if the envelope goes
// first.
std::shared_ptr<KoxMessageContent> OvraMessage::contentObject() const {
  if (const auto* object = std::get_if<std::shared_ptr<KoxMessageContent>>(&content)) {
    return *object;
  }
  return nullptr;
}

}  // namespace ovra
