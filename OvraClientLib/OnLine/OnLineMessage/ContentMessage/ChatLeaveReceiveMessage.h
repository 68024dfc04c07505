// The service's receipt of a left message (online messageType 12): one "key:value" line
// per form field the visitor filled in. Built by the online dispatch; read by its cell.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "OvraClientLib/Src/Message/KoxMessageContent.h"
#include "platform/foundation/Json.h"

namespace ovra {

class ChatLeaveReceiveMessage : public KoxContentCoding<ChatLeaveReceiveMessage> {
 public:
  static constexpr std::string_view kClassName = "ChatLeaveReceiveMessage";

  std::string content;      // the payload's JSON text as received
  std::string textContent;  // "key:value" lines joined by line feeds, or ""

  // initMessageWithContent: (the payload's JSON text).
  static std::shared_ptr<ChatLeaveReceiveMessage> initMessageWithContent(std::string_view content);
  // The same from the payload already parsed from content (an object, {} when it is none).
  static std::shared_ptr<ChatLeaveReceiveMessage> initMessageWithPayload(
      std::string_view content, const platform::Json& payload);

  static const platform::FieldTable<ChatLeaveReceiveMessage>& fields();
  std::string_view className() const override { return kClassName; }
};

}  // namespace ovra
