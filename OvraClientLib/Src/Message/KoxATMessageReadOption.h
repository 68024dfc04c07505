// Mention receipt: the group and the message whose mention was read. Read by KoxClient.
#pragma once

#include <string>
#include <utility>

namespace ovra {

class KoxATMessageReadOption {
 public:
  std::string groupId;
  std::string msgId;

  KoxATMessageReadOption() = default;
  // initWithOption:msgId:
  KoxATMessageReadOption(std::string groupId, std::string msgId)
      : groupId(std::move(groupId)), msgId(std::move(msgId)) {}
};

}  // namespace ovra
