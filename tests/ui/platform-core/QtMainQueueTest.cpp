// The Qt main queue runs posted work and timers on the Qt event loop, in order, drops
// cancelled timers, keeps a throwing callback out of Qt's loop, and carries RunLoop.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <chrono>
#include <thread>
#include <vector>

#include <stdexcept>

#include "platform/foundation/AsioMainQueue.h"
#include "platform/foundation/Log.h"
#include "platform/ui/QtMainQueue.h"
#include "tests/support/ui/UiTestDriver.h"

namespace ovra::platform {
namespace {

using namespace std::chrono_literals;

// The limit only catches a hang: a busy machine may take long for a few milliseconds of work.
void pumpUntil(const std::function<bool()>& done, int maxMs = 60000) {
  QElapsedTimer clock;
  clock.start();
  while (!done() && clock.elapsed() < maxMs) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  }
}

TEST(QtMainQueueTest, PostedWorkAndTimersRunOnTheEventLoop) {
  test::UiTestDriver::ensureApplication();
  QtMainQueue queue;
  std::vector<int> order;
  queue.post([&] { order.push_back(1); });
  queue.postAfter(5ms, [&] { order.push_back(3); });
  std::thread worker([&] { queue.post([&] { order.push_back(2); }); });
  worker.join();
  Timer cancelled = queue.after(1ms, [&] { order.push_back(99); });
  cancelled.cancel();
  EXPECT_TRUE(queue.isMainThread());
  pumpUntil([&] { return order.size() >= 3; });
  QCoreApplication::processEvents();
  EXPECT_EQ(order, (std::vector<int>{1, 2, 3}));
}

TEST(QtMainQueueTest, RepeatingTimerStopsWhenCancelledFromItsCallback) {
  test::UiTestDriver::ensureApplication();
  QtMainQueue queue;
  int ticks = 0;
  Timer timer;
  timer = queue.every(2ms, [&] {
    if (++ticks == 3) timer.cancel();
  });
  pumpUntil([&] { return ticks >= 3; });
  QElapsedTimer wait;
  wait.start();
  while (wait.elapsed() < 30) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
  EXPECT_EQ(ticks, 3);
  EXPECT_FALSE(timer.isActive());
}

TEST(QtMainQueueTest, ThrowingCallbacksAreLoggedAndLaterWorkStillRuns) {
  test::UiTestDriver::ensureApplication();
  QtMainQueue queue;
  LogCapture log;
  std::vector<int> order;
  queue.post([] { throw std::runtime_error("posted boom"); });
  queue.post([&] { order.push_back(1); });
  queue.postAfter(1ms, [] { throw 7; });
  queue.postAfter(3ms, [&] { order.push_back(2); });
  pumpUntil([&] { return order.size() >= 2; });
  EXPECT_EQ(order, (std::vector<int>{1, 2}));
  EXPECT_TRUE(log.contains("callback threw: posted boom"));
  EXPECT_TRUE(log.contains("non-standard exception"));
}

// A run loop over the Qt queue handles Qt events while it waits: the timer's callback and a
// worker's post arrive through Qt's event loop, long before the timeout.
TEST(QtMainQueueTest, RunLoopOverTheQtQueueHandlesQtEvents) {
  test::UiTestDriver::ensureApplication();
  QtMainQueue queue;
  ScopedMainQueue installed(queue);
  bool timerRan = false;
  bool workerPostRan = false;
  queue.postAfter(10ms, [&] { timerRan = true; });
  std::thread worker([&] { queue.post([&] { workerPostRan = true; }); });
  // Without Qt's events neither would run and the wait would end false at its timeout.
  EXPECT_TRUE(RunLoop::runUntil([&] { return timerRan && workerPostRan; }, 60s));
  worker.join();

  // A condition that never holds returns at the timeout.
  QElapsedTimer clock;
  clock.start();
  EXPECT_FALSE(RunLoop::runUntil([] { return false; }, 30ms));
  EXPECT_GE(clock.elapsed(), 25);
  EXPECT_LT(clock.elapsed(), 30000);  // only a hang gets near this
}

TEST(QtMainQueueTest, RunLoopRunsQtsLoopUntilStopped) {
  test::UiTestDriver::ensureApplication();
  QtMainQueue queue;
  ScopedMainQueue installed(queue);
  std::vector<int> order;
  queue.post([&] { order.push_back(1); });
  queue.postAfter(5ms, [&] {
    order.push_back(2);
    RunLoop::stop();
  });
  RunLoop::run();
  EXPECT_EQ(order, (std::vector<int>{1, 2}));

  // A stop before the loop starts makes the next run return at once.
  RunLoop::stop();
  RunLoop::run();
}

}  // namespace
}  // namespace ovra::platform
