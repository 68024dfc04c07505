#include "OvraClientLib/OnLine/OnLineMessage/ContentMessage/FileMessage.h"

#include "OvraClientLib/OnLine/OnLineMessage/ContentMessage/OnlineSignedUrl.h"
#include "OvraClientLib/OnLine/OnLineMessage/OnlinePayloadField.h"

namespace ovra {

std::shared_ptr<FileMessage> FileMessage::initMessageWithContent(std::string_view content) {
  return initMessageWithContent(content, OnlineSignedUrl::nowSeconds());
}

std::shared_ptr<FileMessage> FileMessage::initMessageWithContent(std::string_view content,
                                                                 std::string_view timestamp) {
  auto model = std::make_shared<FileMessage>();
  model->content = std::string(content);
  const platform::Json payload = OnlinePayloadField::parseObject(content);
  const auto [fileKey, fileName] = OnlinePayloadField::fileRef(payload);
  const std::string key = OnlineSignedUrl::escape(fileKey);
  const std::string name = OnlineSignedUrl::escape(fileName);
  if (key.empty()) return model;
  model->fileUrlPath = OnlineSignedUrl::fileUrl(key, name, timestamp);
  if (key.find(".mp4") != std::string::npos) model->type = "HuvVideo";
  return model;
}

const platform::FieldTable<FileMessage>& FileMessage::fields() {
  static const auto table = platform::FieldTable<FileMessage>()
                                .field("content", &FileMessage::content)
                                .field("fileUrlPath", &FileMessage::fileUrlPath)
                                .field("type", &FileMessage::type);
  return table;
}

}  // namespace ovra
