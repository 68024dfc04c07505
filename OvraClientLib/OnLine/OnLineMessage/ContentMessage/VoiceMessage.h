// A voice message of the conversation (online messageType 7).
// Built from the payload by the online dispatch; its URLs are signed when it is built, so a
// model built later for the same file gets a fresh timestamp and sign.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "OvraClientLib/Src/Message/KoxMessageContent.h"
#include "platform/foundation/Json.h"

namespace ovra {

class VoiceMessage : public KoxContentCoding<VoiceMessage> {
 public:
  static constexpr std::string_view kClassName = "VoiceMessage";

  std::string content;       // the payload's JSON text as received
  std::string voiceUrlPath;  // signed download URL when the name says mp4, else ""
  // initMessageWithContent: (the payload's JSON text).
  static std::shared_ptr<VoiceMessage> initMessageWithContent(std::string_view content);
  // The same at a given time (whole seconds as decimal text).
  static std::shared_ptr<VoiceMessage> initMessageWithContent(std::string_view content,
                                                              std::string_view timestamp);
  // The same from the payload already parsed from content (an object, {} when it is none).
  static std::shared_ptr<VoiceMessage> initMessageWithPayload(std::string_view content,
                                                              const platform::Json& payload);

  static const platform::FieldTable<VoiceMessage>& fields();
  std::string_view className() const override { return kClassName; }
};

}  // namespace ovra
