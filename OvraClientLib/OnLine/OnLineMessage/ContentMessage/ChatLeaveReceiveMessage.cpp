/*
 * Turns a payload's JSON text into a model that keeps that text and a readable "key:value" list of
 * the form answers. The text entry point parses the payload and hands it to the payload one, where
 * both paths meet. The result is not null: a payload without "content", or without answers in it,
 * gives an empty textContent.
 */
#include "OvraClientLib/OnLine/OnLineMessage/ContentMessage/ChatLeaveReceiveMessage.h"

#include "OvraClientLib/OnLine/OnLineMessage/OnlinePayloadField.h"
#include "platform/foundation/Loose.h"

namespace ovra {

std::shared_ptr<ChatLeaveReceiveMessage> ChatLeaveReceiveMessage::initMessageWithContent(
    std::string_view content) {
  return initMessageWithPayload(content, OnlinePayloadField::parseObject(content));
}

std::shared_ptr<ChatLeaveReceiveMessage> ChatLeaveReceiveMessage::initMessageWithPayload(
    std::string_view content, const platform::Json& payload) {
  auto model = std::make_shared<ChatLeaveReceiveMessage>();
  model->content = std::string(content);
  const platform::Json* member = platform::jsonMember(payload, "content");
  if (!member) return model;
  // The answers arrive as the JSON text of an object (an object itself reads the same).
  const platform::Json answers = OnlinePayloadField::parseObject(platform::loose::textOf(*member));
  std::string lines;
  for (const auto& [key, value] : answers.items()) {
    lines += "\n" + key + ":" + platform::loose::textOf(value);
  }
  // Each line was added with a leading line feed, so the first character is dropped:
  // "\nname:Li\ncity:Rome" becomes "name:Li\ncity:Rome".
  if (!lines.empty()) model->textContent = lines.substr(1);
  return model;
}

const platform::FieldTable<ChatLeaveReceiveMessage>& ChatLeaveReceiveMessage::fields() {
  static const auto table = platform::FieldTable<ChatLeaveReceiveMessage>()
                                .field("content", &ChatLeaveReceiveMessage::content)
                                .field("textContent", &ChatLeaveReceiveMessage::textContent);
  return table;
}

}  // namespace ovra
