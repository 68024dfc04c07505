// A video of the conversation (online messageType 4).
// Built from the payload by the online dispatch; its URLs are signed when it is built, so a
// model built later for the same file gets a fresh timestamp and sign.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "OvraClientLib/Src/Message/KoxMessageContent.h"
#include "platform/foundation/Json.h"

namespace ovra {

class VideoMessage : public KoxContentCoding<VideoMessage> {
 public:
  static constexpr std::string_view kClassName = "VideoMessage";

  std::string content;       // the payload's JSON text as received
  std::string videoUrlPath;  // signed download URL when the name says mp4/MP4, else ""
  // initMessageWithContent: (the payload's JSON text).
  static std::shared_ptr<VideoMessage> initMessageWithContent(std::string_view content);
  // The same at a given time (whole seconds as decimal text).
  static std::shared_ptr<VideoMessage> initMessageWithContent(std::string_view content,
                                                              std::string_view timestamp);
  // The same from the payload already parsed from content (an object, {} when it is none).
  static std::shared_ptr<VideoMessage> initMessageWithPayload(std::string_view content,
                                                              const platform::Json& payload);

  static const platform::FieldTable<VideoMessage>& fields();
  std::string_view className() const override { return kClassName; }
};

}  // namespace ovra
