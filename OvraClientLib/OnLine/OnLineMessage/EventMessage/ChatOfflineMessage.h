// The service saw the visitor go offline.
// Online event model (event "chatOffline"), built from the payload by the online dispatch and
// carried by an OvraMessage of type "ChatOfflineMessage".
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "OvraClientLib/Src/Message/KoxMessageContent.h"
#include "platform/foundation/Json.h"

namespace ovra {

class ChatOfflineMessage : public KoxContentCoding<ChatOfflineMessage> {
 public:
  static constexpr std::string_view kClassName = "ChatOfflineMessage";
  static constexpr std::string_view kEventName = "chatOffline";

  std::string content;  // the payload's JSON text as received

  // initMessageWithContent: keeps the text and reads the members of its JSON object; text
  // that is not a JSON object leaves every other field at its default.
  static std::shared_ptr<ChatOfflineMessage> initMessageWithContent(std::string_view content);

  static const platform::FieldTable<ChatOfflineMessage>& fields();
  std::string_view className() const override { return kClassName; }
};

}  // namespace ovra
