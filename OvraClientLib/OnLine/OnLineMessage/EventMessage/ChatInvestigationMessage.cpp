/*
 * Builds the survey invitation from the event's JSON and describes its fields in a table. The text
 * entry point parses and hands over to the payload one, so both ways of building fill the model by
 * the same code.
 */
#include "OvraClientLib/OnLine/OnLineMessage/EventMessage/ChatInvestigationMessage.h"

#include "OvraClientLib/OnLine/OnLineMessage/OnlinePayloadField.h"
#include "platform/foundation/Loose.h"

namespace ovra {

std::shared_ptr<ChatInvestigationMessage> ChatInvestigationMessage::initMessageWithContent(
    std::string_view content) {
  return initMessageWithPayload(content, OnlinePayloadField::parseObject(content));
}

std::shared_ptr<ChatInvestigationMessage> ChatInvestigationMessage::initMessageWithPayload(
    std::string_view content, const platform::Json& payload) {
  auto model = std::make_shared<ChatInvestigationMessage>();
  model->content = std::string(content);
  // The payload's name for this member differs from the model's: investigationUrl arrives here,
  // webUrl is what the field table uses.
  model->webUrl = OnlinePayloadField::memberText(payload, "investigationUrl");
  // A missing or null member keeps the default false; other values go through the loose
  // conversion.
  if (const platform::Json* isClose = platform::jsonMember(payload, "isClose")) {
    if (!isClose->is_null()) model->isClose = platform::loose::boolOf(*isClose);
  }
  model->endMessage = OnlinePayloadField::memberText(payload, "endMessage");
  return model;
}

const platform::FieldTable<ChatInvestigationMessage>& ChatInvestigationMessage::fields() {
  static const auto table = platform::FieldTable<ChatInvestigationMessage>()
                                .field("content", &ChatInvestigationMessage::content)
                                .field("webUrl", &ChatInvestigationMessage::webUrl)
                                .field("isClose", &ChatInvestigationMessage::isClose)
                                .field("endMessage", &ChatInvestigationMessage::endMessage);
  return table;
}

}  // namespace ovra
