/*
 * Exercises Thumbnailer through real worker threads while the test thread plays the main queue. A
 * request returns before its callback runs, so each test pumps the queue until the results it
 * needs have arrived, then checks them. One test covers orientation, sizing and the completion
 * thread; the other covers the waiting limit and cancellation.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "platform/foundation/ManualMainQueue.h"
#include "platform/media/image/Thumbnailer.h"
#include "tests/support/foundation/QueueWaits.h"
#include "tests/support/media/ImageFixtures.h"

namespace ovra::platform::media {
namespace {

namespace fx = test::fixtures;
using namespace std::chrono_literals;

class ThumbnailerTest : public ::testing::Test {
 protected:
  // Runs the main queue until pred holds (workers post from their threads).
  bool pump(const std::function<bool()>& pred) { return test::pumpUntil(queue_, pred); }

  ManualMainQueue queue_;
  // Declared after queue_ because it is built from it; members are destroyed in reverse, so the
  // scope ends while the queue still exists.
  ScopedMainQueue scope_{queue_};
};

TEST_F(ThumbnailerTest, CompletesOnTheMainQueueWithAnUprightThumbnail) {
  Thumbnailer thumbnailer;
  const std::string bytes = fx::jpeg(fx::storedForExif(fx::quadrants(640, 480), 8), 90, false, 8);
  std::optional<MediaExpected<Image>> result;
  std::thread::id ranOn;
  thumbnailer.thumbnail(bytes, 64, 2.0, [&](MediaExpected<Image> r) {
    ranOn = std::this_thread::get_id();
    result = std::move(r);
  });
  ASSERT_TRUE(pump([&] { return result.has_value(); }));
  EXPECT_EQ(ranOn, std::this_thread::get_id());
  ASSERT_TRUE(*result);
  // The limit of 64 counts pixels, not logical units: 640x480 shrinks tenfold to 64x48, and scale
  // 2.0 makes that 32x24 logical.
  EXPECT_EQ((*result)->pixels().size(), QSize(64, 48));
  EXPECT_EQ((*result)->size(), QSizeF(32, 24));
  EXPECT_TRUE(fx::near((*result)->pixels().pixelColor(8, 8), fx::quadrantColor("tl"), 40));
}

TEST_F(ThumbnailerTest, BoundDropsTheOldestWaitingAndCancelSilences) {
  Thumbnailer thumbnailer(Thumbnailer::Options{1, 2});
  const std::string bytes = fx::png(fx::quadrants(64, 64));
  std::vector<std::pair<int, MediaErrorKind>> done;
  auto record = [&](int n) {
    return [&done, n](MediaExpected<Image> r) {
      done.emplace_back(n, r ? MediaErrorKind::None : r.error().kind);
    };
  };
  thumbnailer.thumbnail(bytes, 16, 1, record(1));  // runs at once
  thumbnailer.thumbnail(bytes, 16, 1, record(2));  // waits, then dropped by #4
  const auto third = thumbnailer.thumbnail(bytes, 16, 1, record(3));
  thumbnailer.thumbnail(bytes, 16, 1, record(4));
  thumbnailer.thumbnail("not an image, but long enough", 16, 1, record(5));  // drops #3
  // Request 3 was already dropped by request 5, but its Cancelled callback has not been delivered
  // yet, so cancelling now must suppress it.
  thumbnailer.cancel(third);
  EXPECT_EQ(thumbnailer.waitingCount(), 2u);
  EXPECT_TRUE(done.empty());  // nothing completes inside the call
  ASSERT_TRUE(pump([&] { return done.size() == 4; }));
  // Runs whatever is still queued, so a stray callback from request 3 would show up as a fifth
  // entry.
  queue_.drain();
  // Sorting by request number keeps the comparison independent of completion order.
  std::sort(done.begin(), done.end());
  const std::vector<std::pair<int, MediaErrorKind>> expected = {{1, MediaErrorKind::None},
                                                                {2, MediaErrorKind::Cancelled},
                                                                {4, MediaErrorKind::None},
                                                                {5, MediaErrorKind::Unsupported}};
  EXPECT_EQ(done, expected);
}

}  // namespace
}  // namespace ovra::platform::media
