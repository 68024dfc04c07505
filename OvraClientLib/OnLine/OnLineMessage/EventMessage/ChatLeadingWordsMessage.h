// The service's leading words for the visitor.
// Online event model (event "chatLeadingWords"), built from the payload by the online dispatch and
// carried by an OvraMessage of type "ChatLeadingWordsMessage".
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "OvraClientLib/Src/Message/KoxMessageContent.h"
#include "platform/foundation/Json.h"

namespace ovra {

class ChatLeadingWordsMessage : public KoxContentCoding<ChatLeadingWordsMessage> {
 public:
  static constexpr std::string_view kClassName = "ChatLeadingWordsMessage";
  static constexpr std::string_view kEventName = "chatLeadingWords";

  std::string content;  // the payload's JSON text as received
  std::string textContent;

  // initMessageWithContent: keeps the text and reads the members of its JSON object; text
  // that is not a JSON object leaves every other field at its default.
  static std::shared_ptr<ChatLeadingWordsMessage> initMessageWithContent(std::string_view content);
  // The same from the payload already parsed from content (an object, {} when it is none).
  static std::shared_ptr<ChatLeadingWordsMessage> initMessageWithPayload(
      std::string_view content, const platform::Json& payload);

  static const platform::FieldTable<ChatLeadingWordsMessage>& fields();
  std::string_view className() const override { return kClassName; }
};

}  // namespace ovra
