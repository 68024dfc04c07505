/*
 * Builds the leave-a-message model, with its greeting, tip and form fields, from the event's JSON,
 * parsing the text first when the caller has not done so.
 */
#include "OvraClientLib/OnLine/OnLineMessage/EventMessage/ChatLeaveMessage.h"

#include "OvraClientLib/OnLine/OnLineMessage/OnlinePayloadField.h"

namespace ovra {

std::shared_ptr<ChatLeaveMessage> ChatLeaveMessage::initMessageWithContent(
    std::string_view content) {
  return initMessageWithPayload(content, OnlinePayloadField::parseObject(content));
}

std::shared_ptr<ChatLeaveMessage> ChatLeaveMessage::initMessageWithPayload(
    std::string_view content, const platform::Json& payload) {
  auto model = std::make_shared<ChatLeaveMessage>();
  model->content = std::string(content);
  // The payload's "content" is only the greeting; the model's content is the full JSON text.
  model->welcomContent = OnlinePayloadField::memberText(payload, "content");
  model->leaveTip = OnlinePayloadField::memberText(payload, "leaveTip");
  // Without an array in the payload the default empty array stays, so readers can loop over the
  // field without checking its type.
  if (const platform::Json* fields = platform::jsonArray(payload, "leaveMessageFields")) {
    model->leaveMessageFields = *fields;
  }
  return model;
}

const platform::FieldTable<ChatLeaveMessage>& ChatLeaveMessage::fields() {
  static const auto table = platform::FieldTable<ChatLeaveMessage>()
                                .field("content", &ChatLeaveMessage::content)
                                .field("welcomContent", &ChatLeaveMessage::welcomContent)
                                .field("leaveTip", &ChatLeaveMessage::leaveTip)
                                .field("leaveMessageFields", &ChatLeaveMessage::leaveMessageFields);
  return table;
}

}  // namespace ovra
