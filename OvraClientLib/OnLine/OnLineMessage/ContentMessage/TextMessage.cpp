/*
 * Keeps the received payload text whole and copies its "content" member into a second field; both
 * entry points end in initMessageWithPayload, so the field handling exists once.
 */
#include "OvraClientLib/OnLine/OnLineMessage/ContentMessage/TextMessage.h"

#include "OvraClientLib/OnLine/OnLineMessage/OnlinePayloadField.h"

namespace ovra {

std::shared_ptr<TextMessage> TextMessage::initMessageWithContent(std::string_view content) {
  return initMessageWithPayload(content, OnlinePayloadField::parseObject(content));
}

// Nothing checks that payload was parsed from content, so the caller must pass a matching pair, or
// the two fields will describe different messages.
std::shared_ptr<TextMessage> TextMessage::initMessageWithPayload(std::string_view content,
                                                                 const platform::Json& payload) {
  auto model = std::make_shared<TextMessage>();
  model->content = std::string(content);
  OnlinePayloadField::takeAsIs(payload, "content", model->textContent);
  return model;
}

const platform::FieldTable<TextMessage>& TextMessage::fields() {
  static const auto table = platform::FieldTable<TextMessage>()
                                .field("content", &TextMessage::content)
                                .field("textContent", &TextMessage::textContent);
  return table;
}

}  // namespace ovra
