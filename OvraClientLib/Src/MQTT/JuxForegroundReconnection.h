// App life-cycle hook of the MQTT session manager: reconnects when the app becomes active
// again. Owned by JuxMQTTSessionManager (made when foreground reconnection is wanted); the
// client switches it off after a logout or kick-out until its next connect.
#pragma once

#include <memory>

#include "platform/foundation/ObserverToken.h"

namespace ovra {

class JuxMQTTSessionManager;

class JuxForegroundReconnection {
 public:
  // Observes platform::AppLifecycle::shared() until destroyed.
  explicit JuxForegroundReconnection(std::weak_ptr<JuxMQTTSessionManager> sessionManager);
  JuxForegroundReconnection(const JuxForegroundReconnection&) = delete;
  JuxForegroundReconnection& operator=(const JuxForegroundReconnection&) = delete;

  void appWillResignActive();
  // The connection stays open in the background; there is nothing to hold open on Linux.
  void appDidEnterBackground();
  // connectToLast() on the manager, unless switched off.
  void appDidBecomeActive();

  void setEnabled(bool enabled) { enabled_ = enabled; }
  bool enabled() const { return enabled_; }
  std::shared_ptr<JuxMQTTSessionManager> sessionManager() const { return sessionManager_.lock(); }

 private:
  std::weak_ptr<JuxMQTTSessionManager> sessionManager_;
  bool enabled_ = true;
  platform::ObserverToken appObserver_;
};

}  // namespace ovra
