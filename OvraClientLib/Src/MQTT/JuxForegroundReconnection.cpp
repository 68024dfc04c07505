#include "OvraClientLib/Src/MQTT/JuxForegroundReconnection.h"

#include <utility>

#include "OvraClientLib/Src/MQTT/JuxMQTTSessionManager.h"
#include "platform/foundation/AppLifecycle.h"

namespace ovra {

JuxForegroundReconnection::JuxForegroundReconnection(
    std::weak_ptr<JuxMQTTSessionManager> sessionManager)
    : sessionManager_(std::move(sessionManager)) {
  // The token unregisters in our destructor, so capturing this is safe.
  appObserver_ = platform::AppLifecycle::shared().observe([this](platform::AppEvent event) {
    switch (event) {
      case platform::AppEvent::WillResignActive:
        appWillResignActive();
        break;
      case platform::AppEvent::DidEnterBackground:
        appDidEnterBackground();
        break;
      case platform::AppEvent::DidBecomeActive:
        appDidBecomeActive();
        break;
      default:
        break;
    }
  });
}

void JuxForegroundReconnection::appWillResignActive() {}

void JuxForegroundReconnection::appDidEnterBackground() {}

void JuxForegroundReconnection::appDidBecomeActive() {
  if (!enabled_) return;
  // The strong reference keeps the manager (and so this object) alive through the call.
  if (auto manager = sessionManager_.lock()) manager->connectToLast();
}

}  // namespace ovra
