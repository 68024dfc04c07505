// The visitor's position in the queue changed.
// Online event model (event "chatLocation"), built from the payload by the online dispatch and
// carried by an OvraMessage of type "ChatLocationMessage".
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "OvraClientLib/Src/Message/KoxMessageContent.h"
#include "platform/foundation/Json.h"

namespace ovra {

class ChatLocationMessage : public KoxContentCoding<ChatLocationMessage> {
 public:
  static constexpr std::string_view kClassName = "ChatLocationMessage";
  static constexpr std::string_view kEventName = "chatLocation";

  std::string content;      // the payload's JSON text as received
  std::string locationstr;  // the position in the queue

  // initMessageWithContent: keeps the text and reads the members of its JSON object; text
  // that is not a JSON object leaves every other field at its default.
  static std::shared_ptr<ChatLocationMessage> initMessageWithContent(std::string_view content);
  // The same from the payload already parsed from content (an object, {} when it is none).
  static std::shared_ptr<ChatLocationMessage> initMessageWithPayload(std::string_view content,
                                                                     const platform::Json& payload);

  static const platform::FieldTable<ChatLocationMessage>& fields();
  std::string_view className() const override { return kClassName; }
};

}  // namespace ovra
