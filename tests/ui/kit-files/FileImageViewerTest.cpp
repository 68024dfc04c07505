// The picker's image viewer on its own: one picture without title or paging, five starting
// at the third, pinch limits of the zoom, a tap that resets the zoom and slides it down, and
// the whole picture loaded when a reduced page is zoomed.
#include <gtest/gtest.h>

#include <QImage>
#include <algorithm>
#include <filesystem>

#include "OvraClientKit/Chat/FilePicker/WynCacheFileImage.h"
#include "OvraClientKit/Chat/FilePicker/WynCacheScaleImage.h"
#include "platform/foundation/Paths.h"
#include "platform/foundation/WorkerPool.h"
#include "platform/ui/Label.h"
#include "platform/ui/ScrollView.h"
#include "tests/support/ui/UiTestDriver.h"
#include "tests/unit/foundation/TempDir.h"

namespace ovra {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

class FileImageViewerTest : public ::testing::Test {
 protected:
  std::vector<std::string> pictures(int count) {
    std::vector<std::string> paths;
    const fs::path folder = platform::Paths::documents();
    for (int i = 0; i < count; ++i) {
      QImage image(200, 300, QImage::Format_RGB32);
      // The red part varies by index to tell the pictures apart. It stays within 255 only up to
      // index 6, so a count above 7 needs another formula.
      image.fill(QColor(40 * i, 100, 160));
      const fs::path path = folder / ("p" + std::to_string(i) + ".jpg");
      image.save(QString::fromStdString(path.string()));
      paths.push_back(path.string());
    }
    return paths;
  }
  // Background loading gets up to two seconds to finish first; then the test clock runs 600 ms in
  // small steps, so that results and animations are applied before the final layout.
  void settle() {
    platform::WorkerPool::shared().waitIdle(2s);
    ui.advanceWithWorkers(600ms, 20ms);
    ui.layout();
  }

  // Declared before the driver, the folder is created first and removed last, after the views that
  // show its files are gone.
  platform::testing::TempDir sandbox;
  test::UiTestDriver ui;
};

TEST_F(FileImageViewerTest, OnePictureHasNoTitleAndNoPaging) {
  WynCacheFileImage* viewer = WynCacheFileImage::make(ui.root());
  EXPECT_EQ(viewer->frame().y(), ui.root().bounds().height()) << "made below the visible area";
  EXPECT_EQ(viewer->titleLabel()->frame().y(), 34) << "below the notch";
  viewer->setImages(pictures(1));
  viewer->reloadImages();
  // The viewer stays below the root's visible area until reloadImages() slides it up, so the frame
  // is only checked after settling.
  settle();
  EXPECT_EQ(viewer->frame().y(), 0);
  EXPECT_TRUE(viewer->titleLabel()->isHidden());
  EXPECT_FALSE(viewer->scrollView()->isScrollEnabled());
  ASSERT_EQ(viewer->pages().size(), 1u);
  EXPECT_FALSE(viewer->pages()[0]->imageView()->image().isNull());
}

TEST_F(FileImageViewerTest, FivePicturesStartAtTheIndexAndTheTitleFollowsPaging) {
  WynCacheFileImage* viewer = WynCacheFileImage::make(ui.root());
  viewer->setImages(pictures(5));
  // The index counts from zero and is set before the reload that builds the pages: 2 gives the
  // title "3/5" and an offset of two page widths.
  viewer->setIndex(2);
  viewer->reloadImages();
  settle();
  EXPECT_EQ(viewer->titleLabel()->text(), QString("3/5"));
  platform::ScrollView* scroll = viewer->scrollView();
  EXPECT_EQ(scroll->contentOffset().x(), scroll->bounds().width() * 2);
  // The move is animated, so the title can only be checked once it has settled on the last page.
  scroll->setContentOffset(QPointF(scroll->bounds().width() * 4, 0), true);
  settle();
  EXPECT_EQ(viewer->titleLabel()->text(), QString("5/5"));
}

TEST_F(FileImageViewerTest, ZoomStaysWithinOneToThreeAndATapResetsAndSlidesDown) {
  WynCacheFileImage* viewer = WynCacheFileImage::make(ui.root());
  viewer->setImages(pictures(1));
  viewer->reloadImages();
  settle();
  WynCacheScaleImage* page = viewer->pages().at(0);
  const QPointF center = ui.root().bounds().center();
  ui.pinch(center, 60, 240);  // 4x
  settle();
  EXPECT_DOUBLE_EQ(page->zoomScrollView()->zoomScale(), 3.0);
  // The scale is set away from 1 on purpose; otherwise the tap would have nothing to reset.
  page->zoomScrollView()->setZoomScale(2.0);
  ui.tap(center);
  settle();
  EXPECT_DOUBLE_EQ(page->zoomScrollView()->zoomScale(), 1.0);
  EXPECT_EQ(viewer->frame().y(), ui.root().bounds().height());
  // The next show rebuilds the pages and slides it up again.
  viewer->reloadImages();
  settle();
  EXPECT_EQ(viewer->frame().y(), 0);
}

TEST_F(FileImageViewerTest, AZoomPastOneLoadsTheWholePictureOfAReducedPage) {
  struct Case {
    QSize size;
    int shownFirst;  // longer side of the page's first picture
    int shownZoomed;
  };
  // The large picture is first shown reduced to the page's limit and then in full at 3000. The
  // small one fits as it is, so zooming must leave it at 600.
  const Case cases[] = {{QSize(3000, 2000), WynCacheScaleImage::kMaxPixelSize, 3000},
                        {QSize(600, 400), 600, 600}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.size.width());
    QImage image(c.size, QImage::Format_RGB32);
    image.fill(QColor(200, 80, 40));
    const fs::path path =
        platform::Paths::documents() / ("big" + std::to_string(c.size.width()) + ".png");
    ASSERT_TRUE(image.save(QString::fromStdString(path.string())));
    WynCacheFileImage* viewer = WynCacheFileImage::make(ui.root());
    viewer->setImages({path.string()});
    viewer->reloadImages();
    settle();
    WynCacheScaleImage* page = viewer->pages().at(0);
    // Reads zero while the page has no picture yet, which is what the first waiting loop below
    // tests for.
    auto longer = [&] {
      const QImage& px = page->imageView()->image().pixels();
      return std::max(px.width(), px.height());
    };
    for (int i = 0; i < 100 && longer() == 0; ++i) settle();
    EXPECT_EQ(longer(), c.shownFirst);
    ui.pinch(ui.root().bounds().center(), 60, 120);  // 2x
    settle();
    // The whole picture decodes on a worker: wait for it (the bound only catches a hang).
    const bool reduced = c.shownFirst != c.shownZoomed;
    for (int i = 0; reduced && i < 100 && !page->showsFullPicture(); ++i) settle();
    EXPECT_GT(page->zoomScrollView()->zoomScale(), 1.0);
    EXPECT_EQ(longer(), c.shownZoomed);
    // The flag stands for a whole picture loaded in place of a reduced one, so it remains false
    // for the small picture, although that is already complete.
    EXPECT_EQ(page->showsFullPicture(), reduced);
    // Without this the first viewer would stay in the root view during the second round, which
    // adds its own.
    viewer->removeFromSuperview();
  }
}

}  // namespace
}  // namespace ovra
