/*
 * Runs AsioMainQueue against the real clock and checks timers, cancellation, posts from other
 * threads, stopping and exceptions. Work is queued first and then executed by the thread that
 * calls run(), runUntil() or runFor(). The 5 s limits are upper bounds for slow machines, since
 * the predicates normally end the wait much earlier. The last cases cover how RunLoop and
 * MainQueue::current() find the installed queue, including a ManualMainQueue with virtual time.
 */
#include "platform/foundation/AsioMainQueue.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "platform/foundation/ManualMainQueue.h"

namespace ovra::platform {
namespace {
using namespace std::chrono_literals;

TEST(AsioMainQueue, RunUntilReturnsWhenATimerSetsThePredicate) {
  AsioMainQueue q;
  bool done = false;
  const TimePoint start = q.now();
  q.postAfter(30ms, [&] { done = true; });
  EXPECT_TRUE(q.runUntil([&] { return done; }, 5s));
  EXPECT_GE(q.now() - start, 30ms);
}

TEST(AsioMainQueue, RunUntilTimesOutWhenNothingHappens) {
  AsioMainQueue q;
  const TimePoint start = q.now();
  EXPECT_FALSE(q.runUntil([] { return false; }, 50ms));
  EXPECT_GE(q.now() - start, 50ms);
  EXPECT_LT(q.now() - start, 30s);  // only a hang gets near this
}

TEST(AsioMainQueue, TimersRunInDeadlineOrder) {
  AsioMainQueue q;
  std::vector<std::string> log;
  // The later deadline is posted first, so running in posting order would log b before a.
  q.postAfter(40ms, [&] { log.push_back("b"); });
  q.postAfter(10ms, [&] { log.push_back("a"); });
  q.runUntil([&] { return log.size() == 2; }, 5s);
  EXPECT_EQ(log, (std::vector<std::string>{"a", "b"}));
}

TEST(AsioMainQueue, CancelledTimerDoesNotRun) {
  AsioMainQueue q;
  bool cancelledRan = false;
  bool later = false;
  Timer t = q.after(10ms, [&] { cancelledRan = true; });
  t.cancel();
  // Waiting for this 40 ms timer takes the loop past the cancelled 10 ms deadline, giving a
  // wrongly kept timer its chance to run.
  q.postAfter(40ms, [&] { later = true; });
  q.runUntil([&] { return later; }, 5s);
  EXPECT_FALSE(cancelledRan);
}

TEST(AsioMainQueue, RepeatingTimerCancelsItselfInside) {
  AsioMainQueue q;
  int fired = 0;
  // Declared before the assignment because the callback captures t by reference and cancels it
  // from inside its own third run.
  Timer t;
  t = q.every(5ms, [&] {
    if (++fired == 3) t.cancel();
  });
  q.runUntil([&] { return !t.isActive(); }, 5s);
  // Thirty more milliseconds cover about six 5 ms periods, so a timer that survived its cancel
  // would push fired past 3.
  q.runFor(30ms);
  EXPECT_EQ(fired, 3);
}

TEST(AsioMainQueue, PostFromAnotherThreadRunsOnTheLoopThread) {
  AsioMainQueue q;
  std::atomic<bool> ran{false};
  bool onMain = false;
  std::thread worker([&] {
    // The worker only queues the closure; runUntil() executes it on the test's thread, where
    // isMainThread() must be true. The worker must be joined before it goes out of scope, because
    // destroying a joinable std::thread terminates the process.
    q.post([&] {
      onMain = q.isMainThread();
      ran = true;
    });
  });
  EXPECT_TRUE(q.runUntil([&] { return ran.load(); }, 5s));
  worker.join();
  EXPECT_TRUE(onMain);
}

TEST(AsioMainQueue, StopEndsRun) {
  AsioMainQueue q;
  q.postAfter(20ms, [&] { q.stop(); });
  const TimePoint start = q.now();
  q.run();
  EXPECT_LT(q.now() - start, 30s);  // only a hang gets near this
}

TEST(AsioMainQueue, StopFromAnotherThreadEndsRun) {
  AsioMainQueue q;
  bool ran = false;
  q.post([&] { ran = true; });
  // Keeps the loop busy-waiting on a timer that would only end it much later.
  auto far = q.after(3600s, [] {});
  const auto start = q.now();
  std::thread stopper([&] {
    std::this_thread::sleep_for(20ms);
    q.stop();
  });
  q.run();
  stopper.join();
  EXPECT_TRUE(ran);
  EXPECT_LT(q.now() - start, 30s);  // long before the far timer
  far.cancel();
}

TEST(AsioMainQueue, ThrowingHandlerDoesNotStopTheLoop) {
  AsioMainQueue q;
  bool after = false;
  // The exception must not escape runUntil(), and the handler queued behind it must still run.
  q.post([] { throw std::runtime_error("boom"); });
  q.post([&] { after = true; });
  EXPECT_TRUE(q.runUntil([&] { return after; }, 5s));
}

TEST(RunLoop, RunsTheCurrentAsioQueue) {
  AsioMainQueue q;
  ScopedMainQueue use(q);
  bool done = false;
  MainQueue::current().postAfter(10ms, [&] { done = true; });
  EXPECT_TRUE(RunLoop::runUntil([&] { return done; }, 5s));
}

TEST(RunLoop, UsesVirtualTimeOnAManualQueue) {
  ManualMainQueue q;
  ScopedMainQueue use(q);
  bool done = false;
  // One hour passes on the manual queue's virtual clock without real waiting, and it fits inside
  // the 2 h limit.
  MainQueue::current().postAfter(1h, [&] { done = true; });
  EXPECT_TRUE(RunLoop::runUntil([&] { return done; }, 2h));
}

TEST(MainQueue, DefaultCurrentIsAnAsioQueue) {
  // With nothing installed, current() still supplies a queue, but installed() stays null, so the
  // fallback does not count as installed.
  MainQueue::setCurrent(nullptr);
  EXPECT_NE(dynamic_cast<AsioMainQueue*>(&MainQueue::current()), nullptr);
  EXPECT_EQ(MainQueue::installed(), nullptr);
}

}  // namespace
}  // namespace ovra::platform
