// Message deletion option (public surface; nothing in the libraries builds one).
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace ovra {

class KoxMessageDeleteOption {
 public:
  std::string targetId;
  std::vector<std::string> messageIds;
  bool delAll = false;

  KoxMessageDeleteOption() = default;
  // initWithOption:messageIds:delAll:
  KoxMessageDeleteOption(std::string targetId, std::vector<std::string> messageIds, bool delAll)
      : targetId(std::move(targetId)), messageIds(std::move(messageIds)), delAll(delAll) {}
};

}  // namespace ovra
