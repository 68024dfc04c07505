// The envelope every message travels in between the two libraries and the kit: ids, the
// type string the kit switches on, sender/receiver, origin, status, time and the content.
// Made by senders and the downstream decoder; shared (std::shared_ptr) once handed on.
//
//   auto m = std::make_shared<OvraMessage>(uuid, "", "text", me, peer,
//                                          KoxTextMessage::initMessageWithContent("hi"),
//                                          3, 0, nowMs);
//   if (auto text = m->contentAs<KoxTextMessage>()) show(text->content);
//   if (const auto* answers = m->robotAnswers()) ...   // "RobotRichMessage", "...14"
//   if (const auto* raw = m->rawContent()) ...         // "unSupport"
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "OvraClientLib/Src/Message/KoxMessageContent.h"
#include "platform/foundation/Json.h"

namespace ovra {

// One element of a robot answer (customer-service layer).
class CombinationMessage;

// What an envelope's content holds: a content object (null when absent), the elements of a
// robot answer ("RobotRichMessage14", "RobotRichMessage"), or the raw wire "content" value
// of an "unSupport" message (text or object).
using OvraRobotAnswerList = std::vector<std::shared_ptr<CombinationMessage>>;
using OvraMessageContent =
    std::variant<std::shared_ptr<KoxMessageContent>, OvraRobotAnswerList, platform::Json>;

class OvraMessage {
 public:
  std::int32_t messageType = -1;  // set by updateSenderType; nothing reads it
  std::string messageUUID;
  std::string msg_id;
  std::string type;
  std::string senderId;
  std::string receiverId;
  OvraMessageContent content;
  std::int64_t msg_from = 0;  // 1 messaging client, 3 customer-service layer
  std::int64_t status = 0;    // 2 once acknowledged
  double timestamp = 0;       // milliseconds since 1970

  // initWithOption:msg_id:type:senderId:receiverId:content:msg_from:status:timestamp:
  OvraMessage(std::string messageUUID, std::string msg_id, std::string type, std::string senderId,
              std::string receiverId, OvraMessageContent content, std::int64_t msg_from,
              std::int64_t status, double timestamp);
  // The same with a content object of any content class (or nullptr: no content).
  template <class C>
  requires std::is_base_of_v<KoxMessageContent, C> OvraMessage(
      std::string messageUUID, std::string msg_id, std::string type, std::string senderId,
      std::string receiverId, std::shared_ptr<C> content, std::int64_t msg_from,
      std::int64_t status, double timestamp)
      : OvraMessage(std::move(messageUUID), std::move(msg_id), std::move(type), std::move(senderId),
                    std::move(receiverId),
                    OvraMessageContent(std::shared_ptr<KoxMessageContent>(std::move(content))),
                    msg_from, status, timestamp) {}
  OvraMessage(std::string messageUUID, std::string msg_id, std::string type, std::string senderId,
              std::string receiverId, std::nullptr_t, std::int64_t msg_from, std::int64_t status,
              double timestamp)
      : OvraMessage(std::move(messageUUID), std::move(msg_id), std::move(type), std::move(senderId),
                    std::move(receiverId), std::shared_ptr<KoxMessageContent>{}, msg_from, status,
                    timestamp) {}

  // "text", "image", "voice", "video", "file", "lbs", "private" (KoxNotifyMessage) by the
  // content's class (subclasses match their ancestor); anything else "unKown".
  static std::string getMessageType(const KoxMessageContent* content);
  static std::string getMessageType(const std::shared_ptr<KoxMessageContent>& content) {
    return getMessageType(content.get());
  }

  void updateSenderType(std::int32_t senderType) { messageType = senderType; }

  // The content object, or null when content holds something else or nothing.
  std::shared_ptr<KoxMessageContent> contentObject() const;
  // The content object as T, or null.
  template <class T>
  std::shared_ptr<T> contentAs() const {
    return std::dynamic_pointer_cast<T>(contentObject());
  }
  // The robot answer elements, or nullptr.
  const OvraRobotAnswerList* robotAnswers() const {
    return std::get_if<OvraRobotAnswerList>(&content);
  }
  // The raw content of an "unSupport" message, or nullptr.
  const platform::Json* rawContent() const { return std::get_if<platform::Json>(&content); }
};

}  // namespace ovra
