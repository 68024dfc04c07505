/*
 * Makes the online event's model from the received text alone; no member of the JSON is read, so
 * the content of the payload cannot make building fail.
 */
#include "OvraClientLib/OnLine/OnLineMessage/EventMessage/ChatOnlineMessage.h"

#include "OvraClientLib/OnLine/OnLineMessage/OnlinePayloadField.h"

namespace ovra {

std::shared_ptr<ChatOnlineMessage> ChatOnlineMessage::initMessageWithContent(
    std::string_view content) {
  auto model = std::make_shared<ChatOnlineMessage>();
  model->content = std::string(content);
  return model;
}

const platform::FieldTable<ChatOnlineMessage>& ChatOnlineMessage::fields() {
  static const auto table =
      platform::FieldTable<ChatOnlineMessage>().field("content", &ChatOnlineMessage::content);
  return table;
}

}  // namespace ovra
