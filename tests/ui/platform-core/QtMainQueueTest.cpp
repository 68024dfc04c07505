// The Qt main queue runs posted work and timers on the Qt event loop, in order, and drops
// cancelled timers.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <chrono>
#include <thread>
#include <vector>

#include "platform/ui/QtMainQueue.h"
#include "tests/support/ui/UiTestDriver.h"

namespace ovra::platform {
namespace {

using namespace std::chrono_literals;

void pumpUntil(const std::function<bool()>& done, int maxMs = 2000) {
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
  queue.after(5ms, [&] { order.push_back(3); });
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

}  // namespace
}  // namespace ovra::platform
