// Gesture recognizers on the virtual clock: taps with counts and failure requirements, long
// press timing and states, pan, two-finger pinch and rotation, exclusivity and hooks.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QGraphicsScene>
#include <QGraphicsSceneMouseEvent>

#include <chrono>
#include <memory>
#include <vector>

#include "platform/ui/Button.h"
#include "platform/ui/GestureRecognizers.h"
#include "platform/ui/View.h"
#include "tests/support/ui/UiTestDriver.h"

namespace ovra::platform {
namespace {

using namespace std::chrono_literals;

// Feeds scripted touches to one 300 by 300 view and checks which of the recognizers attached to it
// fire, in which states and with what values. Each test adds its recognizers to the view, which
// owns them, and keeps the returned raw pointer when it has to configure or query one. Callbacks
// write to locals of the test. Time passes only through the driver, so a test sets press durations
// and gaps between taps exactly, and taps meant to be separate need the clock advanced between
// them.
struct GestureFixture : ::testing::Test {
  void SetUp() override {
    view = ui.root().addSubview(std::make_unique<View>(QRectF(0, 0, 300, 300)));
  }
  test::UiTestDriver ui;
  View* view = nullptr;
};

using GestureTest = GestureFixture;

TEST_F(GestureTest, ButtonInsideTappableViewGetsTheTapAndTheRecognizerDoesNot) {
  int recognized = 0, pressed = 0;
  view->addGestureRecognizer(
      std::make_unique<TapGestureRecognizer>([&](GestureRecognizer&) { ++recognized; }));
  auto* button = view->addSubview(std::make_unique<Button>(QRectF(10, 10, 80, 40)));
  button->addTarget(kControlEventTouchUpInside, [&](Control&) { ++pressed; });

  // The point lies in both the button and the view with the recognizer. The button's own handling
  // wins, so one touch does not trigger two actions.
  ui.tap({50, 30});
  EXPECT_EQ(pressed, 1);
  EXPECT_EQ(recognized, 0);

  ui.tap({200, 200});  // outside the button the recognizer still works
  EXPECT_EQ(recognized, 1);
}

TEST_F(GestureTest, LongPressBeginsOnlyAfterTheMinimumDurationOnTheClock) {
  std::vector<GestureState> states;
  auto* press = view->addGestureRecognizer(std::make_unique<LongPressGestureRecognizer>(
      [&](GestureRecognizer& g) { states.push_back(g.state()); }));
  press->minimumPressDuration = 500ms;

  ui.touchDown({100, 100});
  // One millisecond short of the minimum nothing may fire; the next advance reaches 500 ms
  // exactly, which is enough.
  ui.advance(499ms);
  EXPECT_TRUE(states.empty());
  ui.advance(1ms);
  EXPECT_EQ(states, std::vector<GestureState>{GestureState::Began});
  // After the press has begun, a 4-point move is reported as a change and does not make it fail.
  ui.touchMove({104, 100});
  ui.touchUp({104, 100});
  EXPECT_EQ(states, (std::vector<GestureState>{GestureState::Began, GestureState::Changed,
                                               GestureState::Ended}));
}

TEST_F(GestureTest, LongPressFailsWhenReleasedEarlyOrMovedTooFar) {
  int fired = 0;
  view->addGestureRecognizer(
      std::make_unique<LongPressGestureRecognizer>([&](GestureRecognizer&) { ++fired; }));
  ui.touchDown({100, 100});
  ui.advance(300ms);
  ui.touchUp({100, 100});
  ui.advance(1s);
  // The drag takes about 50 ms and leaves the finger down at the end. The second of holding that
  // follows would complete a press, so only the 50-point move can have made it fail.
  ui.drag({100, 100}, {150, 100}, 5, 10ms, false);
  ui.advance(1s);
  ui.touchUp({150, 100});
  EXPECT_EQ(fired, 0);
}

TEST_F(GestureTest, SingleTapWaitsForTheDoubleTapToFail) {
  int singles = 0, doubles = 0;
  auto* doubleTap = view->addGestureRecognizer(
      std::make_unique<TapGestureRecognizer>([&](GestureRecognizer&) { ++doubles; }));
  doubleTap->numberOfTapsRequired = 2;
  auto* single = view->addGestureRecognizer(
      std::make_unique<TapGestureRecognizer>([&](GestureRecognizer&) { ++singles; }));
  // The single tap is held back until the double tap has failed, which happens when no second tap
  // comes within the maximum interval. Without this, the first tap of a double tap would also
  // count as a single.
  single->requireGestureRecognizerToFail(doubleTap);

  ui.tap({100, 100});
  EXPECT_EQ(singles, 0);
  ui.advance(TapGestureRecognizer::kMaxTapInterval);
  EXPECT_EQ(singles, 1);
  EXPECT_EQ(doubles, 0);

  // Keeps the next two taps from being counted together with the one before.
  ui.advance(1s);
  ui.tap({100, 100}, 2);
  ui.advance(1s);
  EXPECT_EQ(doubles, 1);
  // Still 1 from the first part: the completed double tap made the waiting single tap fail.
  EXPECT_EQ(singles, 1);
}

TEST_F(GestureTest, PanReportsTranslationAfterHysteresis) {
  std::vector<std::pair<GestureState, QPointF>> seen;
  view->addGestureRecognizer(std::make_unique<PanGestureRecognizer>([&](GestureRecognizer& g) {
    // The cast holds because this closure is attached only to a pan recognizer.
    auto& pan = static_cast<PanGestureRecognizer&>(g);
    seen.push_back({g.state(), pan.translationInView(view)});
  }));
  ui.drag({100, 100}, {160, 100}, 6);
  // Began, at least one change and Ended. The exact number depends on how many moves the
  // hysteresis uses up.
  ASSERT_GE(seen.size(), 3u);
  EXPECT_EQ(seen.front().first, GestureState::Began);
  EXPECT_EQ(seen.back().first, GestureState::Ended);
  // 160 - 100 = 60: the final translation covers the whole drag, including the part spent before
  // the pan was recognized.
  EXPECT_EQ(seen.back().second, QPointF(60, 0));
}

TEST_F(GestureTest, PinchAndRotationRecognizeTogetherWhenAllowed) {
  double lastScale = 0, lastRotation = 0;
  auto* pinch = view->addGestureRecognizer(std::make_unique<PinchGestureRecognizer>(
      [&](GestureRecognizer& g) { lastScale = static_cast<PinchGestureRecognizer&>(g).scale(); }));
  auto* rotation = view->addGestureRecognizer(
      std::make_unique<RotationGestureRecognizer>([&](GestureRecognizer& g) {
        lastRotation = static_cast<RotationGestureRecognizer&>(g).rotation();
      }));
  // Set on the pinch alone; one side agreeing is enough for both to run.
  pinch->shouldRecognizeSimultaneously = [](GestureRecognizer&, GestureRecognizer&) {
    return true;
  };
  // The fingers go from 100 to 200 points apart while turning from 0 to 0.5, so the scale ends at
  // 200 / 100 = 2 and the rotation at 0.5.
  ui.twoFingers({150, 150}, 100, 200, 0, 0.5);
  EXPECT_NEAR(lastScale, 2.0, 1e-6);
  EXPECT_NEAR(lastRotation, 0.5, 1e-6);
  EXPECT_EQ(rotation->state(), GestureState::Possible);  // reset after the touches ended
}

TEST_F(GestureTest, EachTouchOfAPinchHasItsOwnLocation) {
  std::vector<std::vector<QPointF>> seen;
  view->addGestureRecognizer(std::make_unique<PinchGestureRecognizer>([&](GestureRecognizer& g) {
    std::vector<QPointF> points;
    for (int i = 0; i < g.numberOfTouches(); ++i) points.push_back(g.locationOfTouch(i, view));
    points.push_back(g.locationOfTouch(g.numberOfTouches(), view));  // outside: the centroid
    seen.push_back(points);
  }));
  ui.pinch({150, 150}, 100, 200, 2);
  // Two fingers give two points plus the centroid, three in all. Reports made with another number
  // of fingers down are dropped, as the final positions need both.
  std::erase_if(seen, [](const auto& points) { return points.size() != 3; });
  ASSERT_FALSE(seen.empty()) << "no report with both fingers down";
  // The gesture is given in window coordinates and the locations in the view's, so the view's
  // origin is subtracted from the expected points.
  const QPointF origin = view->convertPointTo(QPointF(0, 0), nullptr);
  const std::vector<QPointF>& last = seen.back();
  // At a final spread of 200 around x 150 the fingers stand at 150 - 100 = 50 and 150 + 100 = 250.
  EXPECT_EQ(last[0], QPointF(50, 150) - origin);
  EXPECT_EQ(last[1], QPointF(250, 150) - origin);
  EXPECT_EQ(last[2], QPointF(150, 150) - origin);
}

TEST_F(GestureTest, WithoutSimultaneousRecognitionTheFirstToBeginWins) {
  int pinches = 0, rotations = 0;
  view->addGestureRecognizer(
      std::make_unique<PinchGestureRecognizer>([&](GestureRecognizer&) { ++pinches; }));
  view->addGestureRecognizer(
      std::make_unique<RotationGestureRecognizer>([&](GestureRecognizer&) { ++rotations; }));
  ui.pinch({150, 150}, 100, 200);
  // One pinch reports several times as it goes on, so only a lower bound is checked.
  EXPECT_GT(pinches, 0);
  EXPECT_EQ(rotations, 0);
}

TEST_F(GestureTest, ShouldBeginFalseKeepsTheRecognizerFromFiring) {
  int fired = 0;
  auto* tap = view->addGestureRecognizer(
      std::make_unique<TapGestureRecognizer>([&](GestureRecognizer&) { ++fired; }));
  tap->shouldBegin = [](GestureRecognizer&) { return false; };
  ui.tap({100, 100});
  EXPECT_EQ(fired, 0);
  // An empty hook means no objection, so the same recognizer fires on the next tap.
  tap->shouldBegin = {};
  ui.advance(1s);
  ui.tap({100, 100});
  EXPECT_EQ(fired, 1);
}

TEST_F(GestureTest, RecognizedTapCancelsTheViewsTouches) {
  struct TouchLog : View {
    using View::View;
    void touchesBegan(const Touches&, const TouchEvent&) override { log.push_back("began"); }
    void touchesEnded(const Touches&, const TouchEvent&) override { log.push_back("ended"); }
    void touchesCancelled(const Touches&, const TouchEvent&) override {
      log.push_back("cancelled");
    }
    std::vector<std::string> log;
  };
  auto* target = view->addSubview(std::make_unique<TouchLog>(QRectF(0, 0, 100, 100)));
  auto* tap = view->addGestureRecognizer(std::make_unique<TapGestureRecognizer>());
  ui.tap({50, 50});
  // The view gets the touch as soon as it goes down. When the lift completes the tap, it is told
  // of a cancellation in place of the normal end, even though the recognizer sits on its
  // superview.
  EXPECT_EQ(target->log, (std::vector<std::string>{"began", "cancelled"}));
  tap->setCancelsTouchesInView(false);
  target->log.clear();
  ui.advance(1s);
  ui.tap({50, 50});
  EXPECT_EQ(target->log, (std::vector<std::string>{"began", "ended"}));
}

TEST_F(GestureTest, MouseInputOnTheSceneActsAsOneTouch) {
  int fired = 0;
  view->addGestureRecognizer(
      std::make_unique<TapGestureRecognizer>([&](GestureRecognizer&) { ++fired; }));
  // For a release, button names the one that changed while buttons holds those still pressed,
  // hence the empty set. The event can live on the stack because sendEvent delivers it before
  // returning.
  auto send = [&](QEvent::Type type, Qt::MouseButtons buttons) {
    QGraphicsSceneMouseEvent event(type);
    event.setScenePos(QPointF(20, 20));
    event.setButton(Qt::LeftButton);
    event.setButtons(buttons);
    QCoreApplication::sendEvent(&ui.window().scene(), &event);
  };
  send(QEvent::GraphicsSceneMousePress, Qt::LeftButton);
  send(QEvent::GraphicsSceneMouseRelease, Qt::NoButton);
  ui.drain();
  EXPECT_EQ(fired, 1);
  // The release must also end the touch made from the mouse press, or it would stay counted as
  // active.
  EXPECT_EQ(ui.window().activeTouchCount(), 0u);
}

}  // namespace
}  // namespace ovra::platform
