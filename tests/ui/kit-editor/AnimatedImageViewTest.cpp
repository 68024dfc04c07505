// The animated image view on the offscreen driver: playing only in a window, stepping frame
// by frame on decoded frames from its worker, a late step moving one frame, jumps, the
// buffer's size by memory and its set-back on a memory warning, and a view freed while its
// worker decodes leaving nothing behind.
#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>

#include "OvraClientKit/Chat/Tool/QivEditImage/General/QivAnimateImageView/QivImage.h"
#include "OvraClientKit/Chat/Tool/QivEditImage/General/QivAnimateImageView/QivImageDecoder.h"
#include "OvraClientKit/Chat/Tool/QivEditImage/General/QivAnimateImageView/QivImageFrame.h"
#include "OvraClientKit/Chat/Tool/QivEditImage/General/QivAnimateImageView/QivImageView.h"
#include "OvraClientKit/Chat/Tool/QivEditImage/General/QivAnimateImageView/QivImageViewDecodeState.h"
#include "OvraClientKit/Chat/Tool/QivEditImage/General/QivAnimateImageView/QivWeakProxy.h"
#include "platform/foundation/AppLifecycle.h"
#include "platform/foundation/MemoryReader.h"
#include "platform/foundation/OperationQueue.h"
#include "platform/foundation/WorkerPool.h"
#include "platform/ui/DisplayLink.h"
#include "tests/support/media/ImageFixtures.h"
#include "tests/support/ui/UiTestDriver.h"

namespace ovra {
namespace {

using namespace std::chrono_literals;
namespace fx = test::fixtures;

const QColor kColours[] = {Qt::red, Qt::green, Qt::blue, Qt::white};

// frames 8x8 solid frames in the colours above, each shown a tenth of a second.
QivImage animation(int frames = 4) {
  fx::GifSpec spec;
  spec.width = spec.height = 8;
  spec.palette = {Qt::red, Qt::green, Qt::blue, Qt::white};
  for (int i = 0; i < frames; ++i) {
    spec.frames.push_back(fx::solidGifFrame(QRect(0, 0, 8, 8), i % 4, 10));
  }
  spec.loopCount = 0;
  return QivImage::imageWithData(fx::gif(spec), 2);
}

QColor shownColour(const QivImageView& view) {
  const QImage& p = view.image().pixels();
  return p.isNull() ? QColor() : p.pixelColor(1, 1);
}

class AnimatedImageViewTest : public ::testing::Test {
 protected:
  void TearDown() override { platform::MemoryReader::shared().resetForTesting(); }
  QivImageView* addView() {
    return ui.root().addSubview(std::make_unique<QivImageView>(QRectF(100, 100, 80, 80)));
  }
  // Lets the decode worker finish and hands its frames over.
  void settle(QivImageView* view) {
    ASSERT_TRUE(view->requestQueue()->waitUntilAllOperationsAreFinished(10s));
    ui.drain();
  }
  test::UiTestDriver ui;
};

TEST_F(AnimatedImageViewTest, PlaysOnlyInAWindowAndASingleFrameStaysStill) {
  auto view = std::make_unique<QivImageView>(QRectF(0, 0, 80, 80));
  view->setImage(animation());
  EXPECT_FALSE(view->currentIsPlaying());  // not in a window
  QivImageView* shown = ui.root().addSubview(std::move(view));
  EXPECT_TRUE(shown->currentIsPlaying());
  EXPECT_FALSE(shown->displayLink()->isPaused());
  std::unique_ptr<platform::View> away = shown->takeFromSuperview();
  EXPECT_FALSE(shown->currentIsPlaying());
  EXPECT_TRUE(shown->displayLink()->isPaused());

  ui.root().addSubview(std::move(away));
  shown->setImage(animation(1));
  EXPECT_FALSE(shown->currentIsPlaying());
  EXPECT_TRUE(shown->displayLink()->isPaused());
  EXPECT_EQ(shownColour(*shown), QColor(Qt::red));

  // Auto play off: moving starts nothing, and steps change nothing while the link runs.
  QivImageView* manual = addView();
  manual->setAutoPlayAnimatedImage(false);
  manual->setImage(animation());
  EXPECT_FALSE(manual->currentIsPlaying());
  manual->startAnimating();
  manual->playAnimationImage(1.0);
  EXPECT_EQ(manual->currentImageIndex(), 0u);
}

TEST_F(AnimatedImageViewTest, APlainImagePlaysAsOneFrameAndAnAnimatedOneIsKept) {
  QivImageView* view = addView();
  view->setImage(platform::Image::filled(Qt::magenta, QSizeF(10, 10), 2));
  ASSERT_FALSE(view->animatedImage().isNull());
  EXPECT_EQ(view->animatedImage().frameCount(), 1);
  EXPECT_EQ(view->animatedImage().imageType(), QivImageTypePNG);
  EXPECT_EQ(shownColour(*view), QColor(Qt::magenta));
  EXPECT_FALSE(view->currentIsPlaying());

  const QivImage gif = animation();
  view->setImage(gif);
  EXPECT_TRUE(view->animatedImage().isSameImage(gif));
  EXPECT_EQ(view->imageType(), QivImageTypeGIF);
}

TEST_F(AnimatedImageViewTest, StepsThroughDecodedFramesAndALateStepMovesOneFrame) {
  QivImageView* view = addView();
  std::vector<std::uint64_t> changes;
  view->currentAnimatedImageIndexDidChange = [&](std::uint64_t i) { changes.push_back(i); };
  view->setImage(animation());
  view->displayLink()->setPaused(true);  // steps by hand below
  EXPECT_EQ(shownColour(*view), QColor(Qt::red));

  // Frame 0's time is up, but frame 1 is not decoded yet: the step waits for it.
  view->playAnimationImage(0.1);
  EXPECT_EQ(view->currentImageIndex(), 0u);
  settle(view);
  EXPECT_TRUE(view->isBuffered(1));
  view->playAnimationImage(0);
  EXPECT_EQ(view->currentImageIndex(), 1u);
  EXPECT_EQ(shownColour(*view), QColor(Qt::green));

  // Short steps gather time until the frame's tenth of a second is over.
  settle(view);
  for (int i = 0; i < 5; ++i) view->playAnimationImage(0.016);
  EXPECT_EQ(view->currentImageIndex(), 1u);
  settle(view);
  view->playAnimationImage(0.03);
  EXPECT_EQ(view->currentImageIndex(), 2u);

  // A step five seconds late moves one frame and keeps one frame's time, not fifty.
  settle(view);
  view->playAnimationImage(5.0);
  EXPECT_EQ(view->currentImageIndex(), 3u);
  settle(view);
  view->playAnimationImage(0);
  EXPECT_EQ(view->currentImageIndex(), 0u);  // the kept tenth: loops round once
  settle(view);
  view->playAnimationImage(0);
  EXPECT_EQ(view->currentImageIndex(), 0u);
  EXPECT_EQ(changes, (std::vector<std::uint64_t>{1, 2, 3, 0}));
}

TEST_F(AnimatedImageViewTest, PlaysOnTheClockThroughItsDisplayLink) {
  QivImageView* view = addView();
  view->setImage(animation());
  std::vector<std::uint64_t> seen;
  view->currentAnimatedImageIndexDidChange = [&](std::uint64_t i) { seen.push_back(i); };
  ui.advanceWithWorkers(1200ms, 16ms);
  ASSERT_GE(seen.size(), 5u);
  // Frames come in order and loop.
  for (std::size_t i = 0; i < seen.size(); ++i) EXPECT_EQ(seen[i], (i + 1) % 4) << i;
  EXPECT_EQ(shownColour(*view), kColours[view->currentImageIndex()]);
}

TEST_F(AnimatedImageViewTest, JumpsTakeEffectOnceTheMainQueueRuns) {
  QivImageView* view = addView();
  view->setImage(animation());
  view->displayLink()->setPaused(true);
  for (std::uint64_t ignored : {std::uint64_t{0}, std::uint64_t{4}, std::uint64_t{100}}) {
    view->setCurrentImageIndex(ignored);
    ui.drain();
    EXPECT_EQ(view->currentImageIndex(), 0u) << ignored;
    EXPECT_EQ(shownColour(*view), QColor(Qt::red));
  }
  view->setCurrentImageIndex(2);
  EXPECT_EQ(view->currentImageIndex(), 0u);
  ui.drain();
  EXPECT_EQ(view->currentImageIndex(), 2u);
  EXPECT_EQ(shownColour(*view), QColor(Qt::blue));
  EXPECT_EQ(view->bufferedFrameCount(), 0u);
}

TEST(QivImageViewBufferTest, TheBufferFollowsMemoryAndMaxBufferSize) {
  constexpr std::int64_t MiB = 1024 * 1024;
  struct Case {
    const char* name;
    std::uint64_t frameBytes;
    std::int64_t total, free;
    std::uint64_t maxBufferSize;
    std::uint64_t frames;
  };
  const Case cases[] = {
      {"plenty of memory caps at 100 frames", 1 * MiB, 8192 * MiB, 4096 * MiB, 0, 100},
      {"a fifth of the physical memory", 4 * MiB, 200 * MiB, 1000 * MiB, 0, 10},
      {"three fifths of the free memory", 4 * MiB, 8192 * MiB, 50 * MiB, 0, 7},
      {"never below 10 MiB", 4 * MiB, 20 * MiB, 5 * MiB, 0, 2},
      {"unreadable memory gives the floor", 1 * MiB, -1, -1, 0, 10},
      {"maxBufferSize bounds it", 1 * MiB, 8192 * MiB, 4096 * MiB, 3 * MiB, 3},
      {"maxBufferSize may go below the floor", 1 * MiB, -1, -1, 2 * MiB, 2},
      {"a larger maxBufferSize changes nothing", 4 * MiB, 200 * MiB, 1000 * MiB, 900 * MiB, 10},
      {"below one frame still one frame", 4 * MiB, 8192 * MiB, 4096 * MiB, 1000, 1},
      {"no frame size counts as 1 KiB", 0, 200 * MiB, 1000 * MiB, 50 * 1024, 50},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(
        QivImageViewDecodeState::maxBufferCountFor(c.frameBytes, c.total, c.free, c.maxBufferSize),
        c.frames)
        << c.name;
  }
}

TEST_F(AnimatedImageViewTest, AMemoryWarningKeepsOnlyTheNextFrameAndSetsGrowthBack) {
  platform::MemoryReader::shared().pinForTesting(8192LL << 20, 4096LL << 20);
  QivImageView* view = addView();
  view->setImage(animation(12));
  view->displayLink()->setPaused(true);
  // Decode a few rounds so that the buffer holds several frames.
  for (int round = 0; round < 4; ++round) {
    view->playAnimationImage(0.1);
    settle(view);
  }
  ASSERT_GE(view->bufferedFrameCount(), 2u);
  const std::uint64_t next = (view->currentImageIndex() + 1) % 12;
  platform::AppLifecycle::shared().didReceiveMemoryWarning();
  settle(view);
  EXPECT_LE(view->bufferedFrameCount(), 1u);
  if (view->bufferedFrameCount() == 1) {
    EXPECT_TRUE(view->isBuffered(next));
  }
  EXPECT_GE(view->incrBufferCount(), -179);
  EXPECT_LE(view->incrBufferCount(), -60);
  // Until growth climbs back, each operation decodes one frame.
  const std::int64_t before = view->incrBufferCount();
  view->playAnimationImage(0.1);
  settle(view);
  EXPECT_EQ(view->incrBufferCount(), before + 1);
}

TEST_F(AnimatedImageViewTest, ABufferThatHoldsEveryFrameStopsDecoding) {
  platform::MemoryReader::shared().pinForTesting(8192LL << 20, 4096LL << 20);
  QivImageView* view = addView();
  view->setImage(animation(4));
  view->displayLink()->setPaused(true);
  for (int round = 0; round < 12; ++round) {
    view->playAnimationImage(0.1);
    settle(view);
  }
  // Once all four are in, shown frames stay and no more work is queued.
  EXPECT_EQ(view->bufferedFrameCount(), 4u);
  view->playAnimationImage(0.1);
  EXPECT_EQ(view->requestQueue()->operationCount(), 0u);
}

// Holds frame decodes past frame 0 until released, so a test can free the view mid-decode.
class HeldDecoder : public QivImageDecoder {
 public:
  std::shared_ptr<QivImageFrame> imageFrameAtIndex(std::uint64_t index) const override {
    if (index > 0) {
      std::unique_lock lock(m);
      ++entered;
      cv.notify_all();
      cv.wait_for(lock, 10s, [this] { return released; });
    }
    auto frame = QivImageDecoder::imageFrameAtIndex(index);
    finished = true;
    return frame;
  }
  void release() {
    std::lock_guard lock(m);
    released = true;
    cv.notify_all();
  }
  bool waitEntered() {
    std::unique_lock lock(m);
    return cv.wait_for(lock, 10s, [this] { return entered > 0; });
  }
  mutable std::mutex m;
  mutable std::condition_variable cv;
  mutable int entered = 0;
  bool released = false;
  mutable std::atomic<bool> finished{false};
};

TEST_F(AnimatedImageViewTest, AViewFreedWhileItsWorkerDecodesLeavesNothingBehind) {
  fx::GifSpec spec;
  spec.width = spec.height = 64;
  spec.palette = {Qt::red, Qt::green};
  for (int i = 0; i < 6; ++i) spec.frames.push_back(fx::solidGifFrame(QRect(0, 0, 64, 64), i % 2));
  auto decoder = std::make_shared<HeldDecoder>();
  decoder->decoderWithData(fx::gif(spec), 2);
  const QivImage image = QivImage::imageWithDecoder(decoder, 2);
  ASSERT_FALSE(image.isNull());

  std::weak_ptr<platform::Operation> watch;
  {
    QivImageView* view = addView();
    view->setImage(image);
    view->displayLink()->setPaused(true);
    view->playAnimationImage(0.1);
    ASSERT_TRUE(decoder->waitEntered());
    view->removeFromSuperview();
    ui.drain();  // the view is destroyed here, its worker still decoding
  }
  decoder->release();
  ASSERT_TRUE(platform::WorkerPool::shared().waitIdle(10s));
  EXPECT_TRUE(decoder->finished);
  // What the worker posted finds the view's state gone and does nothing.
  ui.drain();
  EXPECT_EQ(ui.root().subviews().size(), 0u);
}

TEST(QivWeakProxyTest, ACallAfterTheTargetIsGoneDoesNothing) {
  test::UiTestDriver ui;
  auto view = std::make_unique<QivImageView>();
  auto proxy = QivWeakProxy<QivImageView>::proxyWithTarget(view.get());
  EXPECT_TRUE(proxy->isProxy());
  EXPECT_EQ(proxy->target(), view.get());
  EXPECT_EQ(proxy->perform(&QivImageView::currentImageIndex), 0u);
  view.reset();
  EXPECT_EQ(proxy->target(), nullptr);
  proxy->perform(&QivImageView::playAnimationImage, 0.5);  // no crash, no effect
  EXPECT_EQ(proxy->perform(&QivImageView::maxBufferCount), 0u);
}

}  // namespace
}  // namespace ovra
