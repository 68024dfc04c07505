/*
 * Makes the offline event's model by copying the received text without parsing it; the copy is
 * needed because a string_view does not own its characters.
 */
#include "OvraClientLib/OnLine/OnLineMessage/EventMessage/ChatOfflineMessage.h"

#include "OvraClientLib/OnLine/OnLineMessage/OnlinePayloadField.h"

namespace ovra {

std::shared_ptr<ChatOfflineMessage> ChatOfflineMessage::initMessageWithContent(
    std::string_view content) {
  auto model = std::make_shared<ChatOfflineMessage>();
  model->content = std::string(content);
  return model;
}

const platform::FieldTable<ChatOfflineMessage>& ChatOfflineMessage::fields() {
  static const auto table =
      platform::FieldTable<ChatOfflineMessage>().field("content", &ChatOfflineMessage::content);
  return table;
}

}  // namespace ovra
