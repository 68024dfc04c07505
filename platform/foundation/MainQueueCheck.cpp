#include "platform/foundation/MainQueueCheck.h"

#include <cstdio>
#include <cstdlib>

#include "platform/foundation/MainQueue.h"

namespace ovra::platform {

void checkMainQueue(const char* entryPoint) noexcept {
  if (MainQueue::current().isMainThread()) return;
  // stderr, not the log: the process is about to end and the log may be what is at fault.
  std::fprintf(stderr, "main queue check: %s called off the main queue's thread\n", entryPoint);
  std::fflush(stderr);
  std::abort();
}

}  // namespace ovra::platform
