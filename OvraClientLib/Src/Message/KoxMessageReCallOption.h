// Recall option by message id (public surface; nothing in the libraries builds one).
#pragma once

#include <string>
#include <utility>

namespace ovra {

class KoxMessageReCallOption {
 public:
  std::string messageId;

  KoxMessageReCallOption() = default;
  // initWithOption:
  explicit KoxMessageReCallOption(std::string messageId) : messageId(std::move(messageId)) {}
};

}  // namespace ovra
