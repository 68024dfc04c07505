/*
 * Makes the leave-queue model, which carries nothing but the received text; the JSON is not parsed
 * here, so text that is not valid JSON is kept as it came.
 */
#include "OvraClientLib/OnLine/OnLineMessage/EventMessage/ChatLeaveQueueMessage.h"

#include "OvraClientLib/OnLine/OnLineMessage/OnlinePayloadField.h"

namespace ovra {

std::shared_ptr<ChatLeaveQueueMessage> ChatLeaveQueueMessage::initMessageWithContent(
    std::string_view content) {
  auto model = std::make_shared<ChatLeaveQueueMessage>();
  model->content = std::string(content);
  return model;
}

const platform::FieldTable<ChatLeaveQueueMessage>& ChatLeaveQueueMessage::fields() {
  static const auto table = platform::FieldTable<ChatLeaveQueueMessage>().field(
      "content", &ChatLeaveQueueMessage::content);
  return table;
}

}  // namespace ovra
