// The photo editor's small views on the offscreen driver: the bounds rounding and the view
// render, the frame accessors, the one delayed action, the zoom view's move reports, the
// graffiti layer's strokes and undo, and the edit menu with its palette.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "OvraClientKit/Chat/Tool/QivEditImage/QivCategory/QivViewImage.h"
#include "OvraClientKit/Chat/Tool/QivEditImage/QivDelayPerform.h"
#include "OvraClientKit/Chat/Tool/QivEditImage/QivDrawView.h"
#include "OvraClientKit/Chat/Tool/QivEditImage/QivEditMenuView.h"
#include "OvraClientKit/Chat/Tool/QivEditImage/QivFrame.h"
#include "OvraClientKit/Chat/Tool/QivEditImage/QivImageZoomView.h"
#include "OvraClientKit/Chat/Tool/QivEditImage/QivImageZoomViewDelegate.h"
#include "OvraClientKit/Chat/Tool/QivEditImage/QivSubmenuGraffitiView.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/ScreenProfile.h"
#include "platform/ui/ShapeView.h"
#include "tests/support/ui/UiTestDriver.h"

namespace ovra {
namespace {

using namespace std::chrono_literals;

// Exact float comparison is sound here because each expected value is a whole or a half, which a
// float holds without error.
TEST(QivImageRender, RoundsBoundsByTheRemainder) {
  struct Case {
    double value;
    float rounded;
  };
  // A remainder of 0.05 or 0.1 is dropped, 0.11 and 0.25 become a half, and 0.59 and 0.75 go up to
  // the next whole number. The values 0.7 and -3.7 follow another rule: they just lose their
  // fraction, towards zero.
  const Case cases[] = {{500.25, 500.5f}, {500.75, 501.f},  {500.05, 500.f},
                        {500.1, 500.f},   {500.11, 500.5f}, {500.59, 501.f},
                        {0.7, 0.f},       {-3.7, -3.f},     {375, 375.f}};
  for (const Case& c : cases) {
    EXPECT_EQ(qivimage::qiv_roundValue(c.value), c.rounded) << c.value;
  }
}

TEST(QivImageRender, WholeBoundsKeepScreenScaleAndACutComesBackAtScaleOne) {
  test::UiTestDriver ui;
  // Pixel positions and sizes below are points times this scale, so the checks don't depend on the
  // screen profile in use.
  const double k = platform::ScreenProfile::main().scale();
  auto* v = ui.root().addSubview(std::make_unique<platform::View>(QRectF(0, 0, 100, 80)));
  v->setBackgroundColor(Qt::red);
  auto* inner = v->addSubview(std::make_unique<platform::View>(QRectF(50, 40, 50, 40)));
  inner->setBackgroundColor(Qt::blue);
  v->setTransform(QTransform::fromScale(0.5, 0.5));  // the view's own transform is not rendered

  const platform::Image whole = qivimage::qiv_imageByViewInRect(*v, v->bounds());
  EXPECT_EQ(whole.scale(), k);
  EXPECT_EQ(whole.size(), QSizeF(100, 80));
  EXPECT_EQ(whole.pixels().pixelColor(10, 10), QColor(Qt::red));
  // Point (90, 70) lies in the blue quarter, which spans 50 to 100 across and 40 to 80 down.
  // Content shrunk to 50 by 40 by the view's transform could not cover both this point and the red
  // one at (10, 10).
  EXPECT_EQ(whole.pixels().pixelColor(int(90 * k), int(70 * k)), QColor(Qt::blue));

  // The cut is given in points but returned at scale one, so its size counts pixels: at a screen
  // scale of 3 these 50 by 40 points would come back as 150 by 120.
  const platform::Image cut = qivimage::qiv_imageByViewInRect(*v, QRectF(50, 40, 50, 40));
  EXPECT_EQ(cut.scale(), 1.0);
  EXPECT_EQ(cut.size(), QSizeF(50 * k, 40 * k));
  EXPECT_EQ(cut.pixels().pixelColor(5, 5), QColor(Qt::blue));
}

// The steps build on each other, so their order matters. Right 300 less width 100 puts x at 200,
// and bottom 100 less height 50 puts y at 50. Centre x 0 then puts the left edge at -50, and the
// new width of 40 keeps that edge and moves the centre instead.
TEST(QivFrameAccessors, SettersChangeOneValueOnly) {
  platform::View v(QRectF(10, 20, 100, 50));
  qivframe::setQiv_right(v, 300);
  EXPECT_EQ(v.frame(), QRectF(200, 20, 100, 50));
  qivframe::setQiv_bottom(v, 100);
  EXPECT_EQ(v.frame(), QRectF(200, 50, 100, 50));
  qivframe::setQiv_centerX(v, 0);
  EXPECT_EQ(v.center(), QPointF(0, 75));
  qivframe::setQiv_width(v, 40);
  EXPECT_EQ(qivframe::qiv_size(v), QSizeF(40, 50));
  EXPECT_EQ(qivframe::qiv_left(v), -50);
  EXPECT_EQ(qivframe::qiv_bottom(v), 100);
}

TEST(QivDelayPerformTest, StartingASecondActionCancelsTheFirst) {
  test::UiTestDriver ui;
  std::vector<int> ran;
  QivDelayPerform::qiv_startDelayPerform([&] { ran.push_back(1); }, 1.0);
  ui.advance(500ms);
  QivDelayPerform::qiv_startDelayPerform([&] { ran.push_back(2); }, 1.0);
  // The clock now stands at 1499 ms. The first action was due at 1000 ms, so an empty list shows
  // that it was cancelled, and the second is due at 1500 ms, counted from its own start.
  ui.advance(999ms);
  EXPECT_TRUE(ran.empty());
  ui.advance(2ms);
  EXPECT_EQ(ran, std::vector<int>{2});
  QivDelayPerform::qiv_startDelayPerform([&] { ran.push_back(3); }, 1.0);
  // The cancel takes no handle: the pending action is shared state behind static calls, so a
  // caller can cancel an action that another one started.
  QivDelayPerform::qiv_cancelDelayPerform();
  ui.advance(2s);
  EXPECT_EQ(ran, std::vector<int>{2});
}

class MoveCounter : public QivImageZoomViewDelegate {
 public:
  int begins = 0;
  int ends = 0;
  void zoomViewDidBeginMoveImage(QivImageZoomView&) override { ++begins; }
  void zoomViewDidEndMoveImage(QivImageZoomView&) override { ++ends; }
};

TEST(QivImageZoomViewTest, ZoomKeepsASmallPictureCentredAndReportsOneBeginAndEnd) {
  test::UiTestDriver ui;
  auto* zoom = ui.root().addSubview(std::make_unique<QivImageZoomView>(ui.root().bounds()));
  zoom->setMaximumZoomScale(4.0);
  // The test keeps its own shared pointer, so the delegate outlives both gestures and its counts
  // can be read afterwards.
  auto counter = std::make_shared<MoveCounter>();
  zoom->zoomViewDelegate = counter;
  zoom->setImage(platform::Image::filled(Qt::green, QSizeF(375, 200)));
  zoom->imageView()->setFrame(QRectF(0, 0, 375, 200));
  zoom->imageView()->setCenter(QPointF(187.5, 406));
  ui.layout();

  // The finger distance doubles, so the 200-point-high picture grows to roughly 400 points, well
  // under the maximum scale of 4.
  ui.pinch(QPointF(187.5, 406), 80, 160);
  ui.advance(1s);
  EXPECT_GT(zoom->zoomScale(), 1.5);
  EXPECT_EQ(counter->begins, 1);
  EXPECT_EQ(counter->ends, 1);
  // Still narrower in height than the view: centred vertically.
  EXPECT_NEAR(zoom->imageView()->center().y(), 406, 1.0);
  // The flag is still set after the end was reported, so the delegate's end call, not this flag,
  // tells when a gesture is over.
  EXPECT_TRUE(zoom->isMoving());

  ui.drag(QPointF(200, 400), QPointF(100, 400), 10, 16ms);
  // The counts add up over both gestures, so 2 means that the drag brought exactly one more begin
  // and one more end.
  ui.advance(3s);
  EXPECT_EQ(counter->begins, 2);
  EXPECT_EQ(counter->ends, 2);
}

class DrawViewTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The root view owns the draw view and the fixture keeps a plain pointer, valid while the view
    // stays in the tree. Its top edge at 100 means that window y is 100 more than the view's own
    // y.
    draw = ui.root().addSubview(std::make_unique<QivDrawView>(QRectF(0, 100, 375, 500)));
    draw->drawBegan = [this] { ++began; };
    draw->drawEnded = [this] { ++ended; };
    ui.layout();
  }
  void stroke(QPointF from, QPointF to) { ui.drag(from, to, 8, 16ms); }

  test::UiTestDriver ui;
  QivDrawView* draw = nullptr;
  int began = 0;
  int ended = 0;
};

TEST_F(DrawViewTest, AStrokeKeepsTheColourAndWidthItWasDrawnWith) {
  draw->lineColor = Qt::red;
  // Both points are in window coordinates, as the driver sends touches to the window and not to
  // the view.
  stroke(QPointF(50, 200), QPointF(250, 260));
  draw->lineColor = Qt::blue;
  draw->lineWidth = 2.5;
  stroke(QPointF(50, 300), QPointF(250, 360));
  ASSERT_EQ(draw->lineArray().size(), 2u);
  ASSERT_EQ(draw->layerArray().size(), 2u);
  EXPECT_EQ(draw->lineArray()[0].color, QColor(Qt::red));
  EXPECT_EQ(draw->layerArray()[0]->strokeColor(), QColor(Qt::red));
  // No width was set before the first stroke, so 5.0 is the view's initial line width. Setting 2.5
  // later must leave this finished layer alone.
  EXPECT_EQ(draw->layerArray()[0]->lineWidth(), 5.0);
  EXPECT_EQ(draw->layerArray()[1]->strokeColor(), QColor(Qt::blue));
  EXPECT_EQ(draw->layerArray()[1]->lineWidth(), 2.5);
  // The touch began at window (50, 200). Less the view's top of 100, the path starts at (50, 100)
  // in the view's own coordinates.
  EXPECT_EQ(draw->lineArray()[0].path().elementAt(0), QPointF(50, 100));
  EXPECT_EQ(began, 2);
  EXPECT_EQ(ended, 2);
  EXPECT_FALSE(draw->isDrawing());
}

TEST_F(DrawViewTest, ATapLeavesNoStrokeAndTwoFingersStartNone) {
  ui.tap(QPointF(100, 300));
  EXPECT_FALSE(draw->canBack());
  // After the dropped tap the redo side is not empty, although nothing was undone. Code that
  // enables a redo button from canForward() has to expect this.
  EXPECT_TRUE(draw->canForward());
  EXPECT_EQ(began + ended, 0);
  EXPECT_TRUE(draw->layerArray().empty());

  ui.pinch(QPointF(180, 300), 60, 160);
  EXPECT_FALSE(draw->canBack());
  EXPECT_TRUE(draw->layerArray().empty());
}

TEST_F(DrawViewTest, UndoRedoAndClear) {
  draw->lineColor = Qt::red;
  stroke(QPointF(50, 200), QPointF(250, 200));
  draw->goBack();
  EXPECT_FALSE(draw->canBack());
  EXPECT_TRUE(draw->subviews().empty());
  draw->lineColor = Qt::blue;
  stroke(QPointF(50, 300), QPointF(250, 300));
  draw->goForward();  // drawing did not empty the redo stack
  ASSERT_EQ(draw->lineArray().size(), 2u);
  // Redo appends: the red stroke was drawn first but now comes after the blue one, and its layer
  // is the topmost subview.
  EXPECT_EQ(draw->lineArray().back().color, QColor(Qt::red));
  EXPECT_EQ(draw->subviews().back(), draw->layerArray().back());

  const auto snapshot = draw->data();
  // The check has to stop the test, because the snapshot is dereferenced further down.
  ASSERT_TRUE(snapshot.has_value());
  draw->clear();
  EXPECT_FALSE(draw->canBack());
  EXPECT_FALSE(draw->canForward());
  EXPECT_TRUE(draw->subviews().empty());
  EXPECT_FALSE(draw->data().has_value());
  // The snapshot was taken before clear() and holds its own strokes, so it restores both after the
  // view has been emptied.
  draw->setData(*snapshot);
  EXPECT_EQ(draw->layerArray().size(), 2u);
  draw->goBack();
  draw->goBack();
  draw->goBack();  // nothing left: no effect
  EXPECT_EQ(draw->deleteLineArray().size(), 2u);
}

class EditMenuTest : public ::testing::Test {
 protected:
  struct Report {
    std::uint64_t code;
    platform::AnyMap info;
  };
  void SetUp() override {
    menu = ui.root().addSubview(std::make_unique<QivEditMenuView>(QRectF(0, 707, 375, 105)));
    menu->selectEditMenu = [this](std::uint64_t code, const platform::AnyMap& info) {
      // The map arrives by reference, so each report keeps a copy that is still valid once the
      // callback has returned.
      reports.push_back({code, info});
    };
    menu->setEditObject(1);
    ui.layout();
  }
  void tapTool(int i) {
    ui.tap(test::centreInWindow(menu->menuBtns().at(i)));
    ui.advance(200ms);
  }
  // A missing key counts as not hidden. A test that must tell "false" from "absent" has to look at
  // the map itself.
  static bool hidden(const Report& r) {
    auto it = r.info.find("hidden");
    return it != r.info.end() && it->second.valueOr(false);
  }
  static QColor colour(const Report& r) {
    auto it = r.info.find("lineColor");
    return it == r.info.end() ? QColor() : it->second.valueOr(QColor());
  }

  test::UiTestDriver ui;
  QivEditMenuView* menu = nullptr;
  std::vector<Report> reports;
};

TEST_F(EditMenuTest, PhotoToolsSitInARow) {
  ASSERT_EQ(menu->menuBtns().size(), 3u);
  const int tags[] = {1, 2, 6};
  for (int i = 0; i < 3; ++i) {
    // Each button is 21 points wide with a gap of 32, a step of 53: the left edges are 23, 76 and
    // 129.
    EXPECT_EQ(menu->menuBtns()[i]->frame(), QRectF(23 + i * 53, 52, 21, 21));
    EXPECT_EQ(menu->menuBtns()[i]->tag(), tags[i]);
  }
  menu->setEditObject(2);
  EXPECT_EQ(menu->menuBtns().size(), 4u);
  EXPECT_EQ(menu->menuBtns()[1]->tag(), 3);
}

TEST_F(EditMenuTest, GraffitiTapShowsThePaletteWithWhiteAndReportsItTwice) {
  tapTool(0);
  QivSubmenuGraffitiView* palette = menu->submenuGraffiti();
  EXPECT_FALSE(palette->isHidden());
  EXPECT_EQ(palette->superview(), menu);
  EXPECT_EQ(menu->currentSubmenu(), palette);
  // One tap gives two reports with the same colour. Only the first carries the "hidden" key, which
  // a receiver can use to tell them apart.
  ASSERT_EQ(reports.size(), 2u);
  EXPECT_EQ(reports[0].code, 1u);
  EXPECT_FALSE(hidden(reports[0]));
  EXPECT_EQ(colour(reports[0]), QColor(Qt::white));
  EXPECT_EQ(reports[1].info.count("hidden"), 0u);
  EXPECT_EQ(colour(reports[1]), QColor(Qt::white));
  // Eight places, 20.33 points apart on a 375-point palette.
  ASSERT_EQ(palette->subviews().size(), 8u);
  // Eight places of 24 points take 192 of the 375, and the other 183 split into nine gaps of
  // 20.33. The first centre is one gap plus half a place; the second place starts at 2 x 20.33 +
  // 24 = 64.67.
  EXPECT_NEAR(palette->subviews()[0]->center().x(), 20.33 + 12, 0.01);
  EXPECT_NEAR(palette->subviews()[1]->center().x(), 64.67 + 12, 0.01);
  EXPECT_EQ(palette->subviews()[1]->transform(), QTransform::fromScale(0.8, 0.8));
  EXPECT_TRUE(menu->menuBtns()[0]->isSelected());

  tapTool(0);
  EXPECT_TRUE(palette->isHidden());
  // The palette leaves the view tree but its pointer is still used here, so the menu has to keep
  // it alive while it is hidden.
  EXPECT_EQ(palette->superview(), nullptr);
  EXPECT_TRUE(hidden(reports.back()));
  EXPECT_FALSE(menu->menuBtns()[0]->isSelected());
}

TEST_F(EditMenuTest, ColourAndBackTapsAreReported) {
  tapTool(0);
  QivSubmenuGraffitiView* palette = menu->submenuGraffiti();
  // Opening the palette has already sent two reports; they are dropped so that the next check sees
  // only the colour tap.
  reports.clear();
  ui.tap(test::centreInWindow(palette->subviews()[2]));
  ASSERT_FALSE(reports.empty());
  EXPECT_EQ(colour(reports.back()), QColor(253, 82, 79));
  EXPECT_EQ(palette->currentColorIndex, 2);
  // The tag is the colour's index plus 10. The chosen colour gets the wide border of 4, and
  // another one has 2.
  EXPECT_EQ(palette->viewWithTag(12)->borderWidth(), 4);
  EXPECT_EQ(palette->viewWithTag(10)->borderWidth(), 2);
  ui.advance(200ms);
  ui.tap(test::centreInWindow(palette->viewWithTag(17)));
  EXPECT_TRUE(reports.back().info.count("goBack"));
  EXPECT_EQ(reports.back().code, 1u);
}

TEST_F(EditMenuTest, OtherToolsHideThePalette) {
  struct Case {
    int tool;
    std::uint64_t code;
    bool hiddenFlag;
  };
  // Each round must start with the palette closed, since a tap on the first tool toggles it. The
  // second round relies on the first having closed it through another tool.
  for (const Case& c : {Case{1, 2, true}, Case{2, 6, false}}) {
    tapTool(0);
    ASSERT_FALSE(menu->submenuGraffiti()->isHidden());
    tapTool(c.tool);
    EXPECT_TRUE(menu->submenuGraffiti()->isHidden()) << c.code;
    EXPECT_EQ(reports.back().code, c.code);
    EXPECT_EQ(hidden(reports.back()), c.hiddenFlag);
    EXPECT_FALSE(menu->menuBtns()[0]->isSelected());
  }
}

}  // namespace
}  // namespace ovra
