#include "OvraClientLib/OnLine/OnLineMessage/EventMessage/RobotBridgeMessage.h"

#include "OvraClientLib/OnLine/OnLineMessage/OnlinePayloadField.h"

namespace ovra {

std::shared_ptr<RobotBridgeMessage> RobotBridgeMessage::initMessageWithContent(
    std::string_view content) {
  auto model = std::make_shared<RobotBridgeMessage>();
  model->content = std::string(content);
  const platform::Json payload = OnlinePayloadField::parseObject(content);
  // A null member gives ""; a missing one leaves the field empty as well.
  OnlinePayloadField::takeAsIs(payload, "robotNickName", model->robotNickName);
  OnlinePayloadField::takeAsIs(payload, "robotId", model->robotId);
  return model;
}

const platform::FieldTable<RobotBridgeMessage>& RobotBridgeMessage::fields() {
  static const auto table = platform::FieldTable<RobotBridgeMessage>()
                                .field("content", &RobotBridgeMessage::content)
                                .field("robotNickName", &RobotBridgeMessage::robotNickName)
                                .field("robotId", &RobotBridgeMessage::robotId);
  return table;
}

}  // namespace ovra
