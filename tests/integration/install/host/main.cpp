// Runs a few calls through the installed libraries: the main queue, the host configuration as
// the messaging library reads it, and the kit's resource bundle.
#include <cstdio>

#include "OvraClientLib/Common/Utils/KoxLibUtils.h"
#include "platform/foundation/HostConfig.h"
#include "platform/foundation/ManualMainQueue.h"
#include "platform/foundation/ResourceBundle.h"

namespace {
int fail(const char* what) {
  std::fprintf(stderr, "installed host: %s\n", what);
  return 1;
}
}  // namespace

int main() {
  using namespace ovra::platform;
  ManualMainQueue queue;
  ScopedMainQueue installed(queue);
  bool ran = false;
  postToMain([&] { ran = true; });
  queue.drain();
  if (!ran) return fail("posted work did not run");

  HostConfig::configure({.bundleId = "com.example.installed"});
  if (ovra::KoxLibUtils::getBundleId() != "com.example.installed") {
    return fail("the library does not see the host configuration");
  }
#ifdef HOST_RESOURCE_DIR
  auto kit = ResourceBundle(HOST_RESOURCE_DIR).bundleNamed("OvraClient");
  if (!kit || !kit->pathForResource("Info", "plist")) return fail("OvraClient.bundle missing");
#endif
  std::puts("installed host: ok");
  return 0;
}
