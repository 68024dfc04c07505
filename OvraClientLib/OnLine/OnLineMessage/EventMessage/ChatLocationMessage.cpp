/*
 * Builds the queue position update from the event's JSON, keeping the raw text and the position
 * side by side, and lists both in the field table.
 */
#include "OvraClientLib/OnLine/OnLineMessage/EventMessage/ChatLocationMessage.h"

#include "OvraClientLib/OnLine/OnLineMessage/OnlinePayloadField.h"

namespace ovra {

std::shared_ptr<ChatLocationMessage> ChatLocationMessage::initMessageWithContent(
    std::string_view content) {
  // The parsed object is a temporary that lives until this call returns, so the model must hold
  // copies and no pointers into it.
  return initMessageWithPayload(content, OnlinePayloadField::parseObject(content));
}

std::shared_ptr<ChatLocationMessage> ChatLocationMessage::initMessageWithPayload(
    std::string_view content, const platform::Json& payload) {
  auto model = std::make_shared<ChatLocationMessage>();
  model->content = std::string(content);
  OnlinePayloadField::takeAsIs(payload, "location", model->locationstr);
  return model;
}

const platform::FieldTable<ChatLocationMessage>& ChatLocationMessage::fields() {
  static const auto table = platform::FieldTable<ChatLocationMessage>()
                                .field("content", &ChatLocationMessage::content)
                                .field("locationstr", &ChatLocationMessage::locationstr);
  return table;
}

}  // namespace ovra
