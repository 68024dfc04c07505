// A human agent has joined the conversation, with a welcome text.
// Online event model (event "chatBridge"), built from the payload by the online dispatch and
// carried by an OvraMessage of type "ChatBridgeMessage".
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "OvraClientLib/Src/Message/KoxMessageContent.h"
#include "platform/foundation/Json.h"

namespace ovra {

class ChatBridgeMessage : public KoxContentCoding<ChatBridgeMessage> {
 public:
  static constexpr std::string_view kClassName = "ChatBridgeMessage";
  static constexpr std::string_view kEventName = "chatBridge";

  std::string content;  // the payload's JSON text as received
  std::string sender;   // the agent's id
  std::string clientIntroduce;
  std::string welcomStr;  // the welcome lines as "<div><p>…</p>…</div>", or ""

  // initMessageWithContent: keeps the text and reads the members of its JSON object; text
  // that is not a JSON object leaves every other field at its default.
  static std::shared_ptr<ChatBridgeMessage> initMessageWithContent(std::string_view content);
  // The same from the payload already parsed from content (an object, {} when it is none).
  static std::shared_ptr<ChatBridgeMessage> initMessageWithPayload(std::string_view content,
                                                                   const platform::Json& payload);

  // text without markup tags ("<" up to the next ">") and without line feeds.
  static std::string getZZwithString(std::string_view text);

  static const platform::FieldTable<ChatBridgeMessage>& fields();
  std::string_view className() const override { return kClassName; }
};

}  // namespace ovra
