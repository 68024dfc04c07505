/*
 * Turns a payload into a video model whose download URL is signed at once. All three entry points
 * end in buildVideo and differ only in where the parsed payload and the timestamp come from:
 * passing a timestamp gives control over the signing time, the others take the current one.
 */
#include "OvraClientLib/OnLine/OnLineMessage/ContentMessage/VideoMessage.h"

#include "OvraClientLib/OnLine/OnLineMessage/ContentMessage/OnlineSignedUrl.h"
#include "OvraClientLib/OnLine/OnLineMessage/OnlinePayloadField.h"

namespace ovra {

namespace {

// Signs the payload's file at timestamp (whole seconds as decimal text).
std::shared_ptr<VideoMessage> buildVideo(std::string_view content, const platform::Json& payload,
                                         std::string_view timestamp) {
  auto model = std::make_shared<VideoMessage>();
  model->content = std::string(content);
  const auto [fileKey, fileName] = OnlinePayloadField::fileRef(payload);
  const std::string name = OnlineSignedUrl::escape(fileName);
  // The search covers the whole name, not just its ending, and knows two spellings: "clip.mp4" and
  // "CLIP.MP4" pass, while "Mp4" matches neither.
  const bool isMp4 = name.find("mp4") != std::string::npos || name.find("MP4") != std::string::npos;
  // The escaped name serves only the test above; signing receives the name as the payload gave it.
  // Any other file leaves the URL empty, and the model is still returned.
  if (isMp4) model->videoUrlPath = OnlineSignedUrl::signedFileUrl(fileKey, fileName, timestamp);
  return model;
}

}  // namespace

std::shared_ptr<VideoMessage> VideoMessage::initMessageWithContent(std::string_view content) {
  return initMessageWithContent(content, OnlineSignedUrl::nowSeconds());
}

std::shared_ptr<VideoMessage> VideoMessage::initMessageWithContent(std::string_view content,
                                                                   std::string_view timestamp) {
  return buildVideo(content, OnlinePayloadField::parseObject(content), timestamp);
}

// Spares a second parse when the caller already holds the payload; it must belong to the same
// content.
std::shared_ptr<VideoMessage> VideoMessage::initMessageWithPayload(std::string_view content,
                                                                   const platform::Json& payload) {
  return buildVideo(content, payload, OnlineSignedUrl::nowSeconds());
}

const platform::FieldTable<VideoMessage>& VideoMessage::fields() {
  static const auto table = platform::FieldTable<VideoMessage>()
                                .field("content", &VideoMessage::content)
                                .field("videoUrlPath", &VideoMessage::videoUrlPath);
  return table;
}

}  // namespace ovra
