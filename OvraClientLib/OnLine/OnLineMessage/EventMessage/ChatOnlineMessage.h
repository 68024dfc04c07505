// The service saw the visitor come online.
// Online event model (event "chatOnline"), built from the payload by the online dispatch and
// carried by an OvraMessage of type "ChatOnlineMessage".
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "OvraClientLib/Src/Message/KoxMessageContent.h"
#include "platform/foundation/Json.h"

namespace ovra {

class ChatOnlineMessage : public KoxContentCoding<ChatOnlineMessage> {
 public:
  static constexpr std::string_view kClassName = "ChatOnlineMessage";
  static constexpr std::string_view kEventName = "chatOnline";

  std::string content;  // the payload's JSON text as received

  // initMessageWithContent: keeps the text and reads the members of its JSON object; text
  // that is not a JSON object leaves every other field at its default.
  static std::shared_ptr<ChatOnlineMessage> initMessageWithContent(std::string_view content);

  static const platform::FieldTable<ChatOnlineMessage>& fields();
  std::string_view className() const override { return kClassName; }
};

}  // namespace ovra
