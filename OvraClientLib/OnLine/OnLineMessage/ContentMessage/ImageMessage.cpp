/*
 * Builds an image model with two addresses made from the same file key and name: the signed full
 * image and the unsigned thumbnail. The entry points supply a parsed payload and a time, then
 * share buildImage. Unlike the file model, there is no early return for a missing key, so both
 * URLs are filled in for every payload.
 */
#include "OvraClientLib/OnLine/OnLineMessage/ContentMessage/ImageMessage.h"

#include "OvraClientLib/OnLine/OnLineMessage/ContentMessage/OnlineSignedUrl.h"
#include "OvraClientLib/OnLine/OnLineMessage/OnlinePayloadField.h"

namespace ovra {

namespace {

// Signs the payload's file at timestamp (whole seconds as decimal text).
std::shared_ptr<ImageMessage> buildImage(std::string_view content, const platform::Json& payload,
                                         std::string_view timestamp) {
  auto model = std::make_shared<ImageMessage>();
  model->content = std::string(content);
  const auto [fileKey, fileName] = OnlinePayloadField::fileRef(payload);
  // A blank key or name still gives a URL, naming the file "null".
  model->imgUrlPath = OnlineSignedUrl::signedFileUrl(fileKey, fileName, timestamp);
  // Takes no timestamp, so the thumbnail address stays the same for a given file and server
  // address, while imgUrlPath changes with the time it was signed.
  model->thumbImgUrlPath = OnlineSignedUrl::thumbnailUrl(fileKey, fileName);
  return model;
}

}  // namespace

std::shared_ptr<ImageMessage> ImageMessage::initMessageWithContent(std::string_view content) {
  // The clock is read here, once per model; the overload with a timestamp gives a repeatable URL
  // for the same saved credentials.
  return initMessageWithContent(content, OnlineSignedUrl::nowSeconds());
}

std::shared_ptr<ImageMessage> ImageMessage::initMessageWithContent(std::string_view content,
                                                                   std::string_view timestamp) {
  // Text that is not an object is read as {}, so the model still keeps the text, and its URLs
  // carry "null" for key and name.
  return buildImage(content, OnlinePayloadField::parseObject(content), timestamp);
}

std::shared_ptr<ImageMessage> ImageMessage::initMessageWithPayload(std::string_view content,
                                                                   const platform::Json& payload) {
  return buildImage(content, payload, OnlineSignedUrl::nowSeconds());
}

const platform::FieldTable<ImageMessage>& ImageMessage::fields() {
  static const auto table = platform::FieldTable<ImageMessage>()
                                .field("content", &ImageMessage::content)
                                .field("imgUrlPath", &ImageMessage::imgUrlPath)
                                .field("thumbImgUrlPath", &ImageMessage::thumbImgUrlPath);
  return table;
}

}  // namespace ovra
