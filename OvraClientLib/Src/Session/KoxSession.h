// One row of the session list: target, title, unread count and the latest message.
// Read by the session-list cell; the decoder fills `at` for mentions.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "OvraClientLib/Src/Message/KoxMessageContent.h"

namespace ovra {

class KoxSession {
 public:
  std::int64_t sessionType = 0;
  std::string userId;
  std::string targetId;
  int priority = 0;
  std::string sessionTitle;
  int messageStatus = 0;
  int unreadCount = 0;
  int isContact = 0;
  std::int64_t sendTime = 0;  // milliseconds
  std::shared_ptr<KoxMessageContent> latestMessage;
  std::string lastMessageId;
  std::string lastMessageDesc;
  std::string lastMessageType;
  std::string portraitUrl;
  std::string at;
};

}  // namespace ovra
