/*
 * Builds the model for a visitor waiting in the queue, either from the JSON text or from a payload
 * the caller has parsed already.
 */
#include "OvraClientLib/OnLine/OnLineMessage/EventMessage/ChatQueueMessage.h"

#include "OvraClientLib/OnLine/OnLineMessage/OnlinePayloadField.h"

namespace ovra {

std::shared_ptr<ChatQueueMessage> ChatQueueMessage::initMessageWithContent(
    std::string_view content) {
  return initMessageWithPayload(content, OnlinePayloadField::parseObject(content));
}

std::shared_ptr<ChatQueueMessage> ChatQueueMessage::initMessageWithPayload(
    std::string_view content, const platform::Json& payload) {
  auto model = std::make_shared<ChatQueueMessage>();
  model->content = std::string(content);
  // Only "location" is read. If it is missing, locationstr stays empty, so an empty string means
  // that no position was given, not that the visitor is first.
  OnlinePayloadField::takeAsIs(payload, "location", model->locationstr);
  return model;
}

const platform::FieldTable<ChatQueueMessage>& ChatQueueMessage::fields() {
  static const auto table = platform::FieldTable<ChatQueueMessage>()
                                .field("content", &ChatQueueMessage::content)
                                .field("locationstr", &ChatQueueMessage::locationstr);
  return table;
}

}  // namespace ovra
