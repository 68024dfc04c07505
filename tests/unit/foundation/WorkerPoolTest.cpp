#include "platform/foundation/WorkerPool.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/foundation/AsioMainQueue.h"
#include "platform/foundation/ManualMainQueue.h"

namespace ovra::platform {
namespace {
using namespace std::chrono_literals;

TEST(WorkerPool, CompletionArrivesOnTheMainThreadWithTheResult) {
  AsioMainQueue q;
  ScopedMainQueue use(q);
  std::thread::id workerThread;
  bool workOffMain = false;
  bool completionOnMain = false;
  int result = 0;
  asyncThenMain(
      globalQueue(),
      [&] {
        workerThread = std::this_thread::get_id();
        workOffMain = !q.isMainThread() && WorkerPool::shared().isWorkerThread();
        return 42;
      },
      [&](int r) {
        completionOnMain = q.isMainThread();
        result = r;
      });
  EXPECT_TRUE(q.runUntil([&] { return result != 0; }, 5s));
  EXPECT_TRUE(workOffMain);
  EXPECT_TRUE(completionOnMain);
  EXPECT_NE(workerThread, std::this_thread::get_id());
  EXPECT_EQ(result, 42);
}

TEST(WorkerPool, VoidWorkCompletionOnAManualQueueWaitsForDrain) {
  ManualMainQueue q;
  ScopedMainQueue use(q);
  std::atomic<bool> worked{false};
  bool completed = false;
  runInBackground([&] { worked = true; }, [&] { completed = q.isMainThread(); });
  ASSERT_TRUE(q.waitForPosts(5s));
  EXPECT_TRUE(worked);
  EXPECT_FALSE(completed);
  q.drain();
  EXPECT_TRUE(completed);
}

TEST(WorkerPool, SerialQueueRunsInSubmissionOrderOneAtATime) {
  auto serial = makeSerialQueue("test.serial");
  std::mutex m;
  std::vector<int> order;
  std::atomic<int> running{0};
  std::atomic<bool> overlapped{false};
  for (int i = 0; i < 200; ++i) {
    serial->async([&, i] {
      if (running.fetch_add(1) != 0) overlapped = true;
      {
        std::lock_guard lock(m);
        order.push_back(i);
      }
      running.fetch_sub(1);
    });
  }
  ASSERT_TRUE(serial->waitIdle(10s));
  EXPECT_FALSE(overlapped);
  ASSERT_EQ(order.size(), 200u);
  for (int i = 0; i < 200; ++i) EXPECT_EQ(order[static_cast<size_t>(i)], i);
  EXPECT_TRUE(serial->isSerial());
  EXPECT_EQ(serial->name(), "test.serial");
}

TEST(WorkerPool, ConcurrentQueueRunsEverything) {
  auto q = makeConcurrentQueue("test.concurrent");
  std::atomic<int> count{0};
  for (int i = 0; i < 100; ++i) q->async([&] { ++count; });
  ASSERT_TRUE(q->waitIdle(10s));
  EXPECT_EQ(count, 100);
  EXPECT_FALSE(q->isSerial());
}

TEST(WorkerPool, ThrowingTaskDoesNotKillTheQueue) {
  auto serial = makeSerialQueue("test.throw");
  std::atomic<bool> after{false};
  serial->async([] { throw std::runtime_error("boom"); });
  serial->async([&] { after = true; });
  ASSERT_TRUE(serial->waitIdle(10s));
  EXPECT_TRUE(after);
}

TEST(WorkerPool, OwnPoolJoinsOnDestruction) {
  std::atomic<int> count{0};
  {
    WorkerPool pool(2);
    EXPECT_EQ(pool.threadCount(), 2u);
    pool.submit([&] { ++count; });
    while (count == 0) std::this_thread::sleep_for(1ms);
  }
  EXPECT_EQ(count, 1);
}

}  // namespace
}  // namespace ovra::platform
