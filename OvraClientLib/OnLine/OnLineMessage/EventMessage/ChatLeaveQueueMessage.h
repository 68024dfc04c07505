// The visitor left the queue.
// Online event model (event "chatLeaveQueue"), built from the payload by the online dispatch and
// carried by an OvraMessage of type "ChatLeaveQueueMessage".
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "OvraClientLib/Src/Message/KoxMessageContent.h"
#include "platform/foundation/Json.h"

namespace ovra {

class ChatLeaveQueueMessage : public KoxContentCoding<ChatLeaveQueueMessage> {
 public:
  static constexpr std::string_view kClassName = "ChatLeaveQueueMessage";
  static constexpr std::string_view kEventName = "chatLeaveQueue";

  std::string content;  // the payload's JSON text as received

  // initMessageWithContent: keeps the text and reads the members of its JSON object; text
  // that is not a JSON object leaves every other field at its default.
  static std::shared_ptr<ChatLeaveQueueMessage> initMessageWithContent(std::string_view content);

  static const platform::FieldTable<ChatLeaveQueueMessage>& fields();
  std::string_view className() const override { return kClassName; }
};

}  // namespace ovra
