// The service opened the visitor's session.
// Online event model (event "chatOpen"), built from the payload by the online dispatch and
// carried by an OvraMessage of type "ChatOpenMessage".
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "OvraClientLib/Src/Message/KoxMessageContent.h"
#include "platform/foundation/Json.h"

namespace ovra {

class ChatOpenMessage : public KoxContentCoding<ChatOpenMessage> {
 public:
  static constexpr std::string_view kClassName = "ChatOpenMessage";
  static constexpr std::string_view kEventName = "chatOpen";

  std::string content;  // the payload's JSON text as received

  // initMessageWithContent: keeps the text and reads the members of its JSON object; text
  // that is not a JSON object leaves every other field at its default.
  static std::shared_ptr<ChatOpenMessage> initMessageWithContent(std::string_view content);

  static const platform::FieldTable<ChatOpenMessage>& fields();
  std::string_view className() const override { return kClassName; }
};

}  // namespace ovra
