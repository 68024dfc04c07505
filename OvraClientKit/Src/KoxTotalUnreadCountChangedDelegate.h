// The host's receiver of the messaging client's total unread count, told by OvraClientKit.
#pragma once

#include <cstdint>

namespace ovra {

class KoxTotalUnreadCountChangedDelegate {
 public:
  virtual ~KoxTotalUnreadCountChangedDelegate() = default;
  virtual void onChanged(std::int64_t count) = 0;
};

}  // namespace ovra
