// Receiver of total unread count changes. Stored weakly by KoxClient; the library itself
// never calls it (the facade reads totalUnreadCount).
#pragma once

#include <cstdint>

namespace ovra {

class KoxLibTotalUnreadCountChangedDelegate {
 public:
  virtual ~KoxLibTotalUnreadCountChangedDelegate() = default;
  // onChanged: the new total.
  virtual void onChanged(std::int64_t /*count*/) {}
};

}  // namespace ovra
