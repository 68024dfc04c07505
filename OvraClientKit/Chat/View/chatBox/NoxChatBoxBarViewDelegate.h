// Hears of taps on the input bar's quick-entry items.
#pragma once

#include <cstdint>

namespace ovra {

class NoxChatBoxBarViewDelegate {
 public:
  virtual ~NoxChatBoxBarViewDelegate() = default;
  virtual void NoxChatBoxBarWithItemDidselectedIndex(std::int64_t index) {}
};

}  // namespace ovra
