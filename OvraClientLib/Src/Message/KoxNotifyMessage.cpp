/*
 * Fills a notification message and maps its properties for coding. The content text is stored
 * unparsed; KoxOutgoingMessage parses it on sending, and text that is not a JSON object goes out
 * as {}.
 */
#include "OvraClientLib/Src/Message/KoxNotifyMessage.h"

#include <utility>

namespace ovra {

std::shared_ptr<KoxNotifyMessage> KoxNotifyMessage::initMessageWithContent(std::string type,
                                                                           std::string content,
                                                                           std::string extra) {
  auto out = std::make_shared<KoxNotifyMessage>();
  out->type = std::move(type);
  // No error is raised here for malformed JSON, so a caller sees it only in the sent body.
  out->content = std::move(content);
  out->extra = std::move(extra);
  return out;
}

const platform::FieldTable<KoxNotifyMessage>& KoxNotifyMessage::fields() {
  using M = KoxNotifyMessage;
  static const auto table = platform::FieldTable<M>(KoxMessageContent::fields())
                                .field("type", &M::type)
                                .field("content", &M::content)
                                .field("extra", &M::extra);
  return table;
}

}  // namespace ovra
