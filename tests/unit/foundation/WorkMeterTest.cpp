#include "platform/foundation/WorkMeter.h"

#include <gtest/gtest.h>

#include <thread>

#include "platform/foundation/ManualMainQueue.h"

namespace ovra::platform {
namespace {

// Work on the main queue's thread counts; a worker's does not, so a decode moved off the
// main queue shows as none.
TEST(WorkMeter, CountsOnlyWhatTheMainQueueDoes) {
  ManualMainQueue queue;
  ScopedMainQueue use(queue);
  const auto before = WorkMeter::snapshot();
  WorkMeter::addTextCharacters(120);
  WorkMeter::addDecodedPixels(64 * 64);
  WorkMeter::addViewsMade(3);
  WorkMeter::addViewsMade(-5);  // nothing is ever taken back
  std::thread worker([] {
    WorkMeter::addTextCharacters(1'000'000);
    WorkMeter::addDecodedPixels(49'000'000);
  });
  worker.join();
  const auto cost = WorkMeter::snapshot() - before;
  EXPECT_EQ(cost.textCharacters, 120);
  EXPECT_EQ(cost.decodedPixels, 64 * 64);
  EXPECT_EQ(cost.viewsMade, 3);
}

}  // namespace
}  // namespace ovra::platform
