/*
 * Turns a leading-words payload into a model that keeps the raw JSON text beside the words taken
 * out of it, and names both in its field table.
 */
#include "OvraClientLib/OnLine/OnLineMessage/EventMessage/ChatLeadingWordsMessage.h"

#include "OvraClientLib/OnLine/OnLineMessage/OnlinePayloadField.h"

namespace ovra {

std::shared_ptr<ChatLeadingWordsMessage> ChatLeadingWordsMessage::initMessageWithContent(
    std::string_view content) {
  return initMessageWithPayload(content, OnlinePayloadField::parseObject(content));
}

std::shared_ptr<ChatLeadingWordsMessage> ChatLeadingWordsMessage::initMessageWithPayload(
    std::string_view content, const platform::Json& payload) {
  auto model = std::make_shared<ChatLeadingWordsMessage>();
  model->content = std::string(content);
  // The payload's "content" goes to textContent because the model's own content already holds the
  // whole JSON text: {"content":"Hi"} is kept whole there, and "Hi" lands here.
  OnlinePayloadField::takeAsIs(payload, "content", model->textContent);
  return model;
}

const platform::FieldTable<ChatLeadingWordsMessage>& ChatLeadingWordsMessage::fields() {
  static const auto table = platform::FieldTable<ChatLeadingWordsMessage>()
                                .field("content", &ChatLeadingWordsMessage::content)
                                .field("textContent", &ChatLeadingWordsMessage::textContent);
  return table;
}

}  // namespace ovra
