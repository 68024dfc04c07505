// Video content: video URL (and local path when local), thumbnail, duration, pixel size and
// byte size. Owned by its envelope.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "OvraClientLib/Src/Message/KoxMessageContent.h"

namespace ovra {

class KoxVideoMessage : public KoxContentCoding<KoxVideoMessage> {
 public:
  std::string videoUrl;
  std::string localVideoURL;
  std::string thumbnailImageURL;
  int duration = 0;  // milliseconds
  int videoWidth = 0;
  int videoHeight = 0;
  int videoSize = 0;  // bytes
  std::string content;
  std::string extra;

  KoxVideoMessage() = default;

  // initMessageWithContent:thumbnailImageURL:extra: — measures the local thumbnail and video
  // ("file://" prefix dropped for reading), then the full initialiser.
  static std::shared_ptr<KoxVideoMessage> initMessageWithContent(std::string_view video,
                                                                 std::string_view thumbnail,
                                                                 std::string extra);
  // initMessageWithContent:thumbnailImageURL:duration:width:height:videoSize:content:extra:
  static std::shared_ptr<KoxVideoMessage> initMessageWithContent(
      std::string video, std::string thumbnail, int duration, int width, int height, int videoSize,
      std::string content, std::string extra);

  static const platform::FieldTable<KoxVideoMessage>& fields();
  std::string_view className() const override { return "KoxVideoMessage"; }
};

}  // namespace ovra
