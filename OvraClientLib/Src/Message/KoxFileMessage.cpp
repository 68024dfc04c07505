/*
 * Fills a file message from values the caller already has and maps its properties for coding.
 * Nothing here opens the file or checks the URL, so fileSize is whatever the caller states, zero
 * and negative numbers included.
 */
#include "OvraClientLib/Src/Message/KoxFileMessage.h"

#include <utility>

namespace ovra {

std::shared_ptr<KoxFileMessage> KoxFileMessage::initMessageWithContent(
    std::string url, std::int64_t fileSize, std::string type, std::string name, std::string extra) {
  auto out = std::make_shared<KoxFileMessage>();
  out->fileUrl = std::move(url);
  out->fileSize = fileSize;
  out->type = std::move(type);
  out->name = std::move(name);
  out->extra = std::move(extra);
  return out;
}

const platform::FieldTable<KoxFileMessage>& KoxFileMessage::fields() {
  using M = KoxFileMessage;
  // Extends the root's empty table; a property without an entry here is skipped by encoding and
  // decoding.
  static const auto table = platform::FieldTable<M>(KoxMessageContent::fields())
                                .field("fileUrl", &M::fileUrl)
                                .field("fileSize", &M::fileSize)
                                .field("type", &M::type)
                                .field("name", &M::name)
                                .field("extra", &M::extra);
  return table;
}

}  // namespace ovra
