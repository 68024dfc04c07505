// The session was closed (also made from a "customize" answer with code 1).
// Online event model (event "chatClose"), built from the payload by the online dispatch and
// carried by an OvraMessage of type "ChatCloseMessage".
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "OvraClientLib/Src/Message/KoxMessageContent.h"
#include "platform/foundation/Json.h"

namespace ovra {

class ChatCloseMessage : public KoxContentCoding<ChatCloseMessage> {
 public:
  static constexpr std::string_view kClassName = "ChatCloseMessage";
  static constexpr std::string_view kEventName = "chatClose";

  std::string content;  // the payload's JSON text as received
  std::string endMessage;

  // initMessageWithContent: keeps the text and reads the members of its JSON object; text
  // that is not a JSON object leaves every other field at its default.
  static std::shared_ptr<ChatCloseMessage> initMessageWithContent(std::string_view content);
  // The same from the payload already parsed from content (an object, {} when it is none).
  static std::shared_ptr<ChatCloseMessage> initMessageWithPayload(std::string_view content,
                                                                  const platform::Json& payload);

  static const platform::FieldTable<ChatCloseMessage>& fields();
  std::string_view className() const override { return kClassName; }
};

}  // namespace ovra
