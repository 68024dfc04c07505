// Display link on the virtual clock: 60 frames a second (or fewer when asked), timestamps a
// frame apart, none while paused or after invalidate, a link destroyed in its own callback.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <vector>

#include "platform/ui/DisplayLink.h"
#include "tests/support/ui/UiTestDriver.h"

namespace ovra::platform {
namespace {

using namespace std::chrono_literals;

// Counts and compares the ticks a display link delivers as the driver advances its virtual clock.
// Links from makeLink append each timestamp to the fixture's shared ticks, so a test that loops
// over cases clears it first, and check inside the callback that the target lies one duration
// ahead. Their callbacks capture the fixture, so a link must not outlive its test body.
class DisplayLinkTest : public ::testing::Test {
 protected:
  std::unique_ptr<DisplayLink> makeLink() {
    return std::make_unique<DisplayLink>([this](DisplayLink& link) {
      ticks.push_back(link.timestamp());
      EXPECT_EQ(link.targetTimestamp() - link.timestamp(), link.duration());
    });
  }
  test::UiTestDriver ui;
  std::vector<TimePoint> ticks;
};

TEST_F(DisplayLinkTest, TicksAtTheFrameRateWhileRunning) {
  struct Case {
    int preferred;
    std::size_t framesInASecond;
  };
  // Asking for 0 gives the full 60 and asking for 120 is capped there, so both expect 60 ticks in
  // the second.
  for (const Case& c : {Case{0, 60}, Case{30, 30}, Case{10, 10}, Case{120, 60}}) {
    SCOPED_TRACE(c.preferred);
    ticks.clear();
    auto link = makeLink();
    link->setPreferredFramesPerSecond(c.preferred);
    ui.advance(1s);
    EXPECT_EQ(ticks.size(), c.framesInASecond);
    for (std::size_t i = 1; i < ticks.size(); ++i)
      EXPECT_EQ(ticks[i] - ticks[i - 1], link->duration());
  }
}

TEST_F(DisplayLinkTest, PausedAndInvalidatedLinksAreSilent) {
  auto link = makeLink();
  link->setPaused(true);
  ui.advance(1s);
  EXPECT_TRUE(ticks.empty());
  link->setPaused(false);
  ui.advance(100ms);
  // A frame lasts about 16.7 ms, so 100 ms holds six.
  EXPECT_EQ(ticks.size(), 6u);
  link->invalidate();
  link->setPaused(true);
  link->setPaused(false);  // no coming back after invalidate
  ui.advance(1s);
  EXPECT_EQ(ticks.size(), 6u);
  EXPECT_FALSE(link->isValid());
  EXPECT_EQ(ui.queue().pendingTimers(), 0u);
}

TEST_F(DisplayLinkTest, CanBeDestroyedOrPausedInsideItsCallback) {
  std::unique_ptr<DisplayLink> link;
  int calls = 0;
  link = std::make_unique<DisplayLink>([&](DisplayLink&) {
    // Destroys the link while its own callback is still running, so nothing may touch the link
    // after this.
    if (++calls == 3) link.reset();
  });
  ui.advance(1s);
  EXPECT_EQ(calls, 3);
  auto pausing = std::make_unique<DisplayLink>([&](DisplayLink& self) {
    ++calls;
    self.setPaused(true);
  });
  ui.advance(1s);
  // Three calls from the first link plus one before the second paused itself.
  EXPECT_EQ(calls, 4);
  EXPECT_EQ(ui.queue().pendingTimers(), 0u);
}

}  // namespace
}  // namespace ovra::platform
