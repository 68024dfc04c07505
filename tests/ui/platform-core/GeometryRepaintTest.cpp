// The area a view leaves is repainted: the graphics view is told of a geometry change before
// the bounds, the frame or a shape's path change, so it still knows the old rectangle. Read
// through the scene's changed regions, which a scene without a host view reports itself.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QList>
#include <QPainterPath>
#include <memory>

#include "platform/ui/ShapeView.h"
#include "platform/ui/View.h"
#include "tests/support/ui/UiTestDriver.h"

namespace ovra::platform {
namespace {

class GeometryRepaintTest : public ::testing::Test {
 protected:
  void SetUp() override {
    QObject::connect(&ui.window().scene(), &QGraphicsScene::changed,
                     [this](const QList<QRectF>& rects) {
                       for (const QRectF& r : rects) repainted |= r;
                     });
  }
  // The scene's regions to repaint since the last call.
  QRectF settle() {
    repainted = QRectF();
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    return repainted;
  }
  static bool covers(const QRectF& repainted, const QRectF& area) {
    return repainted.adjusted(-1, -1, 1, 1).contains(area);
  }

  test::UiTestDriver ui;
  QRectF repainted;
};

TEST_F(GeometryRepaintTest, TheAreaAViewLeavesIsRepainted) {
  struct Case {
    const char* name;
    void (*change)(View&);
  };
  const Case cases[] = {
      {"frame moved and shrunk", [](View& v) { v.setFrame(QRectF(200, 400, 40, 40)); }},
      {"bounds shrunk", [](View& v) { v.setBounds(QRectF(0, 0, 30, 30)); }},
      {"bounds origin moved", [](View& v) { v.setBounds(QRectF(50, 50, 120, 120)); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto* view = ui.root().addSubview(std::make_unique<View>(QRectF(20, 100, 120, 120)));
    view->setBackgroundColor(Qt::red);
    settle();
    const QRectF before = view->convertRectTo(view->bounds(), nullptr);
    c.change(*view);
    EXPECT_TRUE(covers(settle(), before));
    view->removeFromSuperview();
    settle();
  }
}

TEST_F(GeometryRepaintTest, TheAreaAShapeLeavesIsRepainted) {
  auto* shape = ui.root().addSubview(std::make_unique<ShapeView>(QRectF(0, 0, 375, 400)));
  QPainterPath wide;
  wide.addEllipse(QRectF(20, 20, 300, 300));
  shape->setPath(wide);
  shape->setLineWidth(12);
  shape->setStrokeColor(Qt::blue);
  settle();
  QPainterPath small;
  small.addEllipse(QRectF(100, 100, 20, 20));
  // The shape's drawing reaches past its bounds by half its line: that area is repainted too.
  shape->setFrame(QRectF(0, 0, 200, 200));
  settle();
  shape->setPath(small);
  EXPECT_TRUE(covers(settle(), QRectF(14, 14, 312, 312)));
  shape->setLineWidth(40);
  settle();
  shape->setLineWidth(1);
  EXPECT_TRUE(covers(settle(), QRectF(80, 80, 60, 60)));
}

// A view that counts its layout passes.
class LayoutCountingView : public View {
 public:
  using View::View;
  void layoutSubviews() override {
    View::layoutSubviews();
    ++passes;
  }
  int passes = 0;
};

// The layout pass a change asks for is queued on the main queue; a paint that comes first
// still shows the views laid out.
TEST_F(GeometryRepaintTest, TheHostWindowLaysOutBeforeItPaints) {
  QGraphicsView* host = ui.showHost();
  auto* view = ui.root().addSubview(std::make_unique<LayoutCountingView>(QRectF(0, 0, 100, 100)));
  ui.drain();
  const int before = view->passes;
  view->setNeedsLayout();
  (void)host->grab();
  EXPECT_EQ(view->passes, before + 1) << "laid out by the paint, nothing queued run";
}

}  // namespace
}  // namespace ovra::platform
