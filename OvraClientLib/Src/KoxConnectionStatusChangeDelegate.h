// What the messaging client tells the host about its connection: connecting, connected,
// data sync, disconnects, reconnect attempts and kick-out. Implemented by the kit facade;
// KoxClient holds it weakly and calls it on the main queue.
#pragma once

#include <cstdint>

namespace ovra {

class KoxConnectionStatusChangeDelegate {
 public:
  virtual ~KoxConnectionStatusChangeDelegate() = default;

  virtual void onConnecting() = 0;
  virtual void onConnected() = 0;
  virtual void onDataSyncing() = 0;
  virtual void onDataSynced() = 0;
  virtual void onDisConnected() = 0;
  virtual void onReConnecting(std::int32_t retryCount, std::int32_t interval) = 0;
  virtual void onReConnected() = 0;
  virtual void onKickOut() = 0;
};

}  // namespace ovra
