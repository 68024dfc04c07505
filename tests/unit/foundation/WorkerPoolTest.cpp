/*
 * Tests how work runs on worker threads and how its result returns to the main queue.
 * ScopedMainQueue installs the queue that receives completions; the test then either runs it until
 * a condition holds or drains it by hand to see the moment before delivery. Named queues are
 * checked for order, overlap and exceptions with waitIdle as the meeting point. The table of
 * throwing works also follows an object held by the completion, to see when and on which thread it
 * is let go.
 */
#include "platform/foundation/WorkerPool.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <new>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "platform/foundation/AsioMainQueue.h"
#include "platform/foundation/ManualMainQueue.h"

namespace ovra::platform {
namespace {
using namespace std::chrono_literals;

TEST(WorkerPool, CompletionArrivesOnTheMainThreadWithTheResult) {
  AsioMainQueue q;
  // Declared after q, so it is undone before the queue it refers to is destroyed.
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
  // Runs completions on this thread until the result arrives or five seconds pass. Zero can mean
  // "not yet" because the work returns 42.
  EXPECT_TRUE(q.runUntil([&] { return result != 0; }, 5s));
  EXPECT_TRUE(workOffMain);
  EXPECT_TRUE(completionOnMain);
  EXPECT_NE(workerThread, std::this_thread::get_id());
  EXPECT_EQ(result, 42);
}

TEST(WorkerPool, VoidWorkCompletionOnAManualQueueWaitsForDrain) {
  ManualMainQueue q;
  ScopedMainQueue use(q);
  // Atomic because a worker writes it; the plain flag below is written only by the completion,
  // which runs on the draining thread.
  std::atomic<bool> worked{false};
  bool completed = false;
  runInBackground([&] { worked = true; }, [&] { completed = q.isMainThread(); });
  // Returns once the completion has been posted, without running it, so the next checks see
  // finished work and a pending completion.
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
      // fetch_add returns the count before the increase, so anything but 0 means that another task
      // is still inside.
      if (running.fetch_add(1) != 0) overlapped = true;
      {
        // Keeps the vector intact even if the queue did overlap tasks, so the test reports a
        // failure instead of corrupting memory.
        std::lock_guard lock(m);
        order.push_back(i);
      }
      running.fetch_sub(1);
    });
  }
  ASSERT_TRUE(serial->waitIdle(10s));
  EXPECT_FALSE(overlapped);
  // Stops the test on a wrong size, because the loop below indexes 200 entries.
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
  // An exception that leaves a thread's function ends the process, so the queue has to catch it
  // around the task for the next one to run.
  serial->async([] { throw std::runtime_error("boom"); });
  serial->async([&] { after = true; });
  ASSERT_TRUE(serial->waitIdle(10s));
  EXPECT_TRUE(after);
}

// Notes the thread it is destroyed on: what a completion holds must go on the main queue.
struct ReleasedOn {
  ReleasedOn(std::atomic<bool>* r, std::thread::id* w) : released(r), where(w) {}
  // Without copies there is one destructor run per probe, so one thread id and one release are
  // recorded.
  ReleasedOn(const ReleasedOn&) = delete;
  ReleasedOn& operator=(const ReleasedOn&) = delete;
  std::atomic<bool>* released;
  std::thread::id* where;
  ~ReleasedOn() {
    *where = std::this_thread::get_id();
    // Set after the thread id, so whoever sees true can read the id, which is not atomic itself.
    released->store(true);
  }
};

// A work that throws (out of memory while decoding, say) still ends for whoever waits: the
// completion gets a failure when its result can say one (an Expected, or the answer the caller
// named), and whatever the completion holds is let go on the main queue, after the work,
// whether the completion runs or not.
TEST(WorkerPool, AWorkThatThrowsAnswersWithAFailureOnTheMainQueue) {
  ManualMainQueue q;
  ScopedMainQueue use(q);
  struct Case {
    const char* name;
    std::function<void(std::shared_ptr<ReleasedOn>, std::vector<std::string>&)> start;
    std::vector<std::string> heard;
  };
  // Declared to return int although it always throws, so its completion takes an int, a type that
  // cannot express a failure by itself.
  auto boom = []() -> int { throw std::bad_alloc(); };
  const Case cases[] = {
      {"an Expected gets an error",
       [](std::shared_ptr<ReleasedOn> probe, std::vector<std::string>& heard) {
         asyncThenMain(
             globalQueue(), []() -> Expected<int> { throw std::bad_alloc(); },
             [probe, &heard](const Expected<int>& r) {
               heard.push_back(r ? "value" : "error: " + r.error().message);
             });
       },
       {"error: the work failed"}},
      {"a Status gets an error",
       [](std::shared_ptr<ReleasedOn> probe, std::vector<std::string>& heard) {
         asyncThenMain(
             globalQueue(), []() -> Status { throw std::runtime_error("no"); },
             [probe, &heard](const Status& r) { heard.push_back(r ? "ok" : "error"); });
       },
       {"error"}},
      {"the answer named for it",
       [boom](std::shared_ptr<ReleasedOn> probe, std::vector<std::string>& heard) {
         // The last argument, -1, is the answer handed to the completion when the work throws.
         runInBackground(
             boom, [probe, &heard](int r) { heard.push_back(std::to_string(r)); }, -1);
       },
       {"-1"}},
      {"no answer: not called",
       [boom](std::shared_ptr<ReleasedOn> probe, std::vector<std::string>& heard) {
         // The same work with no answer named: there is nothing to pass as r, so the completion is
         // dropped without a call.
         asyncThenMain(globalQueue(), boom,
                       [probe, &heard](int r) { heard.push_back(std::to_string(r)); });
       },
       {}},
      {"void work: not called",
       [](std::shared_ptr<ReleasedOn> probe, std::vector<std::string>& heard) {
         // Throws an int and not a std::exception, so a handler for standard exceptions alone
         // would miss it.
         asyncThenMain(
             globalQueue(), [] { throw 7; }, [probe, &heard] { heard.push_back("done"); });
       },
       {}},
      {"a work that returns",
       [](std::shared_ptr<ReleasedOn> probe, std::vector<std::string>& heard) {
         // An answer is named here too, but the work returns, so the completion hears 5 and not
         // -1.
         asyncThenMain(
             globalQueue(), [] { return 5; },
             [probe, &heard](int r) { heard.push_back(std::to_string(r)); }, -1);
       },
       {"5"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::atomic<bool> released{false};
    std::thread::id where;
    std::vector<std::string> heard;
    // Once start returns, the completion's capture holds the last reference to the probe, so its
    // release marks the end of the completion.
    c.start(std::make_shared<ReleasedOn>(&released, &where), heard);
    // Waiting for the workers first means that nothing on their side can still hold the probe;
    // only the posted completion can.
    ASSERT_TRUE(WorkerPool::shared().waitIdle(5s));
    ASSERT_TRUE(q.waitForPosts(5s));
    EXPECT_FALSE(released) << "held until the main queue takes it";
    q.drain();
    EXPECT_EQ(heard, c.heard);
    EXPECT_TRUE(released);
    EXPECT_EQ(where, std::this_thread::get_id()) << "let go on the main queue";
  }
}

TEST(WorkerPool, OwnPoolJoinsOnDestruction) {
  std::atomic<int> count{0};
  {
    WorkerPool pool(2);
    EXPECT_EQ(pool.threadCount(), 2u);
    // The loop below waits until the task has run, so the count does not depend on what the
    // destructor does with tasks still queued.
    pool.submit([&] { ++count; });
    while (count == 0) std::this_thread::sleep_for(1ms);
  }
  EXPECT_EQ(count, 1);
}

}  // namespace
}  // namespace ovra::platform
