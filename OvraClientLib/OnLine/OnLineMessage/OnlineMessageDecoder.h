// Chooses and builds the customer-service model an incoming online payload becomes, with the
// envelope type it travels under. The messaging client's online dispatch calls it and
// builds and delivers the OvraMessage itself; the models parse their payloads.
//
//   if (auto decoded = OnlineMessageDecoder::decodeEvent(event, payloadText))
//     deliver(decoded->type, decoded->content);
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "OvraClientLib/Src/Message/OvraMessage.h"
#include "platform/foundation/Json.h"

namespace ovra {

struct OnlineDecodedContent {
  std::string type;            // the envelope type string
  OvraMessageContent content;  // model, robot answer list, or a null content object
};

class OnlineMessageDecoder {
 public:
  // An event other than "chatMessage" ("robotBridge", "chatOpen", ...): its model, built
  // from the payload text. nullopt for events without a model and unknown events.
  [[nodiscard]] static std::optional<OnlineDecodedContent> decodeEvent(
      std::string_view event, std::string_view payloadText);
  // The same when payload is already parsed from payloadText (an object, {} when it is none).
  [[nodiscard]] static std::optional<OnlineDecodedContent> decodeEvent(
      std::string_view event, const platform::Json& payload, std::string_view payloadText);

  // True for a "chatMessage" whose senderType (in text form) is "5" or "3".
  static bool isSystemNotice(const platform::Json& payload);
  // The payload's "messageType" read as an integer (the code the typed delegate receives).
  static std::int64_t messageTypeCode(const platform::Json& payload);

  // A "chatMessage": a system notice ("SystemMessage" with a TextMessage) or the model of
  // its messageType. nullopt for codes without a model. Robot answers whose "content" is no
  // array, and text tags whose "content" is no object, keep their type with no content.
  // payload is payloadText parsed (the models read it rather than parse the text again).
  [[nodiscard]] static std::optional<OnlineDecodedContent> decodeChatMessage(
      const platform::Json& payload, std::string_view payloadText);

  // A "customize" answer: the commodity card of a "response" (values.messageType the number
  // 10), else a "ChatCloseMessage" when "code" reads 1. nullopt: nothing to deliver.
  [[nodiscard]] static std::optional<OnlineDecodedContent> decodeCustomize(
      const platform::Json& payload, std::string_view payloadText);
};

}  // namespace ovra
