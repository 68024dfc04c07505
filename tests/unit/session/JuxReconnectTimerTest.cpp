/*
 * Checks the reconnect timer by itself, without a session manager or transport. A test either
 * calls reconnect() to fire an attempt at once, or calls schedule() and moves the virtual clock of
 * the manual queue. Each firing goes through the recorder block into reports_, as the retry count
 * and the next wait in seconds. A firing does not arm another wait, so schedule() has to be called
 * again for each one.
 */
#include "OvraClientLib/Src/MQTT/JuxReconnectTimer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <utility>
#include <vector>

#include "platform/foundation/ManualMainQueue.h"

namespace ovra {
namespace {

using namespace std::chrono_literals;
using Report = std::pair<int, int>;

class ReconnectTimerTest : public ::testing::Test {
 protected:
  platform::ManualMainQueue queue_;
  platform::ScopedMainQueue useQueue_{queue_};
  std::vector<Report> reports_;

  JuxReconnectTimer::ReconnectBlock recorder() {
    return [this](std::int32_t retries, std::int32_t interval) {
      reports_.emplace_back(retries, interval);
    };
  }
};

TEST_F(ReconnectTimerTest, BackOffDoublesUpToTheMaximumAndReportsTheNextWait) {
  struct Case {
    double first;
    double max;
    int firings;
    std::vector<Report> expected;
  };
  // In the second row the doubled 4 would be 8, so it is cut to the maximum of 5, and from then on
  // the count stays at 3. In the third row the first wait already equals the maximum, so the count
  // never leaves 0.
  const std::vector<Case> cases = {
      {1.0, 64.0, 8, {{1, 2}, {2, 4}, {3, 8}, {4, 16}, {5, 32}, {6, 64}, {6, 64}, {6, 64}}},
      {1.0, 5.0, 4, {{1, 2}, {2, 4}, {3, 5}, {3, 5}}},
      {2.0, 2.0, 2, {{0, 2}, {0, 2}}},
  };
  for (const auto& c : cases) {
    reports_.clear();
    JuxReconnectTimer timer(c.first, c.max, recorder());
    for (int i = 0; i < c.firings; ++i) timer.reconnect();
    EXPECT_EQ(reports_, c.expected) << "first " << c.first << " max " << c.max;
  }
}

TEST_F(ReconnectTimerTest, ScheduleWaitsTheCurrentIntervalOnTheVirtualClock) {
  JuxReconnectTimer timer(1.0, 64.0, recorder());
  timer.schedule();
  EXPECT_TRUE(timer.isScheduled());
  queue_.advance(999ms);
  EXPECT_TRUE(reports_.empty());
  queue_.advance(1ms);
  EXPECT_EQ(reports_, (std::vector<Report>{{1, 2}}));
  EXPECT_FALSE(timer.isScheduled());

  timer.schedule();  // now 2 s
  queue_.advance(1999ms);
  EXPECT_EQ(reports_.size(), 1u);
  queue_.advance(1ms);
  EXPECT_EQ(reports_.back(), Report(2, 4));
}

TEST_F(ReconnectTimerTest, ScheduleReplacesThePendingWait) {
  JuxReconnectTimer timer(1.0, 64.0, recorder());
  timer.schedule();
  queue_.advance(500ms);
  timer.schedule();
  // 1100 ms have now passed since the first schedule() but only 600 ms since the second. Silence
  // here shows that the first wait was dropped; the next 400 ms complete the second one.
  queue_.advance(600ms);
  EXPECT_TRUE(reports_.empty());
  queue_.advance(400ms);
  EXPECT_EQ(reports_.size(), 1u);
  queue_.advance(10s);
  EXPECT_EQ(reports_.size(), 1u);
}

TEST_F(ReconnectTimerTest, StopAndDestructionCancelThePendingWait) {
  JuxReconnectTimer timer(1.0, 64.0, recorder());
  timer.schedule();
  timer.stop();
  {
    // Leaving the scope destroys this timer while its wait is pending, so its block must not run
    // afterwards.
    JuxReconnectTimer doomed(1.0, 64.0, recorder());
    doomed.schedule();
  }
  queue_.advance(5s);
  EXPECT_TRUE(reports_.empty());
}

TEST_F(ReconnectTimerTest, ResetReturnsToTheFirstIntervalAndZeroRetries) {
  JuxReconnectTimer timer(1.0, 64.0, recorder());
  for (int i = 0; i < 7; ++i) timer.reconnect();
  EXPECT_EQ(timer.currentRetryInterval(), 64.0);
  timer.resetRetryInterval();
  EXPECT_EQ(timer.retryTimes(), 0);
  EXPECT_EQ(timer.currentRetryInterval(), 1.0);
  timer.reconnect();
  EXPECT_EQ(reports_.back(), Report(1, 2));
}

}  // namespace
}  // namespace ovra
