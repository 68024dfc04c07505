// Setting the frame of a transformed view: the transform stays and the bounds are sized so
// that their transformed box is the frame asked for, as the clip screen's fit step needs.
#include <gtest/gtest.h>

#include <QTransform>
#include <cmath>
#include <memory>

#include "platform/ui/View.h"
#include "tests/support/ui/UiTestDriver.h"

namespace ovra::platform {
namespace {

void expectRect(const QRectF& got, const QRectF& want) {
  EXPECT_NEAR(got.x(), want.x(), 1e-9);
  EXPECT_NEAR(got.y(), want.y(), 1e-9);
  EXPECT_NEAR(got.width(), want.width(), 1e-9);
  EXPECT_NEAR(got.height(), want.height(), 1e-9);
}

TEST(RotatedFrameTest, TheFrameOfARotatedViewBecomesItsBoundingBox) {
  struct Case {
    const char* name;
    QTransform transform;
    QSizeF bounds;  // what the bounds become for the frame (10, 20, 300, 200)
  };
  const double pi = std::acos(-1.0);
  const Case cases[] = {
      {"identity", QTransform(), {300, 200}},
      {"quarter turn (3 pi / 2)", QTransform().rotateRadians(3 * pi / 2), {200, 300}},
      {"half turn (-pi)", QTransform().rotateRadians(-pi), {300, 200}},
      {"three quarters (pi / 2)", QTransform().rotateRadians(pi / 2), {200, 300}},
      {"scale 2", QTransform::fromScale(2, 2), {150, 100}},
      {"turn and scale", QTransform().rotateRadians(pi / 2).scale(2, 2), {100, 150}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test::UiTestDriver ui;
    auto* v = ui.root().addSubview(std::make_unique<View>(QRectF(0, 0, 50, 80)));
    v->setTransform(c.transform);
    v->setFrame(QRectF(10, 20, 300, 200));
    EXPECT_NEAR(v->bounds().width(), c.bounds.width(), 1e-9);
    EXPECT_NEAR(v->bounds().height(), c.bounds.height(), 1e-9);
    expectRect(v->frame(), QRectF(10, 20, 300, 200));
    EXPECT_EQ(v->center(), QPointF(160, 120));
    EXPECT_EQ(v->transform(), c.transform);
  }
}

TEST(RotatedFrameTest, ATurnThatFoldsTheBoxKeepsTheBoundsAndMovesTheCentre) {
  test::UiTestDriver ui;
  auto* v = ui.root().addSubview(std::make_unique<View>(QRectF(0, 0, 100, 100)));
  v->setTransform(QTransform().rotate(45));
  // At 45 degrees every square of one diagonal has the same box: nothing to solve for.
  v->setFrame(QRectF(0, 0, 200, 200));
  EXPECT_EQ(v->bounds().size(), QSizeF(100, 100));
  EXPECT_EQ(v->center(), QPointF(100, 100));
}

TEST(RotatedFrameTest, ARotatedViewIsDrawnAndHitWhereItsFrameSays) {
  test::UiTestDriver ui;
  ui.root().setBackgroundColor(Qt::white);
  auto* v = ui.root().addSubview(std::make_unique<View>(QRectF(0, 0, 10, 10)));
  v->setBackgroundColor(Qt::blue);
  v->setTransform(QTransform().rotate(90));
  v->setFrame(QRectF(50, 100, 200, 40));  // a wide box from a tall view
  ui.layout();
  EXPECT_EQ(v->bounds().size(), QSizeF(40, 200));
  EXPECT_EQ(ui.viewAt({60, 110}), v);
  EXPECT_EQ(ui.viewAt({240, 130}), v);
  EXPECT_NE(ui.viewAt({60, 150}), v);
  const QImage shot = ui.render(nullptr, 1);
  EXPECT_EQ(shot.pixelColor(240, 130), QColor(Qt::blue));
  EXPECT_EQ(shot.pixelColor(60, 150), QColor(Qt::white));
}

}  // namespace
}  // namespace ovra::platform
