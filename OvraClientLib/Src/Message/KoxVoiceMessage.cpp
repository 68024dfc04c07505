/*
 * Builds voice contents, either from a local path whose duration is measured or from values the
 * caller already has, and lists their fields for coding. The path form ends in the full
 * initialiser, which stores its arguments unchanged.
 */
#include "OvraClientLib/Src/Message/KoxVoiceMessage.h"

#include <utility>

#include "OvraClientLib/Common/Utils/KoxLibUtils.h"

namespace ovra {

std::shared_ptr<KoxVoiceMessage> KoxVoiceMessage::initMessageWithUrl(std::string path,
                                                                     std::string extra) {
  // Has to run before path is moved into the content below.
  const auto duration = KoxLibUtils::durationWithVideo(path);
  // The cap comes before the narrowing cast, so a duration above 2147483647 becomes that value
  // instead of wrapping to another number.
  return initMessageWithContent(std::move(path),
                                duration > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<int>(duration), 0,
                                "", std::move(extra));
}

std::shared_ptr<KoxVoiceMessage> KoxVoiceMessage::initMessageWithContent(
    std::string url, int duration, int voiceSize, std::string content, std::string extra) {
  auto out = std::make_shared<KoxVoiceMessage>();
  out->voiceUrl = std::move(url);
  out->duration = duration;
  out->voiceSize = voiceSize;
  out->content = std::move(content);
  out->extra = std::move(extra);
  return out;
}

const platform::FieldTable<KoxVoiceMessage>& KoxVoiceMessage::fields() {
  using M = KoxVoiceMessage;
  static const auto table = platform::FieldTable<M>(KoxMessageContent::fields())
                                .field("voiceUrl", &M::voiceUrl)
                                .field("duration", &M::duration)
                                .field("voiceSize", &M::voiceSize)
                                .field("content", &M::content)
                                .field("extra", &M::extra);
  return table;
}

}  // namespace ovra
