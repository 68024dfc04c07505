// What a mouse does where a phone takes fingers: a double click is a double tap, and Control
// with the wheel pinches, for every screen (a picture viewer toggles and zooms with them).
// Events go in as Qt sends them to the host window.
#include <gtest/gtest.h>

#include <QApplication>
#include <QGraphicsView>
#include <QImage>
#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>
#include <memory>

#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/TapGestureRecognizer.h"
#include "tests/support/ui/UiTestDriver.h"

namespace ovra::platform {
namespace {

using namespace std::chrono_literals;

// A photograph-like picture: sky, hills and a sun.
Image landscape() {
  QImage picture(640, 480, QImage::Format_RGB32);
  QPainter p(&picture);
  QLinearGradient sky(0, 0, 0, 300);
  sky.setColorAt(0, QColor(90, 150, 220));
  sky.setColorAt(1, QColor(200, 225, 245));
  p.fillRect(picture.rect(), sky);
  p.setBrush(QColor(250, 210, 80));
  p.setPen(Qt::NoPen);
  p.drawEllipse(QPoint(470, 110), 55, 55);
  p.setBrush(QColor(70, 130, 70));
  p.drawEllipse(QRect(-120, 280, 560, 400));
  p.setBrush(QColor(50, 105, 60));
  p.drawEllipse(QRect(240, 310, 560, 400));
  p.end();
  return Image(picture);
}

class Zooming : public ScrollViewDelegate {
 public:
  View* viewForZoomingInScrollView(ScrollView&) override { return content; }
  View* content = nullptr;
};

class MouseGesturesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    host = ui.showHost();
    scroll = ui.root().addSubview(std::make_unique<ScrollView>(ui.root().bounds()));
    scroll->setBackgroundColor(Qt::black);
    auto* picture = scroll->addSubview(std::make_unique<ImageView>(QRectF(0, 256, 375, 281)));
    picture->setImage(landscape());
    picture->setContentMode(ContentMode::ScaleAspectFit);
    zooming.content = picture;
    scroll->setDelegate(&zooming);
    scroll->setMinimumZoomScale(1);
    scroll->setMaximumZoomScale(4);
    scroll->setContentSize(ui.root().bounds().size());
  }
  void mouse(QEvent::Type type, QPointF at) {
    const Qt::MouseButtons held =
        type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent e(type, at, host->mapToGlobal(at), Qt::LeftButton, held, Qt::NoModifier);
    QApplication::sendEvent(host->viewport(), &e);
    ui.drain();
  }
  // Press and release, and the second press as Qt sends a double click.
  void doubleClick(QPointF at, std::chrono::milliseconds between) {
    mouse(QEvent::MouseButtonPress, at);
    mouse(QEvent::MouseButtonRelease, at);
    ui.advance(between);
    mouse(QEvent::MouseButtonDblClick, at);
    mouse(QEvent::MouseButtonRelease, at);
  }
  bool wheel(QPointF at, int angle, Qt::KeyboardModifiers modifiers) {
    QWheelEvent e(at, host->mapToGlobal(at), QPoint(), QPoint(0, angle), Qt::NoButton, modifiers,
                  Qt::NoScrollPhase, false);
    QApplication::sendEvent(host->viewport(), &e);
    ui.drain();
    return e.isAccepted();
  }

  test::UiTestDriver ui;
  QGraphicsView* host = nullptr;
  ScrollView* scroll = nullptr;
  Zooming zooming;
};

TEST_F(MouseGesturesTest, ADoubleClickIsADoubleTapAndNeverASingleOne) {
  int singles = 0, doubles = 0;
  auto* doubleTap = scroll->addGestureRecognizer(
      std::make_unique<TapGestureRecognizer>([&](TapGestureRecognizer&) { ++doubles; }));
  doubleTap->numberOfTapsRequired = 2;
  auto* singleTap = scroll->addGestureRecognizer(
      std::make_unique<TapGestureRecognizer>([&](TapGestureRecognizer&) { ++singles; }));
  singleTap->requireGestureRecognizerToFail(doubleTap);
  for (auto between : {0ms, 100ms, 300ms}) {
    SCOPED_TRACE(between.count());
    singles = doubles = 0;
    doubleClick({180, 400}, between);
    ui.advance(1s);
    EXPECT_EQ(doubles, 1);
    EXPECT_EQ(singles, 0);
  }
  // Two clicks too far apart in time (no double click from Qt) stay two single taps.
  singles = doubles = 0;
  mouse(QEvent::MouseButtonPress, {180, 400});
  mouse(QEvent::MouseButtonRelease, {180, 400});
  ui.advance(1s);
  mouse(QEvent::MouseButtonPress, {180, 400});
  mouse(QEvent::MouseButtonRelease, {180, 400});
  ui.advance(1s);
  EXPECT_EQ(doubles, 0);
  EXPECT_EQ(singles, 2);
}

TEST_F(MouseGesturesTest, ControlAndTheWheelPinchAZoomableView) {
  ASSERT_TRUE(wheel({180, 400}, 120, Qt::ControlModifier));
  EXPECT_NEAR(scroll->zoomScale(), 1.25, 0.01) << "one notch away from the visitor zooms in";
  for (int i = 0; i < 3; ++i) wheel({180, 400}, 120, Qt::ControlModifier);
  EXPECT_GT(scroll->zoomScale(), 1.9);
  EXPECT_LE(scroll->zoomScale(), 4.0);
  ui.advance(1s);
  ui.saveScreenshot("mouse", "ctrl-wheel-zoomed");
  for (int i = 0; i < 10; ++i) wheel({180, 400}, -120, Qt::ControlModifier);
  ui.advance(1s);
  EXPECT_DOUBLE_EQ(scroll->zoomScale(), 1.0) << "back down to the smallest, no further";

  // The plain wheel still scrolls and never zooms.
  scroll->setContentSize({375, 2000});
  ASSERT_TRUE(wheel({180, 400}, -120, Qt::NoModifier));
  EXPECT_GT(scroll->contentOffset().y(), 0);
  EXPECT_DOUBLE_EQ(scroll->zoomScale(), 1.0);
}

// Near an edge the fingers the wheel puts around the mouse would lie off the window; the pinch
// still zooms, anchored where the mouse is.
TEST_F(MouseGesturesTest, ControlAndTheWheelPinchAtEveryEdgeAnchoredAtTheMouse) {
  // The picture fills the window, so the content can move under the mouse along both axes.
  const QRectF area = ui.root().bounds();
  auto* picture = zooming.content;
  picture->setFrame(area);
  const struct {
    const char* where;
    QPointF at;
  } cases[] = {
      {"left edge", {2, 400}},
      {"on the left edge", {0, 400}},
      {"right edge", {area.right() - 3, 400}},
      {"top edge", {180, 2}},
      {"bottom edge", {180, area.bottom() - 2}},
      {"top left corner", {1, 1}},
      {"bottom right corner", {area.right() - 2, area.bottom() - 2}},
      {"near the top right corner", {area.right() - 40, 30}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.where);
    scroll->setZoomScale(1, false);
    ui.drain();
    const QPointF under = picture->convertPointFrom(c.at, nullptr);
    const auto expectAnchored = [&] {
      const QPointF now = picture->convertPointFrom(c.at, nullptr);
      EXPECT_NEAR(now.x(), under.x(), 0.5);
      EXPECT_NEAR(now.y(), under.y(), 0.5);
    };
    ASSERT_TRUE(wheel(c.at, 120, Qt::ControlModifier));
    EXPECT_NEAR(scroll->zoomScale(), 1.25, 0.01);
    expectAnchored();
    wheel(c.at, 120, Qt::ControlModifier);
    EXPECT_NEAR(scroll->zoomScale(), 1.5625, 0.01);
    expectAnchored();
    wheel(c.at, -120, Qt::ControlModifier);
    EXPECT_NEAR(scroll->zoomScale(), 1.25, 0.01) << "one notch towards the visitor zooms out";
    expectAnchored();
    ui.advance(1s);
    expectAnchored();
    EXPECT_EQ(ui.window().activeTouchCount(), 0u);
  }
  ui.saveScreenshot("mouse", "ctrl-wheel-zoomed-in-a-corner");
}

// A zoomable view beside another one: the fingers of a pinch at its edge belong to it, not to
// the view next to it.
TEST_F(MouseGesturesTest, APinchFromTheWheelAtAViewsEdgeStaysWithThatView) {
  const QRectF area = ui.root().bounds();
  scroll->setFrame(QRectF(0, 0, area.width() / 2, area.height()));
  zooming.content->setFrame(scroll->bounds());
  scroll->setZoomScale(1, false);
  auto* beside = ui.root().addSubview(
      std::make_unique<View>(QRectF(area.width() / 2, 0, area.width() / 2, area.height())));
  beside->setBackgroundColor(Qt::darkGray);
  ui.drain();
  const QPointF at(area.width() / 2 - 5, 300);
  const QPointF under = zooming.content->convertPointFrom(at, nullptr);
  ASSERT_TRUE(wheel(at, 120, Qt::ControlModifier));
  EXPECT_NEAR(scroll->zoomScale(), 1.25, 0.01);
  const QPointF now = zooming.content->convertPointFrom(at, nullptr);
  EXPECT_NEAR(now.x(), under.x(), 0.5);
  EXPECT_NEAR(now.y(), under.y(), 0.5);
}

TEST_F(MouseGesturesTest, APinchFromTheWheelPressesNothingUnderIt) {
  int pressed = 0;
  auto* button = ui.root().addSubview(std::make_unique<Button>(QRectF(130, 380, 100, 44)));
  button->addTarget(kControlEventTouchUpInside, [&](Control&) { ++pressed; });
  wheel({180, 400}, 120, Qt::ControlModifier);
  EXPECT_EQ(pressed, 0);
  // And a click right after it is a single tap, not the pinch's second.
  mouse(QEvent::MouseButtonPress, {180, 400});
  mouse(QEvent::MouseButtonRelease, {180, 400});
  EXPECT_EQ(pressed, 1);
}

}  // namespace
}  // namespace ovra::platform
