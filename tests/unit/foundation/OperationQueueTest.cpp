#include "platform/foundation/OperationQueue.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

namespace ovra::platform {
namespace {
using namespace std::chrono_literals;

// A latch the test opens; waits are bounded so that a fault shows as a failure, not a hang.
class Latch {
 public:
  void open() {
    std::lock_guard lock(m_);
    open_ = true;
    cv_.notify_all();
  }
  bool wait(Duration timeout = 10s) {
    std::unique_lock lock(m_);
    return cv_.wait_for(lock, timeout, [this] { return open_; });
  }

 private:
  std::mutex m_;
  std::condition_variable cv_;
  bool open_ = false;
};

// Tells when it started, then holds its worker until released; records whether it saw its
// cancellation once let go.
class HeldOperation : public Operation {
 public:
  void main() override {
    started.open();
    release.wait();
    sawCancel = isCancelled();
    finished.open();
  }
  Latch started, release, finished;
  std::atomic<bool> sawCancel{false};
};

TEST(OperationQueue, RunsOperationsOneAtATimeInTheOrderAdded) {
  OperationQueue queue("test.ops.order");
  std::mutex m;
  std::vector<int> order;
  std::atomic<int> running{0};
  std::atomic<bool> overlapped{false};
  for (int i = 0; i < 20; ++i) {
    queue.addOperation([&, i] {
      if (running.fetch_add(1) != 0) overlapped = true;
      {
        std::lock_guard lock(m);
        order.push_back(i);
      }
      running.fetch_sub(1);
    });
  }
  ASSERT_TRUE(queue.waitUntilAllOperationsAreFinished(10s));
  EXPECT_FALSE(overlapped);
  ASSERT_EQ(order.size(), 20u);
  for (int i = 0; i < 20; ++i) EXPECT_EQ(order[i], i);
  EXPECT_EQ(queue.operationCount(), 0u);
}

TEST(OperationQueue, CancelDropsTheQueuedAndTellsTheRunningOne) {
  OperationQueue queue("test.ops.cancel");
  auto held = std::make_shared<HeldOperation>();
  std::atomic<int> ranAfter{0};
  queue.addOperation(held);
  ASSERT_TRUE(held->started.wait());
  for (int i = 0; i < 3; ++i) queue.addOperation([&] { ++ranAfter; });
  EXPECT_EQ(queue.operationCount(), 4u);

  queue.cancelAllOperations();
  EXPECT_EQ(queue.operationCount(), 1u);  // only the running one is left
  held->release.open();
  ASSERT_TRUE(queue.waitUntilAllOperationsAreFinished(10s));
  EXPECT_TRUE(held->sawCancel);
  EXPECT_EQ(ranAfter, 0);

  // The queue goes on taking work after a cancel; a cancelled operation is never started.
  auto cancelled = std::make_shared<HeldOperation>();
  cancelled->cancel();
  queue.addOperation(cancelled);
  queue.addOperation([&] { ++ranAfter; });
  ASSERT_TRUE(queue.waitUntilAllOperationsAreFinished(10s));
  EXPECT_EQ(ranAfter, 1);
  EXPECT_FALSE(cancelled->started.wait(0ms));
}

TEST(OperationQueue, DestroyingTheQueueWaitsForNothingAndTheRunningOperationEndsAlone) {
  auto held = std::make_shared<HeldOperation>();
  std::weak_ptr<HeldOperation> watch = held;
  std::atomic<bool> queuedRan{false};
  {
    OperationQueue queue("test.ops.gone");
    queue.addOperation(held);
    queue.addOperation([&] { queuedRan = true; });
    ASSERT_TRUE(held->started.wait());
  }
  // The queue is gone while its operation still holds the worker.
  held->release.open();
  ASSERT_TRUE(held->finished.wait());
  EXPECT_TRUE(held->sawCancel);
  EXPECT_FALSE(queuedRan);
  held.reset();
  // The worker lets go of the operation once it returns.
  for (int i = 0; i < 1000 && !watch.expired(); ++i) std::this_thread::sleep_for(10ms);
  EXPECT_TRUE(watch.expired());
}

TEST(OperationQueue, AnOperationThatThrowsDoesNotStopTheQueue) {
  OperationQueue queue("test.ops.throw");
  std::atomic<bool> after{false};
  queue.addOperation([] { throw std::runtime_error("decoder failed"); });
  queue.addOperation([&] { after = true; });
  ASSERT_TRUE(queue.waitUntilAllOperationsAreFinished(10s));
  EXPECT_TRUE(after);
}

}  // namespace
}  // namespace ovra::platform
