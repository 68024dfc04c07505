/*
 * Builds the model of a closed chat from its payload: the full text is kept as received and the
 * end message is read out beside it. Parsing happens in the first entry point, building in the
 * second.
 */
#include "OvraClientLib/OnLine/OnLineMessage/EventMessage/ChatCloseMessage.h"

#include "OvraClientLib/OnLine/OnLineMessage/OnlinePayloadField.h"

namespace ovra {

std::shared_ptr<ChatCloseMessage> ChatCloseMessage::initMessageWithContent(
    std::string_view content) {
  return initMessageWithPayload(content, OnlinePayloadField::parseObject(content));
}

std::shared_ptr<ChatCloseMessage> ChatCloseMessage::initMessageWithPayload(
    std::string_view content, const platform::Json& payload) {
  auto model = std::make_shared<ChatCloseMessage>();
  model->content = std::string(content);
  // Assigned from a returned value, so this line always sets the field, whatever the payload
  // holds.
  model->endMessage = OnlinePayloadField::memberText(payload, "endMessage");
  return model;
}

const platform::FieldTable<ChatCloseMessage>& ChatCloseMessage::fields() {
  static const auto table = platform::FieldTable<ChatCloseMessage>()
                                .field("content", &ChatCloseMessage::content)
                                .field("endMessage", &ChatCloseMessage::endMessage);
  return table;
}

}  // namespace ovra
