// No agent can take the visitor: the leave-a-message form is offered.
// Online event model (event "chatLeaveMessage"), built from the payload by the online dispatch and
// carried by an OvraMessage of type "ChatLeaveMessage".
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "OvraClientLib/Src/Message/KoxMessageContent.h"
#include "platform/foundation/Json.h"

namespace ovra {

class ChatLeaveMessage : public KoxContentCoding<ChatLeaveMessage> {
 public:
  static constexpr std::string_view kClassName = "ChatLeaveMessage";
  static constexpr std::string_view kEventName = "chatLeaveMessage";

  std::string content;  // the payload's JSON text as received
  std::string welcomContent;
  std::string leaveTip;
  platform::Json leaveMessageFields =
      platform::Json::array();  // form fields (objects with type, name, must); always an array

  // initMessageWithContent: keeps the text and reads the members of its JSON object; text
  // that is not a JSON object leaves every other field at its default.
  static std::shared_ptr<ChatLeaveMessage> initMessageWithContent(std::string_view content);
  // The same from the payload already parsed from content (an object, {} when it is none).
  static std::shared_ptr<ChatLeaveMessage> initMessageWithPayload(std::string_view content,
                                                                  const platform::Json& payload);

  static const platform::FieldTable<ChatLeaveMessage>& fields();
  std::string_view className() const override { return kClassName; }
};

}  // namespace ovra
