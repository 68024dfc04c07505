// Request to join a group (public surface; nothing in the libraries builds one).
#pragma once

#include <string>
#include <utility>

namespace ovra {

class KoxJoinGroupOption {
 public:
  std::string groupId;
  std::string type;
  std::string desCription;

  KoxJoinGroupOption() = default;
  // initWithOption:type:desCription:
  KoxJoinGroupOption(std::string groupId, std::string type, std::string desCription)
      : groupId(std::move(groupId)), type(std::move(type)), desCription(std::move(desCription)) {}
};

}  // namespace ovra
