// Waits for what worker threads hand back to a test's ManualMainQueue. Each ends on the
// state it waits for; its real-time bound only catches a hang, so a busy machine takes
// longer but sees the same result. Header only: any test program linking the foundation
// library can use it.
#pragma once

#include <chrono>
#include <functional>

#include "platform/foundation/ManualMainQueue.h"
#include "platform/foundation/WorkerPool.h"

namespace ovra::test {

// Drains q, and waits for posts from other threads, until done() holds or bound passed.
inline bool pumpUntil(platform::ManualMainQueue& q, const std::function<bool()>& done,
                      std::chrono::milliseconds bound = std::chrono::seconds(60)) {
  const auto deadline = std::chrono::steady_clock::now() + bound;
  q.drain();
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    q.waitForPosts(std::chrono::milliseconds(20));
    q.drain();
  }
  return true;
}

// Until the shared worker pool rests and draining q starts no more work on it. After this,
// whatever the pool was given has landed; a negative check ("nothing more arrives") looks
// at a settled state. False when bound passed first.
inline bool settlePool(platform::ManualMainQueue& q,
                       std::chrono::milliseconds bound = std::chrono::seconds(60)) {
  const auto deadline = std::chrono::steady_clock::now() + bound;
  for (;;) {
    const auto left = deadline - std::chrono::steady_clock::now();
    if (left <= platform::Duration::zero()) return false;
    if (!platform::WorkerPool::shared().waitIdle(left)) return false;
    if (q.drain() == 0 && platform::WorkerPool::shared().waitIdle(platform::Duration::zero())) {
      return true;
    }
  }
}

}  // namespace ovra::test
