/*
 * Builds a file model whose download URL is signed at build time. The three entry points differ in
 * where the parsed payload and the timestamp come from, and all end in buildFile, which keeps the
 * payload text, signs the URL and marks videos.
 */
#include "OvraClientLib/OnLine/OnLineMessage/ContentMessage/FileMessage.h"

#include "OvraClientLib/OnLine/OnLineMessage/ContentMessage/OnlineSignedUrl.h"
#include "OvraClientLib/OnLine/OnLineMessage/OnlinePayloadField.h"

namespace ovra {

namespace {

// Signs the payload's file at timestamp (whole seconds as decimal text).
std::shared_ptr<FileMessage> buildFile(std::string_view content, const platform::Json& payload,
                                       std::string_view timestamp) {
  auto model = std::make_shared<FileMessage>();
  model->content = std::string(content);
  const auto [fileKey, fileName] = OnlinePayloadField::fileRef(payload);
  // No key, no file to fetch; a blank name still gives a URL, naming the file "null".
  const std::string key = OnlineSignedUrl::escape(fileKey);
  // Returns with the payload text kept but fileUrlPath and type still empty, so an empty URL tells
  // a reader that there is no file.
  if (key.empty()) return model;
  model->fileUrlPath = OnlineSignedUrl::signedFileUrl(fileKey, fileName, timestamp);
  // The dot, letters and digits pass escaping unchanged, so the escaped key can be searched. The
  // match is case-sensitive, may sit anywhere in the key and ignores the file name: "a/clip.mp4"
  // gives "HuvVideo", "a/clip.MP4" leaves type empty.
  if (key.find(".mp4") != std::string::npos) model->type = "HuvVideo";
  return model;
}

}  // namespace

std::shared_ptr<FileMessage> FileMessage::initMessageWithContent(std::string_view content) {
  return initMessageWithContent(content, OnlineSignedUrl::nowSeconds());
}

std::shared_ptr<FileMessage> FileMessage::initMessageWithContent(std::string_view content,
                                                                 std::string_view timestamp) {
  return buildFile(content, OnlinePayloadField::parseObject(content), timestamp);
}

std::shared_ptr<FileMessage> FileMessage::initMessageWithPayload(std::string_view content,
                                                                 const platform::Json& payload) {
  // Uses payload for the URL and content just for storage; the two are not compared, so the caller
  // must pass a matching pair.
  return buildFile(content, payload, OnlineSignedUrl::nowSeconds());
}

const platform::FieldTable<FileMessage>& FileMessage::fields() {
  static const auto table = platform::FieldTable<FileMessage>()
                                .field("content", &FileMessage::content)
                                .field("fileUrlPath", &FileMessage::fileUrlPath)
                                .field("type", &FileMessage::type);
  return table;
}

}  // namespace ovra
