// The robot has taken the conversation; the chat screen shows its nickname
// and asks for its card by id.
// Online event model (event "robotBridge"), built from the payload by the online dispatch and
// carried by an OvraMessage of type "RobotBridgeMessage".
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "OvraClientLib/Src/Message/KoxMessageContent.h"
#include "platform/foundation/Json.h"

namespace ovra {

class RobotBridgeMessage : public KoxContentCoding<RobotBridgeMessage> {
 public:
  static constexpr std::string_view kClassName = "RobotBridgeMessage";
  static constexpr std::string_view kEventName = "robotBridge";

  std::string content;  // the payload's JSON text as received
  std::string robotNickName;
  std::string robotId;

  // initMessageWithContent: keeps the text and reads the members of its JSON object; text
  // that is not a JSON object leaves every other field at its default.
  static std::shared_ptr<RobotBridgeMessage> initMessageWithContent(std::string_view content);
  // The same from the payload already parsed from content (an object, {} when it is none).
  static std::shared_ptr<RobotBridgeMessage> initMessageWithPayload(std::string_view content,
                                                                    const platform::Json& payload);

  static const platform::FieldTable<RobotBridgeMessage>& fields();
  std::string_view className() const override { return kClassName; }
};

}  // namespace ovra
