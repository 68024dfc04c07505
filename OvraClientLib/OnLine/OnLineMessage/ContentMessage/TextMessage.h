// A text of the conversation (online messageType 1), also the content of system notices.
// Built from the payload by the online dispatch; read by the chat screen and the cells.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "OvraClientLib/Src/Message/KoxMessageContent.h"
#include "platform/foundation/Json.h"

namespace ovra {

class TextMessage : public KoxContentCoding<TextMessage> {
 public:
  static constexpr std::string_view kClassName = "TextMessage";

  std::string content;      // the payload's JSON text as received
  std::string textContent;  // member "content"

  // initMessageWithContent: (the payload's JSON text).
  static std::shared_ptr<TextMessage> initMessageWithContent(std::string_view content);
  // The same from the payload already parsed from content (an object, {} when it is none).
  static std::shared_ptr<TextMessage> initMessageWithPayload(std::string_view content,
                                                             const platform::Json& payload);

  static const platform::FieldTable<TextMessage>& fields();
  std::string_view className() const override { return kClassName; }
};

}  // namespace ovra
