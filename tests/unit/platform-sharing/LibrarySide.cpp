/*
 * Runs the same foundation calls from inside the messaging library: it posts, installs the main
 * queue and reports which objects and values this side reaches.
 */
#include "tests/unit/platform-sharing/LibrarySide.h"

#include "OvraClientLib/Common/Utils/KoxLibUtils.h"
#include "platform/foundation/HostConfig.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/MainQueue.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/SecretStore.h"

namespace onecopy {

using namespace ovra::platform;

void libraryPost(const std::string& name, const std::string& payload) {
  // The payload is wrapped as a std::string, the type kitObserve asks for on the other side.
  NotificationCenter::defaultCenter().post(name, Any(payload));
}

void libraryInstall(MainQueue* queue) { MainQueue::setCurrent(queue); }

SideView libraryView(const std::string& settingName, const std::string& logPrefix) {
  return {&MainQueue::current(), &SecretStore::shared(), ovra::KoxLibUtils::getBundleId(),
          HostConfig::setting(settingName), Log::isEnabled(logPrefix)};
}

}  // namespace onecopy
