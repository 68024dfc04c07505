/*
 * Makes the session-opened model, whose single field is the unparsed event text, and gives the
 * one-entry table that describes it.
 */
#include "OvraClientLib/OnLine/OnLineMessage/EventMessage/ChatOpenMessage.h"

#include "OvraClientLib/OnLine/OnLineMessage/OnlinePayloadField.h"

namespace ovra {

std::shared_ptr<ChatOpenMessage> ChatOpenMessage::initMessageWithContent(std::string_view content) {
  auto model = std::make_shared<ChatOpenMessage>();
  model->content = std::string(content);
  return model;
}

const platform::FieldTable<ChatOpenMessage>& ChatOpenMessage::fields() {
  static const auto table =
      platform::FieldTable<ChatOpenMessage>().field("content", &ChatOpenMessage::content);
  return table;
}

}  // namespace ovra
