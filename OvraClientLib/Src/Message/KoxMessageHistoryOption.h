// History query option (public surface; nothing in the libraries builds one).
#pragma once

#include <string>
#include <utility>

namespace ovra {

class KoxMessageHistoryOption {
 public:
  std::string targetId;
  std::string messageId;
  int limit = 0;
  std::string type;  // not set by the initialiser

  KoxMessageHistoryOption() = default;
  // initWithOption:messageId:limit:
  KoxMessageHistoryOption(std::string targetId, std::string messageId, int limit)
      : targetId(std::move(targetId)), messageId(std::move(messageId)), limit(limit) {}
};

}  // namespace ovra
