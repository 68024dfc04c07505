// The timer handle owns its callback: these cases pin what the members and the fire-and-forget
// calls across the tree rely on, on the virtual clock.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/foundation/MainQueue.h"
#include "platform/foundation/ManualMainQueue.h"

namespace ovra::platform {
namespace {
using namespace std::chrono_literals;

// An object that keeps its timer in a member and lets the callback use `this`.
struct Ticker {
  explicit Ticker(std::vector<std::string>& log) : log(log) {}
  void start(MainQueue& q) {
    timer = q.after(10ms, [this] { log.push_back("tick"); });
  }
  std::vector<std::string>& log;
  Timer timer;
};

TEST(Timer, DestroyingTheHandleCancelsButPostAfterRunsAnyway) {
  ManualMainQueue q;
  std::vector<std::string> log;
  {
    Timer dropped = q.after(10ms, [&] { log.push_back("dropped"); });
    q.postAfter(10ms, [&] { log.push_back("posted"); });
    auto ticker = std::make_unique<Ticker>(log);
    ticker->start(q);
    EXPECT_EQ(q.pendingTimers(), 3u);
  }
  EXPECT_EQ(q.pendingTimers(), 1u);
  q.advance(1s);
  EXPECT_EQ(log, (std::vector<std::string>{"posted"}));
}

TEST(Timer, AssigningAnotherTimerOrAnEmptyHandleCancelsTheOneHeld) {
  ManualMainQueue q;
  std::vector<std::string> log;
  Timer t = q.after(10ms, [&] { log.push_back("first"); });
  t = q.after(20ms, [&] { log.push_back("second"); });
  Timer reset = q.every(5ms, [&] { log.push_back("repeat"); });
  reset = Timer();
  q.advance(1s);
  EXPECT_EQ(log, (std::vector<std::string>{"second"}));
  EXPECT_FALSE(reset.isActive());
}

TEST(Timer, MovedFromHandleNeitherCancelsNorHoldsTheTimer) {
  ManualMainQueue q;
  int fired = 0;
  Timer kept;
  std::vector<Timer> held;
  {
    Timer a = q.after(10ms, [&] { ++fired; });
    Timer b = q.after(10ms, [&] { ++fired; });
    kept = std::move(a);
    held.push_back(std::move(b));
    // The moved-from handle is what this case is about.
    // NOLINTBEGIN(bugprone-use-after-move)
    EXPECT_FALSE(a.isActive());
    a.cancel();
    a = Timer();
    // NOLINTEND(bugprone-use-after-move)
  }  // a and b end here, holding nothing
  EXPECT_TRUE(kept.isActive());
  EXPECT_TRUE(held.front().isActive());
  held.reserve(16);  // the vector moves its handles: still nothing cancelled
  q.advance(10ms);
  EXPECT_EQ(fired, 2);
}

TEST(Timer, CancellingOrDestroyingAfterTheCallbackRanIsHarmless) {
  ManualMainQueue q;
  int fired = 0;
  auto once = std::make_unique<Timer>(q.after(1ms, [&] { ++fired; }));
  q.advance(1ms);
  EXPECT_FALSE(once->isActive());
  once->cancel();
  once.reset();
  // The newer timer scheduled after the first one ran is not touched by the old handle's end.
  Timer next = q.after(1ms, [&] { ++fired; });
  q.advance(1ms);
  EXPECT_EQ(fired, 2);
}

TEST(Timer, AnOwnerDestroyedByItsOwnTimersCallbackStopsItCleanly) {
  struct Owner {
    Timer repeat;
  };
  ManualMainQueue q;
  int fired = 0;
  auto owner = std::make_unique<Owner>();
  owner->repeat = q.every(10ms, [&] {
    ++fired;
    owner.reset();  // the handle dies inside its own callback
  });
  q.advance(100ms);
  EXPECT_EQ(fired, 1);
  EXPECT_EQ(q.pendingTimers(), 0u);
}

}  // namespace
}  // namespace ovra::platform
