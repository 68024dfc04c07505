/*
 * Exercises a main queue whose clock moves only when a test moves it, which makes timing exact and
 * needs no sleeping. Posted work and due timers run on the test's thread inside drain(), advance()
 * or runUntil(), and nothing runs at the moment it is scheduled. advance() steps from deadline to
 * deadline, so callbacks see their own time and can add timers to the same window. The last test
 * installs such a queue as the process-wide one.
 */
#include "platform/foundation/ManualMainQueue.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

namespace ovra::platform {
namespace {
using namespace std::chrono_literals;

// Timers are added out of order on purpose; the two at 20ms show that ties go to the one scheduled
// first.
TEST(ManualMainQueue, TimersRunInDeadlineOrderThenSchedulingOrder) {
  ManualMainQueue q;
  std::vector<std::string> log;
  q.postAfter(30ms, [&] { log.push_back("c30"); });
  q.postAfter(10ms, [&] { log.push_back("a10"); });
  q.postAfter(20ms, [&] { log.push_back("b20-first"); });
  q.postAfter(20ms, [&] { log.push_back("b20-second"); });
  q.advance(100ms);
  EXPECT_EQ(log, (std::vector<std::string>{"a10", "b20-first", "b20-second", "c30"}));
}

TEST(ManualMainQueue, NothingRunsBeforeItsDeadline) {
  ManualMainQueue q;
  int fired = 0;
  q.postAfter(2s, [&] { ++fired; });
  // One millisecond short runs nothing, and reaching the deadline exactly is enough.
  q.advance(1999ms);
  EXPECT_EQ(fired, 0);
  q.advance(1ms);
  EXPECT_EQ(fired, 1);
}

TEST(ManualMainQueue, ClockReadsEachTimersDeadlineWhileItRuns) {
  ManualMainQueue q;
  const TimePoint start = q.now();
  std::vector<Duration> seen;
  q.postAfter(5ms, [&] { seen.push_back(q.now() - start); });
  q.postAfter(40ms, [&] { seen.push_back(q.now() - start); });
  q.advance(1s);
  // The clock stops at 5ms and 40ms for the callbacks and only afterwards moves on to the end of
  // the window.
  EXPECT_EQ(seen, (std::vector<Duration>{5ms, 40ms}));
  EXPECT_EQ(q.now() - start, 1s);
}

TEST(ManualMainQueue, TimersScheduledByCallbacksInsideTheWindowRun) {
  ManualMainQueue q;
  std::vector<std::string> log;
  // Delays count from the callback's own time, 10ms, so the inner timers fall due at 20ms and
  // 210ms. If they counted from the end of the window, "inner@20" would miss it.
  q.postAfter(10ms, [&] {
    log.push_back("outer");
    q.postAfter(10ms, [&] { log.push_back("inner@20"); });
    q.postAfter(200ms, [&] { log.push_back("inner@210"); });
  });
  q.postAfter(15ms, [&] { log.push_back("other@15"); });
  q.advance(50ms);
  EXPECT_EQ(log, (std::vector<std::string>{"outer", "other@15", "inner@20"}));
  // 50ms plus 160ms lands exactly on the 210ms deadline.
  q.advance(160ms);
  EXPECT_EQ(log.back(), "inner@210");
}

TEST(ManualMainQueue, CancelledTimerNeverRuns) {
  ManualMainQueue q;
  int fired = 0;
  Timer t = q.after(10ms, [&] { ++fired; });
  EXPECT_TRUE(t.isActive());
  t.cancel();
  EXPECT_FALSE(t.isActive());
  q.advance(1s);
  EXPECT_EQ(fired, 0);
  // A cancelled timer must not linger in the pending count either.
  EXPECT_EQ(q.pendingTimers(), 0u);
}

TEST(ManualMainQueue, TimerCancelledByAnEarlierTimerInTheSameWindowIsSkipped) {
  ManualMainQueue q;
  std::vector<std::string> log;
  Timer later = q.after(20ms, [&] { log.push_back("later"); });
  // Both timers are due within the one advance, so a due timer must be checked for cancellation
  // just before it runs, not when the window begins.
  q.postAfter(10ms, [&] {
    log.push_back("first");
    later.cancel();
  });
  q.advance(1s);
  EXPECT_EQ(log, (std::vector<std::string>{"first"}));
}

TEST(ManualMainQueue, RepeatingTimerFiresEveryIntervalUntilCancelled) {
  ManualMainQueue q;
  int fired = 0;
  Timer t = q.every(100ms, [&] { ++fired; });
  // Three intervals fit into 350ms, at 100, 200 and 300; the fourth would need 400.
  q.advance(350ms);
  EXPECT_EQ(fired, 3);
  EXPECT_TRUE(t.isActive());
  t.cancel();
  q.advance(1s);
  EXPECT_EQ(fired, 3);
}

TEST(ManualMainQueue, RepeatingTimerCanCancelItselfFromInsideItsCallback) {
  ManualMainQueue q;
  int fired = 0;
  // The timer is declared before it is assigned because the callback captures it by reference.
  // Nothing fires before advance(), so by then it holds the real timer.
  Timer t;
  t = q.every(10ms, [&] {
    if (++fired == 3) t.cancel();
  });
  q.advance(1s);
  EXPECT_EQ(fired, 3);
  EXPECT_FALSE(t.isActive());
}

TEST(ManualMainQueue, OneShotCancellingItselfInsideItsCallbackIsHarmless) {
  ManualMainQueue q;
  int fired = 0;
  Timer t;
  t = q.after(10ms, [&] {
    ++fired;
    // The timer is cancelled while its own callback is running, and the second call must do
    // nothing.
    t.cancel();
    t.cancel();
  });
  q.advance(1s);
  EXPECT_EQ(fired, 1);
  EXPECT_FALSE(t.isActive());
}

TEST(ManualMainQueue, OneShotIsInactiveAfterItRan) {
  ManualMainQueue q;
  Timer t = q.after(1ms, [] {});
  q.advance(1ms);
  EXPECT_FALSE(t.isActive());
}

TEST(ManualMainQueue, DrainRunsPostedWorkInOrderIncludingWorkPostedByWork) {
  ManualMainQueue q;
  std::vector<int> log;
  q.post([&] {
    log.push_back(1);
    q.post([&] { log.push_back(3); });
  });
  q.post([&] { log.push_back(2); });
  EXPECT_TRUE(log.empty());
  // The count includes the task posted during the drain, which goes behind the one already
  // waiting.
  EXPECT_EQ(q.drain(), 3u);
  EXPECT_EQ(log, (std::vector<int>{1, 2, 3}));
}

TEST(ManualMainQueue, ZeroDelayTimerRunsOnDrainWithoutMovingTheClock) {
  ManualMainQueue q;
  const TimePoint start = q.now();
  int fired = 0;
  q.postAfter(0ms, [&] { ++fired; });
  q.drain();
  EXPECT_EQ(fired, 1);
  EXPECT_EQ(q.now(), start);
}

TEST(ManualMainQueue, PostedWorkRunsBeforeTheNextTimer) {
  ManualMainQueue q;
  std::vector<std::string> log;
  q.postAfter(10ms, [&] {
    log.push_back("t10");
    q.post([&] { log.push_back("posted-by-t10"); });
  });
  q.postAfter(10ms, [&] { log.push_back("t10-b"); });
  // Both timers are due at 10ms, yet work posted by the first runs before the second: posts are
  // emptied between timers, not after the whole window.
  q.advance(10ms);
  EXPECT_EQ(log, (std::vector<std::string>{"t10", "posted-by-t10", "t10-b"}));
}

TEST(ManualMainQueue, PostFromAnotherThreadArrivesOnDrain) {
  ManualMainQueue q;
  bool onMain = false;
  std::thread worker([&] {
    EXPECT_FALSE(q.isMainThread());
    q.post([&] { onMain = q.isMainThread(); });
  });
  // After the join the post has certainly been made, and the closure runs on this thread in
  // drain(), so onMain needs no lock.
  worker.join();
  EXPECT_TRUE(q.waitForPosts(1s));
  q.drain();
  EXPECT_TRUE(onMain);
}

TEST(ManualMainQueue, RunUntilStopsTheClockWhenThePredicateHolds) {
  ManualMainQueue q;
  const TimePoint start = q.now();
  bool done = false;
  q.postAfter(300ms, [&] { done = true; });
  q.postAfter(900ms, [] {});
  // The clock stays at 300ms, where the predicate came true, instead of running to the 5s limit.
  EXPECT_TRUE(q.runUntil([&] { return done; }, 5s));
  EXPECT_EQ(q.now() - start, 300ms);
  // A predicate that never holds uses up its whole second: 300ms + 1s = 1300ms. The 900ms timer is
  // passed on the way.
  EXPECT_FALSE(q.runUntil([] { return false; }, 1s));
  EXPECT_EQ(q.now() - start, 1300ms);
}

TEST(ManualMainQueue, ThrowingCallbackDoesNotStopLaterOnes) {
  ManualMainQueue q;
  int fired = 0;
  q.postAfter(1ms, [] { throw std::runtime_error("boom"); });
  q.postAfter(2ms, [&] { ++fired; });
  q.advance(5ms);
  EXPECT_EQ(fired, 1);
}

TEST(ManualMainQueue, ScopedMainQueueInstallsAndRestores) {
  MainQueue* before = MainQueue::installed();
  {
    ManualMainQueue q;
    // Declared after the queue and so destroyed before it, which restores the earlier queue while
    // this one still exists.
    ScopedMainQueue use(q);
    EXPECT_EQ(&MainQueue::current(), &q);
    int ran = 0;
    postToMain([&] { ++ran; });
    q.drain();
    EXPECT_EQ(ran, 1);
  }
  EXPECT_EQ(MainQueue::installed(), before);
}

}  // namespace
}  // namespace ovra::platform
