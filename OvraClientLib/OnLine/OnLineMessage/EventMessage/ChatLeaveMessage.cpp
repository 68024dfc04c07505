#include "OvraClientLib/OnLine/OnLineMessage/EventMessage/ChatLeaveMessage.h"

#include "OvraClientLib/OnLine/OnLineMessage/OnlinePayloadField.h"

namespace ovra {

std::shared_ptr<ChatLeaveMessage> ChatLeaveMessage::initMessageWithContent(
    std::string_view content) {
  auto model = std::make_shared<ChatLeaveMessage>();
  model->content = std::string(content);
  const platform::Json payload = OnlinePayloadField::parseObject(content);
  model->welcomContent = OnlinePayloadField::memberText(payload, "content");
  model->leaveTip = OnlinePayloadField::memberText(payload, "leaveTip");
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
