// Session priority option (public surface; read-only fields that nothing sets).
#pragma once

#include <string>

namespace ovra {

class KoxSessionPriorityOption {
 public:
  const std::string& targetId() const { return targetId_; }
  int priority() const { return priority_; }

 private:
  std::string targetId_;
  int priority_ = 0;
};

}  // namespace ovra
