// How an envelope becomes a "[MESSAGE]" publish: the content object of a direct send, the
// push object, the wire record and the payload text. Shared by the client's direct sends and
// the media send pipeline.
//
//   std::string kind;
//   if (auto content = KoxOutgoingMessage::directContent(*message, kind)) ...
//   auto record = KoxOutgoingMessage::record(appId, me, *message, kind, content, push);
//   publish(KoxOutgoingMessage::payload(KoxOutgoingMessage::origin(*message), record));
#pragma once

#include <optional>
#include <string>

#include "platform/foundation/Json.h"

namespace ovra {

class KoxMessageSendOption;
class OvraMessage;

class KoxOutgoingMessage {
 public:
  // The content object of a text, notify or customize content (kind set to its wire type);
  // nullopt for media and other contents, which go through the media pipeline.
  static std::optional<platform::Json> directContent(const OvraMessage& message, std::string& kind);
  // The push object: the option's, or without one a disabled push with fallbackContent;
  // a non-blank push source is added to its extra.
  static platform::Json pushObject(const KoxMessageSendOption& option,
                                   const std::string& fallbackContent,
                                   const std::string& pushSource);
  // The origin field: "1" or "3" for those origins, "" (nothing goes out) otherwise.
  static std::string origin(const OvraMessage& message);
  // The error text (code 4004) of a send refused for an origin that cannot go out.
  static constexpr const char* kUnknownOriginText = "消息来源无效";
  // The record every publish carries, before its receiver is added.
  static platform::Json record(const std::string& appId, const std::string& senderId,
                               const OvraMessage& message, const std::string& kind,
                               const platform::Json& content, const platform::Json& push);
  // "[MESSAGE]|<origin>|{"message": record}".
  static std::string payload(const std::string& origin, const platform::Json& record);
};

}  // namespace ovra
