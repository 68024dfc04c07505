// Voice content: the voice file URL or local path, its duration in milliseconds and size.
// Owned by its envelope.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "OvraClientLib/Src/Message/KoxMessageContent.h"

namespace ovra {

class KoxVoiceMessage : public KoxContentCoding<KoxVoiceMessage> {
 public:
  std::string voiceUrl;
  int duration = 0;   // milliseconds for local files; the wire value for received ones
  int voiceSize = 0;  // bytes
  std::string content;
  std::string extra;

  KoxVoiceMessage() = default;

  // initMessageWithUrl:extra: — local file path; duration measured, size 0, content "".
  static std::shared_ptr<KoxVoiceMessage> initMessageWithUrl(std::string path, std::string extra);
  // initMessageWithContent:duration:voiceSize:content:extra:
  static std::shared_ptr<KoxVoiceMessage> initMessageWithContent(std::string url, int duration,
                                                                 int voiceSize, std::string content,
                                                                 std::string extra);

  static const platform::FieldTable<KoxVoiceMessage>& fields();
  std::string_view className() const override { return "KoxVoiceMessage"; }
};

}  // namespace ovra
