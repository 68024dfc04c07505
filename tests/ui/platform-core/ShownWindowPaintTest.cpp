// A window shown in its host view keeps painting after its views changed their bounds and
// were then taken out and destroyed (a screen popped after its table scrolled or shrank):
// nothing of a destroyed view is reached or drawn by the next paint.
#include <gtest/gtest.h>

#include <QGraphicsView>
#include <QImage>
#include <functional>
#include <memory>

#include "platform/ui/View.h"
#include "tests/support/ui/UiTestDriver.h"

namespace ovra::platform {
namespace {

// The host view painted now, as the desktop's next repaint does.
QImage painted(QGraphicsView& host) { return host.grab().toImage(); }

QColor at(const QImage& image, QPointF point) {
  const double ratio = image.devicePixelRatio();
  return image.pixelColor(int(point.x() * ratio), int(point.y() * ratio));
}

TEST(ShownWindowPaintTest, AViewDestroyedAfterItsBoundsChangedIsNeverPaintedAgain) {
  struct Case {
    const char* name;
    std::function<void(View&)> change;
  };
  const Case cases[] = {
      {"shrunk to a corner", [](View& v) { v.setFrame(QRectF(0, 0, 40, 40)); }},
      {"content scrolled", [](View& v) { v.setBounds(QRectF(0, 600, 375, 812)); }},
      {"moved and resized", [](View& v) { v.setFrame(QRectF(200, 500, 100, 100)); }},
  };
  for (const Case& c : cases) {
    test::UiTestDriver ui;
    ui.root().setBackgroundColor(Qt::white);
    QGraphicsView* host = ui.showHost();
    ASSERT_NE(host, nullptr);
    host->resize(375, 812);
    auto* doomed = ui.root().addSubview(std::make_unique<View>(QRectF(0, 0, 375, 812)));
    doomed->setBackgroundColor(Qt::red);
    ui.layout();
    ASSERT_EQ(at(painted(*host), {300, 700}), QColor(Qt::red)) << c.name;

    c.change(*doomed);
    ui.layout();
    painted(*host);

    // Out of the window first, destroyed afterwards, as a popped screen's views are.
    std::unique_ptr<View> owned = doomed->takeFromSuperview();
    ASSERT_NE(owned, nullptr) << c.name;
    owned.reset();
    ui.drain();

    const QImage after = painted(*host);
    for (QPointF p : {QPointF(300, 700), QPointF(20, 20), QPointF(250, 550)})
      EXPECT_EQ(at(after, p), QColor(Qt::white)) << c.name << " at " << p.x() << "," << p.y();
  }
}

}  // namespace
}  // namespace ovra::platform
