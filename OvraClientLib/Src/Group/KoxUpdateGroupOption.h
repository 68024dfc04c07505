// Group update option (public surface; nothing in the libraries builds one).
#pragma once

#include <string>
#include <utility>

namespace ovra {

class KoxUpdateGroupOption {
 public:
  std::string groupId;
  std::string name;
  std::string desCription;

  KoxUpdateGroupOption() = default;
  // initWithOption:name:desCription:
  KoxUpdateGroupOption(std::string groupId, std::string name, std::string desCription)
      : groupId(std::move(groupId)), name(std::move(name)), desCription(std::move(desCription)) {}
};

}  // namespace ovra
