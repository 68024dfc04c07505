// A file of the conversation (online messageType 3); a key naming an .mp4 shows as a video row.
// Built from the payload by the online dispatch; its URLs are signed when it is built, so a
// model built later for the same file gets a fresh timestamp and sign.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "OvraClientLib/Src/Message/KoxMessageContent.h"
#include "platform/foundation/Json.h"

namespace ovra {

class FileMessage : public KoxContentCoding<FileMessage> {
 public:
  static constexpr std::string_view kClassName = "FileMessage";

  std::string content;      // the payload's JSON text as received
  std::string fileUrlPath;  // signed download URL, or "" without a key
  std::string type;         // "HuvVideo" when the escaped key contains ".mp4"
  // initMessageWithContent: (the payload's JSON text).
  static std::shared_ptr<FileMessage> initMessageWithContent(std::string_view content);
  // The same at a given time (whole seconds as decimal text).
  static std::shared_ptr<FileMessage> initMessageWithContent(std::string_view content,
                                                             std::string_view timestamp);
  // The same from the payload already parsed from content (an object, {} when it is none).
  static std::shared_ptr<FileMessage> initMessageWithPayload(std::string_view content,
                                                             const platform::Json& payload);

  static const platform::FieldTable<FileMessage>& fields();
  std::string_view className() const override { return kClassName; }
};

}  // namespace ovra
