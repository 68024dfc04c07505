// The accelerometer: none on a desktop, readings from the fake on the clock.
#include "platform/media/device/MotionManager.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/foundation/ManualMainQueue.h"
#include "platform/media/device/FakeAccelerometer.h"

namespace ovra::platform::media {
namespace {
using namespace std::chrono_literals;

// Checks MotionManager with and without an accelerometer, on a hand-driven clock. Without one,
// starting updates is harmless and leaves the manager inactive. With a FakeAccelerometer in place,
// one reading arrives per interval until updates are stopped.
TEST(MotionManager, NoAccelerometerOnADesktop) {
  ManualMainQueue queue;
  ScopedMainQueue use(queue);
  MotionManager motion;
  EXPECT_FALSE(motion.isAccelerometerAvailable());
  int readings = 0;
  motion.startAccelerometerUpdates([&](std::optional<Acceleration>) { ++readings; });
  EXPECT_FALSE(motion.isAccelerometerActive());
  queue.advance(5s);
  EXPECT_EQ(readings, 0);
  EXPECT_FALSE(motion.accelerometerData());
}

TEST(MotionManager, FakeReadingsArriveEveryIntervalUntilStopped) {
  ManualMainQueue queue;
  ScopedMainQueue use(queue);
  // The manager is never handed the fake; its existence alone makes an accelerometer available, so
  // it is declared before motion and outlives it.
  FakeAccelerometer fake;
  MotionManager motion;
  ASSERT_TRUE(motion.isAccelerometerAvailable());
  motion.setAccelerometerUpdateInterval(1s);
  std::vector<std::optional<Acceleration>> readings;
  motion.startAccelerometerUpdates([&](std::optional<Acceleration> a) { readings.push_back(a); });
  EXPECT_TRUE(motion.isAccelerometerActive());
  queue.advance(1s);
  fake.set(Acceleration{0.9, 0.1, 0});
  queue.advance(1s);
  fake.set(std::nullopt);
  queue.advance(1s);
  motion.stopAccelerometerUpdates();
  EXPECT_FALSE(motion.isAccelerometerActive());
  queue.advance(5s);
  // Three advances of 1 s give three readings, and the 5 s after stopping add none.
  ASSERT_EQ(readings.size(), 3u);
  // The first reading came before any set(), so y = -1 is the fake's initial value.
  EXPECT_DOUBLE_EQ(readings[0]->y, -1);
  EXPECT_DOUBLE_EQ(readings[1]->x, 0.9);
  // A missing value is delivered as an empty reading, not skipped.
  EXPECT_FALSE(readings[2]);
}

}  // namespace
}  // namespace ovra::platform::media
