// Image content: remote thumbnail/origin URLs or a local file, the encoded image with its
// pixel size, and extra. Owned by its envelope.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "OvraClientLib/Src/Message/KoxMessageContent.h"

namespace ovra {

class KoxImageMessage : public KoxContentCoding<KoxImageMessage> {
 public:
  // An image as its encoded bytes (JPEG, PNG, GIF, ...) and its pixel size. The library
  // has no drawing: whoever scales or shows it decodes the bytes.
  struct ImageData {
    std::string bytes;
    int width = 0;
    int height = 0;
  };

  std::string originImageURL;
  std::string thumbnailImageURL;
  std::string localImageURL;
  std::shared_ptr<const ImageData> image;  // not coded (the mapper has no image kind)
  int imageWidth = 0;
  int imageHeight = 0;
  std::int64_t imageSize = 0;
  std::string content;
  std::string extra;

  KoxImageMessage() = default;

  // initMessageWithImageURI:extra: — a remote URI becomes the thumbnail URL at 150 x 150;
  // a local path is read and measured (missing or unreadable: no image, 0 x 0, size 0).
  static std::shared_ptr<KoxImageMessage> initMessageWithImageURI(std::string_view uri,
                                                                  std::string extra);
  // initMessageWithImageURI:image:width:height:size:originUrl:content:extra:
  static std::shared_ptr<KoxImageMessage> initMessageWithImageURI(
      std::string_view uri, std::shared_ptr<const ImageData> image, int width, int height,
      std::int64_t size, std::string originUrl, std::string content, std::string extra);

  // The image in bytes when its header names a pixel size (PNG, JPEG, GIF, BMP, WebP) with
  // both sides positive; null otherwise. Only headers are read: nothing is decoded.
  static std::shared_ptr<const ImageData> imageFromData(std::string bytes);

  static const platform::FieldTable<KoxImageMessage>& fields();
  std::string_view className() const override { return "KoxImageMessage"; }
};

// The remote-or-local rule of images and videos: not blank, at least 5 characters, and the
// first 4 exactly "http".
bool isRemoteMediaUri(std::string_view uri);

}  // namespace ovra
