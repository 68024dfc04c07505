/*
 * Makes the withdrawal model from the received text without reading its members; code that needs
 * details of the withdrawn message has to parse content itself.
 */
#include "OvraClientLib/OnLine/OnLineMessage/EventMessage/WithdrawMessage.h"

#include "OvraClientLib/OnLine/OnLineMessage/OnlinePayloadField.h"

namespace ovra {

std::shared_ptr<WithdrawMessage> WithdrawMessage::initMessageWithContent(std::string_view content) {
  auto model = std::make_shared<WithdrawMessage>();
  model->content = std::string(content);
  return model;
}

const platform::FieldTable<WithdrawMessage>& WithdrawMessage::fields() {
  static const auto table =
      platform::FieldTable<WithdrawMessage>().field("content", &WithdrawMessage::content);
  return table;
}

}  // namespace ovra
