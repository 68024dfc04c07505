// A native widget kept over a view in a cell of a scrolling table of a shown window (what the
// web views of welcome rows need): it follows scrolling, moves and animations of ancestors,
// is clipped by the table, and hides when it scrolls out or an ancestor hides.
#include <gtest/gtest.h>

#include <QGraphicsView>
#include <QWidget>
#include <chrono>
#include <memory>

#include "platform/ui/IndexPath.h"
#include "platform/ui/NativeOverlay.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TableViewCell.h"
#include "platform/ui/TableViewDataSource.h"
#include "platform/ui/TableViewDelegate.h"
#include "tests/support/ui/UiTestDriver.h"

namespace ovra::platform {
namespace {

using namespace std::chrono_literals;

// A row with a page-like host at (20, 10, 200, 80) of its content view; row 1 shows a widget.
class HostCell : public TableViewCell {
 public:
  HostCell()
      : TableViewCell(TableViewCellStyle::Default, QString()),
        host_(contentView().addSubview(std::make_unique<View>(QRectF(20, 10, 200, 80)))),
        overlay_(std::make_unique<NativeOverlay>(*host_)) {}
  ~HostCell() override { overlay_->release(); }
  View* host() { return host_; }
  NativeOverlay& overlay() { return *overlay_; }

 private:
  View* host_;
  std::unique_ptr<NativeOverlay> overlay_;
};

// Twenty rows of 100 points; the cell showing row 1 shows the page.
class Rows : public TableViewDataSource, public TableViewDelegate {
 public:
  int numberOfRowsInSection(TableView&, int) override { return 20; }
  std::unique_ptr<TableViewCell> cellForRowAtIndexPath(TableView&, const IndexPath& path) override {
    auto cell = std::make_unique<HostCell>();
    if (path.row == 1) {
      hosting = cell.get();
      cell->overlay().show(page, graphicsView);
    }
    return cell;
  }
  double heightForRowAtIndexPath(TableView&, const IndexPath&) override { return 100; }
  HostCell* hosting = nullptr;
  QWidget* page = nullptr;
  QGraphicsView* graphicsView = nullptr;
};

class NativeOverlayTest : public ::testing::Test {
 protected:
  void SetUp() override {
    graphicsView = ui.window().show();
    rows.page = &page;
    rows.graphicsView = graphicsView;
    table = ui.root().addSubview(std::make_unique<TableView>(QRectF(0, 100, 375, 400)));
    table->setDataSource(&rows);
    table->setDelegate(&rows);
    ui.layout();
    ASSERT_NE(rows.hosting, nullptr);
  }
  void TearDown() override {
    table->removeFromSuperview();
    ui.drain();
  }
  NativeOverlay& overlay() { return rows.hosting->overlay(); }
  // The page is on screen: in a shown frame of the viewport.
  bool shown() {
    QWidget* frame = page.parentWidget();
    return frame && frame->isVisible() && frame->parentWidget() == graphicsView->viewport();
  }

  test::UiTestDriver ui;
  QGraphicsView* graphicsView = nullptr;
  TableView* table = nullptr;
  Rows rows;
  QWidget page;
};

TEST_F(NativeOverlayTest, FollowsScrollingAndIsClippedByTheTable) {
  struct Case {
    const char* name;
    double offset;
    QRect content, visible;  // viewport coordinates; an empty visible rect = hidden
  };
  const Case cases[] = {
      {"at rest", 0, QRect(20, 210, 200, 80), QRect(20, 210, 200, 80)},
      {"scrolled so the table's top cuts it", 150, QRect(20, 60, 200, 80), QRect(20, 100, 200, 40)},
      {"its cell still shows, the page is cut off", 195, QRect(20, 15, 200, 80), QRect()},
      {"back", 0, QRect(20, 210, 200, 80), QRect(20, 210, 200, 80)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    table->setContentOffset({0, c.offset});
    ui.layout();
    ASSERT_TRUE(overlay().isShowing());
    EXPECT_EQ(overlay().contentRect(), c.content);
    EXPECT_EQ(overlay().visibleRect(), c.visible);
    EXPECT_EQ(shown(), !c.visible.isEmpty());
    if (c.visible.isEmpty()) continue;
    EXPECT_EQ(overlay().frameWidget()->geometry(), c.visible);
    // The page keeps its full size inside the clipping frame.
    EXPECT_EQ(page.geometry(), c.content.translated(-c.visible.topLeft()));
  }
}

TEST_F(NativeOverlayTest, ARowScrolledAwayTakesThePageWithIt) {
  table->setContentOffset({0, 400});  // rows 4 to 7: row 1's cell is gone
  ui.layout();
  EXPECT_FALSE(shown());
  table->setContentOffset({0, 0});  // row 1 comes back in a new cell, and the page with it
  ui.layout();
  EXPECT_TRUE(shown());
  EXPECT_EQ(overlay().contentRect(), QRect(20, 210, 200, 80));
}

TEST_F(NativeOverlayTest, FollowsMovesAndAnimationsOfAncestors) {
  table->setFrame(QRectF(10, 150, 375, 400));
  EXPECT_EQ(overlay().contentRect(), QRect(30, 260, 200, 80));
  View::animate(1s, 0s, kViewAnimationOptionCurveLinear,
                [&] { table->setFrame(QRectF(10, 50, 375, 400)); });
  ui.advance(500ms);
  // Placed at the last frame (a frame's travel of 100 points a second from half way).
  EXPECT_NEAR(overlay().contentRect().top(), 210, 2);
  ui.advance(600ms);
  EXPECT_EQ(overlay().contentRect(), QRect(30, 160, 200, 80));
}

TEST_F(NativeOverlayTest, HidesWithAHiddenAncestorAndComesBack) {
  ASSERT_TRUE(shown());
  table->setHidden(true);
  EXPECT_FALSE(shown());
  table->setHidden(false);
  EXPECT_TRUE(shown());
  rows.hosting->host()->setHidden(true);
  EXPECT_FALSE(shown());
  rows.hosting->host()->setHidden(false);
  overlay().release();
  EXPECT_FALSE(shown());
  EXPECT_EQ(page.parentWidget(), nullptr);  // handed back to its owner
}

// A page that had the keyboard gives it back to the window when it goes, so the window's
// shortcuts and text views hear keys again without a click.
TEST_F(NativeOverlayTest, ThePageGivesTheKeyboardBackWhenItGoes) {
  ASSERT_TRUE(shown());
  page.setFocusPolicy(Qt::StrongFocus);
  page.setFocus(Qt::OtherFocusReason);
  ASSERT_EQ(graphicsView->window()->focusWidget(), &page);
  overlay().release();
  EXPECT_EQ(graphicsView->window()->focusWidget(), graphicsView);
}

}  // namespace
}  // namespace ovra::platform
