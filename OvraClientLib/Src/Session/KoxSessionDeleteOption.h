// Session deletion option (public surface; nothing in the libraries builds one).
#pragma once

#include <string>
#include <utility>

namespace ovra {

class KoxSessionDeleteOption {
 public:
  std::string targetId;

  KoxSessionDeleteOption() = default;
  // initWithOption:
  explicit KoxSessionDeleteOption(std::string targetId) : targetId(std::move(targetId)) {}
};

}  // namespace ovra
