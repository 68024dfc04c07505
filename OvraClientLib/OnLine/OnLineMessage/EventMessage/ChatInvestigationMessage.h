// The service invites the visitor to the satisfaction survey.
// Online event model (event "chatInvestigation"), built from the payload by the online dispatch and
// carried by an OvraMessage of type "ChatInvestigationMessage".
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "OvraClientLib/Src/Message/KoxMessageContent.h"
#include "platform/foundation/Json.h"

namespace ovra {

class ChatInvestigationMessage : public KoxContentCoding<ChatInvestigationMessage> {
 public:
  static constexpr std::string_view kClassName = "ChatInvestigationMessage";
  static constexpr std::string_view kEventName = "chatInvestigation";

  std::string content;  // the payload's JSON text as received
  std::string webUrl;
  bool isClose = false;
  std::string endMessage;

  // initMessageWithContent: keeps the text and reads the members of its JSON object; text
  // that is not a JSON object leaves every other field at its default.
  static std::shared_ptr<ChatInvestigationMessage> initMessageWithContent(std::string_view content);
  // The same from the payload already parsed from content (an object, {} when it is none).
  static std::shared_ptr<ChatInvestigationMessage> initMessageWithPayload(
      std::string_view content, const platform::Json& payload);

  static const platform::FieldTable<ChatInvestigationMessage>& fields();
  std::string_view className() const override { return kClassName; }
};

}  // namespace ovra
