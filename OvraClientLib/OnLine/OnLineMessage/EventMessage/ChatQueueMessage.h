// The visitor waits in the queue.
// Online event model (event "chatQueue"), built from the payload by the online dispatch and
// carried by an OvraMessage of type "ChatQueueMessage".
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "OvraClientLib/Src/Message/KoxMessageContent.h"
#include "platform/foundation/Json.h"

namespace ovra {

class ChatQueueMessage : public KoxContentCoding<ChatQueueMessage> {
 public:
  static constexpr std::string_view kClassName = "ChatQueueMessage";
  static constexpr std::string_view kEventName = "chatQueue";

  std::string content;      // the payload's JSON text as received
  std::string locationstr;  // the position in the queue

  // initMessageWithContent: keeps the text and reads the members of its JSON object; text
  // that is not a JSON object leaves every other field at its default.
  static std::shared_ptr<ChatQueueMessage> initMessageWithContent(std::string_view content);
  // The same from the payload already parsed from content (an object, {} when it is none).
  static std::shared_ptr<ChatQueueMessage> initMessageWithPayload(std::string_view content,
                                                                  const platform::Json& payload);

  static const platform::FieldTable<ChatQueueMessage>& fields();
  std::string_view className() const override { return kClassName; }
};

}  // namespace ovra
