/*
 * Runs the foundation's notification, main-queue, secret-store and settings calls from inside the
 * kit-side library, so a test can compare the objects and values reached here with those reached
 * elsewhere.
 */
#include "tests/unit/platform-sharing/KitSide.h"

#include "platform/foundation/HostConfig.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/MainQueue.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/SecretStore.h"

namespace onecopy {

using namespace ovra::platform;

ObserverToken kitObserve(const std::string& name, std::function<void(const std::string&)> onPost) {
  return NotificationCenter::defaultCenter().observe(
      name, [onPost = std::move(onPost)](const Notification& n) {
        // An object that holds no string arrives as "(not text)", so a post with the wrong type
        // still shows up in the observer.
        onPost(n.object.valueOr<std::string>("(not text)"));
      });
}

void kitPost(std::function<void()> fn) { MainQueue::current().post(std::move(fn)); }

SideView kitView(const std::string& settingName, const std::string& logPrefix) {
  return {&MainQueue::current(), &SecretStore::shared(), HostConfig::bundleId(),
          HostConfig::setting(settingName), Log::isEnabled(logPrefix)};
}

}  // namespace onecopy
