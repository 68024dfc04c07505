// The video trim bar on clips written by our own writer: the thumbnail strip (ten in a narrow
// strip, as many whole ones as fit in a wide one, shrunk and centred), handle drags through
// real touches with the 1 s minimum and whole seconds, release limits, the enlarged touch
// area, and both buttons leaving.
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <chrono>
#include <memory>
#include <vector>

#include "OvraClientKit/Chat/Tool/QivEditImage/AVFoundation/SmallVideo/View/QivEditVideoClipping.h"
#include "OvraClientKit/Chat/Tool/QivEditImage/AVFoundation/SmallVideo/View/QivVideoClippingBox.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/WorkerPool.h"
#include "platform/media/video/MediaAsset.h"
#include "platform/media/video/MediaSource.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "tests/support/media-video/MediaTestSupport.h"
#include "tests/support/ui/UiTestDriver.h"

namespace ovra {
namespace {

using platform::media::MediaAsset;
using platform::media::MediaSource;

struct Range {
  std::int64_t phase;
  double begin, end;
};

class VideoTrimBarTest : public ::testing::Test {
 protected:
  MediaAsset clip(int width, int height, int frames, int fps) {
    const std::string p = dir.filePath(QString("clip-%1.mp4").arg(++clips)).toStdString();
    test::ClipSpec spec;
    spec.width = width;
    spec.height = height;
    spec.frames = frames;
    spec.fps = fps;
    spec.audio = false;
    const auto written = test::writeClip(ui.queue(), p, spec);
    EXPECT_TRUE(written.ok()) << written.error().message;
    auto asset = MediaAsset::probe(MediaSource::file(p));
    EXPECT_TRUE(asset.ok());
    return *asset;
  }
  QivEditVideoClipping* show(const MediaAsset& asset, double width = 375) {
    ui.root().setBackgroundColor(QColor(30, 30, 30));
    auto bar = std::make_unique<QivEditVideoClipping>(QRectF(0, 650, width, 110));
    bar->setAsset(asset);
    bar->setSelectedClippingBegin([this](std::int64_t p, QivMediaTime b, QivMediaTime e) {
      begins.push_back({p, b.seconds(), e.seconds()});
    });
    bar->setSelectedClippingEnd([this](std::int64_t p, QivMediaTime b, QivMediaTime e) {
      ends.push_back({p, b.seconds(), e.seconds()});
    });
    auto* shown = ui.root().addSubview(std::move(bar));
    settle();
    return shown;
  }
  void settle() {
    for (int i = 0; i < 20; ++i) {
      ASSERT_TRUE(platform::WorkerPool::shared().waitIdle(std::chrono::seconds(60)));
      if (ui.queue().drain() == 0) break;
    }
    ui.layout();
  }
  std::vector<platform::ImageView*> thumbnails(QivEditVideoClipping* bar) {
    std::vector<platform::ImageView*> out;
    for (auto* v : bar->contentView()->subviews()) {
      if (auto* t = dynamic_cast<platform::ImageView*>(v)) out.push_back(t);
    }
    return out;
  }

  test::UiTestDriver ui;
  QTemporaryDir dir;
  std::vector<Range> begins, ends;
  int clips = 0;
};

TEST_F(VideoTrimBarTest, ANarrowStripHoldsTenThumbnailsAWideOneShrinksToWholeOnes) {
  struct Case {
    int width, height;
    double barWidth;
    int count;
    double stripWidth;  // after generation
  };
  // Strip 50 high at scale 2: pixel height 100. A 4:3 clip: 133.3 px (66.7 pt) per thumbnail,
  // ten would take 667 pt. A 1:4 clip: 25 px (12.5 pt); ten take 125 pt.
  const Case cases[] = {
      {160, 120, 375, 10, 295},
      {40, 160, 375, 23, 23 * 12.5},
  };
  for (const auto& c : cases) {
    auto* bar = show(clip(c.width, c.height, 30, 10), c.barWidth);
    EXPECT_EQ(bar->thumbnailCount(), c.count) << c.width;
    EXPECT_DOUBLE_EQ(bar->contentView()->frame().width(), c.stripWidth) << c.width;
    EXPECT_DOUBLE_EQ(bar->contentView()->frame().center().x(), c.barWidth / 2) << c.width;
    EXPECT_EQ(bar->clippingBox()->frame(), bar->contentView()->frame());
    EXPECT_EQ(thumbnails(bar).size(), size_t(c.count)) << c.width;
    bar->removeFromSuperview();
  }
}

TEST_F(VideoTrimBarTest, HandlesReportWholeSecondsAndKeepOneSecond) {
  platform::LogCapture log;
  auto* bar = show(clip(160, 120, 100, 10));  // 10 s
  ASSERT_NEAR(bar->totalDuration(), 10, 0.01);
  EXPECT_EQ(bar->cancleBtn()->frame(), QRectF(10, 70, 30, 30));
  EXPECT_EQ(bar->doneBtn()->frame(), QRectF(335, 70, 30, 30));
  auto* box = bar->clippingBox();
  const double w = box->bounds().width();  // 295: 29.5 pt a second
  EXPECT_EQ(box->leftTime()->frame(), QRectF(-10, 0, 10, 50));
  EXPECT_EQ(box->rightTime()->text(), "||");

  // Left handle to 0.55 of the box: 5.5 s becomes 5 s.
  const QPointF left = test::centreInWindow(box->leftTime());
  ui.drag(left, left + QPointF(0.55 * w, 0), 10);
  ASSERT_FALSE(begins.empty());
  // The press itself only shows the border; moves report 2, the release 3.
  EXPECT_EQ(begins.front().phase, 2);
  EXPECT_EQ(begins.back().phase, 3);
  const Range moved = begins[begins.size() - 2];
  EXPECT_EQ(moved.phase, 2);
  EXPECT_EQ(moved.begin, 5);
  EXPECT_NEAR(box->boxInside()->frame().x(), 0.55 * w, 0.5);
  EXPECT_EQ(bar->contentView()->borderWidth(), 0) << "the border shows only while held";

  // The right handle cannot come closer than 1 s to the left one: refused, logged, reported.
  const size_t before = ends.size();
  const QPointF right = test::centreInWindow(box->rightTime());
  ui.drag(right, right - QPointF(0.44 * w, 0), 2);  // one move past the limit
  EXPECT_TRUE(log.contains("视频超出了裁剪范围或裁剪后的时长小于1s"));
  ASSERT_GE(ends.size(), before + 2);
  EXPECT_DOUBLE_EQ(box->rightTime()->frame().x(), w) << "the refused move left it";
  EXPECT_EQ(ends[before].phase, 2) << "a refused move still reports";
  EXPECT_EQ(ends[before].end, 10);
  EXPECT_EQ(ends.back().phase, 3);
  // Out past the strip is refused too; a small move in is taken, in whole seconds.
  ui.drag(right, right + QPointF(30, 0), 3);
  EXPECT_DOUBLE_EQ(box->rightTime()->frame().x(), w);
  ui.drag(right, right - QPointF(0.2 * w, 0), 4);
  EXPECT_EQ(ends.back().phase, 3);
  EXPECT_EQ(ends.back().end, 8);
  EXPECT_EQ(ends.back().begin, 5);
  EXPECT_TRUE(ui.saveScreenshot("editor", "trim-bar"));
  // The range stays clear and the rest is dimmed: a thumbnail pixel inside is brighter.
  const QImage shot = ui.render(nullptr, 1);
  const QPointF inside = box->convertPointTo(QPointF(0.7 * w, 25), nullptr);
  const QPointF outside = box->convertPointTo(QPointF(0.2 * w, 25), nullptr);
  EXPECT_GT(shot.pixelColor(inside.toPoint()).lightness(),
            shot.pixelColor(outside.toPoint()).lightness());
}

TEST_F(VideoTrimBarTest, TouchesJustOutsideTheBoxReachIt) {
  auto* bar = show(clip(160, 120, 30, 10));
  auto* box = bar->clippingBox();
  struct Case {
    QPointF local;
    bool inside;
  };
  const Case cases[] = {
      {{-14, 25}, true}, {{-16, 25}, false}, {{100, -14}, true}, {{100, 66}, false}};
  for (const auto& c : cases) {
    EXPECT_EQ(box->pointInside(c.local, nullptr), c.inside) << c.local.x() << "," << c.local.y();
  }
}

TEST_F(VideoTrimBarTest, BothButtonsTakeTheBarAwayAndExit) {
  for (const bool done : {false, true}) {
    auto* bar = show(clip(160, 120, 30, 10));
    int exits = 0;
    bar->setExitClipping([&] { ++exits; });
    ui.tap(test::centreInWindow(done ? bar->doneBtn() : bar->cancleBtn()));
    EXPECT_EQ(exits, 1);
    EXPECT_TRUE(ui.root().subviews().empty());
  }
}

}  // namespace
}  // namespace ovra
