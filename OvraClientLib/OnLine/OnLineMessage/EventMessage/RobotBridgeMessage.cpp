/*
 * Builds the model that announces the robot, taking its nickname and id from the event's JSON. The
 * text entry point parses and passes on to the payload one, which does all the filling.
 */
#include "OvraClientLib/OnLine/OnLineMessage/EventMessage/RobotBridgeMessage.h"

#include "OvraClientLib/OnLine/OnLineMessage/OnlinePayloadField.h"

namespace ovra {

std::shared_ptr<RobotBridgeMessage> RobotBridgeMessage::initMessageWithContent(
    std::string_view content) {
  return initMessageWithPayload(content, OnlinePayloadField::parseObject(content));
}

std::shared_ptr<RobotBridgeMessage> RobotBridgeMessage::initMessageWithPayload(
    std::string_view content, const platform::Json& payload) {
  auto model = std::make_shared<RobotBridgeMessage>();
  model->content = std::string(content);
  // A null member gives ""; a missing one leaves the field empty as well.
  OnlinePayloadField::takeAsIs(payload, "robotNickName", model->robotNickName);
  // The id is read independently of the nickname, so one can be empty while the other is set;
  // check robotId itself before using it.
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
