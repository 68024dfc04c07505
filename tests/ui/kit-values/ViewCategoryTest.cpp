// Geometry and factories of views, and the enlarged touch area of buttons tapped for real.
#include <gtest/gtest.h>

#include "OvraClientKit/Category/ButtonEnlargeEdge.h"
#include "OvraClientKit/Category/ViewFactory.h"
#include "OvraClientKit/Category/ViewGeometry.h"
#include "platform/ui/Button.h"
#include "platform/ui/FontAliases.h"
#include "platform/ui/Image.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/ScrollView.h"
#include "tests/support/ui/UiTestDriver.h"

namespace ovra::kit {
namespace {

using namespace viewext;
using platform::View;

// Checks the view helpers on a live view tree: reading and setting frame edges, placing views
// beside each other, fitting into a limit, building configured views, and widening the area in
// which a button takes taps. The geometry tests set a frame, call one helper and compare numbers.
// The button test sends taps through the driver instead, so it covers hit testing as well as the
// computed rectangle. Views hang under the driver's root, which the fixture shares among the steps
// of a test.
class ViewCategoryTest : public ::testing::Test {
 protected:
  // Ownership passes to the parent, or to the root if none is given, so the returned pointer is
  // good for as long as the view stays in the tree.
  View* view(const QRectF& frame, View* parent = nullptr) {
    return (parent ? *parent : ui.root()).addSubview(std::make_unique<View>(frame));
  }
  test::UiTestDriver ui;
};

TEST_F(ViewCategoryTest, EdgesCentreAndSizeReadAndSetOnePartAtATime) {
  View* v = view({10, 20, 30, 40});
  EXPECT_EQ(right(*v), 40);
  EXPECT_EQ(bottom(*v), 60);
  EXPECT_EQ(centerX(*v), 25);
  EXPECT_EQ(bottomRight(*v), QPointF(40, 60));
  EXPECT_EQ(bottomLeft(*v), QPointF(10, 60));
  EXPECT_EQ(topRight(*v), QPointF(40, 20));
  struct Case {
    void (*set)(View&, double);
    double value;
    QRectF frame;
  };
  // Moving an edge or centre keeps the size: setRight to 100 with width 30 gives x = 70, and
  // setCenterX to 0 gives x = -15. setWidth and setHeight keep the origin instead.
  const Case cases[] = {
      {setX, 5, {5, 20, 30, 40}},         {setTop, 7, {10, 7, 30, 40}},
      {setWidth, 50, {10, 20, 50, 40}},   {setHeight, 10, {10, 20, 30, 10}},
      {setRight, 100, {70, 20, 30, 40}},  {setBottom, 100, {10, 60, 30, 40}},
      {setCenterX, 0, {-15, 20, 30, 40}}, {setCenterY, 0, {10, -20, 30, 40}},
  };
  for (const auto& c : cases) {
    // Starting again from the same frame keeps one setter's result out of the next case.
    v->setFrame({10, 20, 30, 40});
    c.set(*v, c.value);
    EXPECT_EQ(v->frame(), c.frame) << c.value;
  }
  setOrigin(*v, {1, 2});
  setSize(*v, {3, 4});
  EXPECT_EQ(v->frame(), QRectF(1, 2, 3, 4));
  moveBy(*v, {10, 10});
  EXPECT_EQ(origin(*v), QPointF(11, 12));
  // Scaling multiplies the size and leaves the origin alone, so 3 x 4 becomes 6 x 8 at (11, 12).
  scaleBy(*v, 2);
  EXPECT_EQ(v->frame(), QRectF(11, 12, 6, 8));
}

TEST_F(ViewCategoryTest, PlacementNextToOtherViewsAndAgainstTheSuperview) {
  View* parent = view({20, 30, 200, 100});
  View* a = view({10, 10, 40, 20}, parent);
  View* b = view({0, 0, 30, 10}, parent);
  // Places b after a's right edge: 10 + 40 + 8 = 58. toRightView does the reverse and ends b
  // before a's left edge: 10 - 8 = 2.
  toLeftView(*b, *a, 8);
  EXPECT_EQ(left(*b), 58);
  toRightView(*b, *a, 8);
  EXPECT_EQ(right(*b), 2);
  // The vertical pair works the same way: b starts below a at 10 + 20 + 5 = 35, then ends above it
  // at 10 - 5 = 5.
  toTopView(*b, *a, 5);
  EXPECT_EQ(top(*b), 35);
  toBottomView(*b, *a, 5);
  EXPECT_EQ(bottom(*b), 5);
  // Bottom and right margins count back from the superview's size: 100 - 10 = 90 and 200 - 10 =
  // 190.
  marginBottom(*b, 10);
  EXPECT_EQ(bottom(*b), 90);
  marginRight(*b, 10);
  EXPECT_EQ(right(*b), 190);
  marginTop(*b, 4);  // the superview's own top in its superview
  EXPECT_EQ(top(*b), 34);
  // Like the top margin, this adds the superview's own offset: 20 + 4 = 24, not 4.
  marginLeft(*b, 4);
  EXPECT_EQ(left(*b), 24);
  verticalCenter(*b);
  horizontalCenter(*b);
  EXPECT_EQ(b->center(), QPointF(100, 50));
  View* orphan = parent->addSubview(std::make_unique<View>(QRectF(1, 1, 1, 1)));
  orphan->removeFromSuperview();
  ui.drain();
}

TEST_F(ViewCategoryTest, FittingIntoASizeShrinksByHeightThenWidth) {
  struct Case {
    QSizeF size, limit, fitted;
  };
  // The aspect ratio is kept and nothing is enlarged. For 300 x 300 into 200 x 100 the height step
  // gives 100 x 100, which already fits the width; 300 x 100 into 150 x 200 passes the height step
  // and is halved by the width. An empty size stays empty.
  const Case cases[] = {
      {{100, 200}, {50, 100}, {50, 100}},  {{100, 200}, {200, 400}, {100, 200}},
      {{300, 100}, {150, 200}, {150, 50}}, {{300, 300}, {200, 100}, {100, 100}},
      {{0, 0}, {10, 10}, {0, 0}},
  };
  for (const auto& c : cases) {
    View* v = view(QRectF(QPointF(5, 5), c.size));
    fitInSize(*v, c.limit);
    EXPECT_EQ(v->frame(), QRectF(QPointF(5, 5), c.fitted))
        << c.size.width() << "x" << c.size.height();
  }
  EXPECT_EQ(CGRectMoveToCenter(QRectF(0, 0, 20, 10), QPointF(50, 50)), QRectF(40, 45, 20, 10));
}

TEST_F(ViewCategoryTest, FactoriesAddConfiguredViews) {
  using namespace viewfactory;
  platform::Label* label = labelWithFontSize(ui.root(), 13, Qt::darkGray);
  EXPECT_EQ(label->superview(), &ui.root());
  EXPECT_EQ(label->font(), platform::FontAliases::shared().font("PingFangSC-Regular", 13));
  EXPECT_EQ(label->numberOfLines(), 1);
  EXPECT_EQ(label->textColor(), QColor(Qt::darkGray));
  setTextWithUsername(*label, "小明");
  EXPECT_EQ(label->text(), "小明");
  EXPECT_EQ(viewWithBgColor(ui.root(), Qt::red)->backgroundColor(), QColor(Qt::red));
  EXPECT_EQ(cg_view(ui.root())->superview(), &ui.root());
  const platform::Image dot = platform::Image::filled(Qt::blue);
  EXPECT_FALSE(imageViewWithImage(ui.root(), dot)->image().isNull());
  // A null image still yields a view, just one with nothing to show.
  EXPECT_TRUE(imageViewWithImage(ui.root(), platform::Image())->image().isNull());
  platform::Button* b =
      buttonWithType(ui.root(), ButtonType::Custom, "发送", Qt::white, Qt::blue, dot);
  EXPECT_EQ(b->titleForState(platform::kControlStateNormal), "发送");
  EXPECT_EQ(b->titleColorForState(platform::kControlStateNormal), QColor(Qt::white));
  EXPECT_EQ(b->backgroundColor(), QColor(Qt::blue));
  EXPECT_FALSE(b->imageForState(platform::kControlStateNormal).isNull());
  platform::Button* bg =
      buttonWithType(ui.root(), ButtonType::Custom, dot, platform::Image::filled(Qt::red));
  // The second image is the selected background; one pixel is enough to tell it from the blue one.
  EXPECT_EQ(bg->backgroundImageForState(platform::kControlStateSelected).pixels().pixelColor(0, 0),
            QColor(Qt::red));
  platform::ScrollView* scroll = scrollView(ui.root());
  EXPECT_FALSE(scroll->showsVerticalScrollIndicator());
  EXPECT_FALSE(scroll->showsHorizontalScrollIndicator());
  EXPECT_TRUE(scroll->isScrollEnabled());
  EXPECT_TRUE(scroll->bounces());
}

TEST_F(ViewCategoryTest, AnEnlargedButtonTakesTapsTenPointsAroundIt) {
  int taps = 0;
  auto* button = ui.root().addSubview(std::make_unique<platform::Button>(QRectF(100, 100, 20, 20)));
  button->addTarget(platform::kControlEventTouchUpInside, [&](platform::Control&) { ++taps; });
  auto* plain = ui.root().addSubview(std::make_unique<platform::Button>(QRectF(200, 100, 20, 20)));
  int plainTaps = 0;
  plain->addTarget(platform::kControlEventTouchUpInside, [&](platform::Control&) { ++plainTaps; });
  buttonext::setEnlargeEdge(*button, 10);
  // The rectangle is in the button's own coordinates, hence the negative origin: 10 points on both
  // sides turn 20 into 40.
  EXPECT_EQ(buttonext::enlargedRect(*button), QRectF(-10, -10, 40, 40));
  EXPECT_EQ(buttonext::enlargedRect(*plain), QRectF(0, 0, 20, 20));
  ui.layout();

  struct Case {
    QPointF at;  // window points
    int taps, plainTaps;
  };
  // The button sits at (100, 100), so its enlarged area runs from 90 to 130 in the window on both
  // axes.
  const Case cases[] = {
      {{95, 125}, 1, 0},   // (-5, 25) in the button: inside the enlarged area
      {{89, 100}, 0, 0},   // (-11, 0): outside
      {{129, 129}, 1, 0},  // (29, 29): the far corner of the enlarged area
      {{195, 125}, 0, 0},  // the plain button takes nothing around itself
      {{205, 105}, 0, 1},
  };
  for (const auto& c : cases) {
    taps = plainTaps = 0;
    ui.tap(c.at);
    EXPECT_EQ(taps, c.taps) << c.at.x() << "," << c.at.y();
    EXPECT_EQ(plainTaps, c.plainTaps) << c.at.x() << "," << c.at.y();
  }
  // This replaces the even 10-point edge. The right side now reaches x = 150, so 145 counts, while
  // 95, which the old edge would have taken, misses.
  buttonext::setEnlargeEdgeWithTop(*button, 0, 30, 0, 0);  // only to the right
  taps = 0;
  ui.tap({145, 110});
  ui.tap({95, 110});
  EXPECT_EQ(taps, 1);
}

}  // namespace
}  // namespace ovra::kit
