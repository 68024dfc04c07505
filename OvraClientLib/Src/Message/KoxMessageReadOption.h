// Read receipt request of a chat: by message ids or by the latest message id. The chat
// screen builds one per incoming message.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace ovra {

class KoxMessageReadOption {
 public:
  std::string senderId;
  std::string targetId;
  std::vector<std::string> messageIds;
  std::string latestMessageId;

  KoxMessageReadOption() = default;
  // initWithOption:targetId:messageIds:
  KoxMessageReadOption(std::string senderId, std::string targetId,
                       std::vector<std::string> messageIds)
      : senderId(std::move(senderId)),
        targetId(std::move(targetId)),
        messageIds(std::move(messageIds)) {}
  // initWithOption:targetId:latestMessageId:
  KoxMessageReadOption(std::string senderId, std::string targetId, std::string latestMessageId)
      : senderId(std::move(senderId)),
        targetId(std::move(targetId)),
        latestMessageId(std::move(latestMessageId)) {}
};

}  // namespace ovra
