// Two small shared libraries, one linking OvraClientLib and one linking OvraClientKit, each
// asking the platform for its process-wide objects from inside its own code. Built with hidden
// visibility, so a platform copied into either library would stay private to it.
#pragma once

#include <string>

#define OVRA_SIDE_API __attribute__((visibility("default")))

namespace ovra::platform {
class MainQueue;
class SecretStore;
}  // namespace ovra::platform

namespace onecopy {

struct SideView {
  ovra::platform::MainQueue* queue = nullptr;
  ovra::platform::SecretStore* secrets = nullptr;
  std::string bundleId;
  std::string setting;
  bool logEnabled = false;
};

// Posts name on the platform's default notification center, from the library side.
OVRA_SIDE_API void libraryPost(const std::string& name, const std::string& payload);
// Installs queue as the process-wide main queue, from the library side.
OVRA_SIDE_API void libraryInstall(ovra::platform::MainQueue* queue);
// What the library side sees (host configuration read through OvraClientLib's utilities).
OVRA_SIDE_API SideView libraryView(const std::string& settingName, const std::string& logPrefix);

}  // namespace onecopy
