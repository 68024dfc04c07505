// Exclusive touch: while a view marked exclusive tracks a touch, no other view gets a new one
// (a second finger elsewhere is never tracked, even after the first lifts), and an exclusive
// view gets none while others track touches; a second finger on the exclusive view itself
// still reaches it and its ancestors' recognizers.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "platform/ui/Button.h"
#include "platform/ui/PinchGestureRecognizer.h"
#include "platform/ui/Touch.h"
#include "platform/ui/View.h"
#include "tests/support/ui/UiTestDriver.h"

namespace ovra::platform {
namespace {

// Counts the touches it is sent.
class CountingView : public View {
 public:
  using View::View;
  void touchesBegan(const Touches& touches, const TouchEvent& event) override {
    began += static_cast<int>(touches.size());
    View::touchesBegan(touches, event);
  }
  void touchesEnded(const Touches& touches, const TouchEvent& event) override {
    ended += static_cast<int>(touches.size());
    View::touchesEnded(touches, event);
  }
  int began = 0;
  int ended = 0;
};

class ExclusiveTouchTest : public ::testing::Test {
 protected:
  void SetUp() override {
    pad = ui.root().addSubview(std::make_unique<CountingView>(QRectF(0, 0, 375, 600)));
    pad->setExclusiveTouch(true);
    button = ui.root().addSubview(std::make_unique<Button>(QRectF(300, 700, 60, 40)));
    button->addTarget(kControlEventTouchUpInside, [this] { ++taps; });
  }
  test::UiTestDriver ui;
  CountingView* pad = nullptr;
  Button* button = nullptr;
  int taps = 0;
};

TEST_F(ExclusiveTouchTest, ASecondFingerElsewhereDoesNothingWhileTheExclusiveViewTracks) {
  ui.touchDown({100, 100}, 1);
  ui.touchDown({330, 720}, 2);
  ui.touchUp({330, 720}, 2);
  EXPECT_EQ(taps, 0);
  EXPECT_EQ(ui.window().activeTouchCount(), 1u);
  // Held through the first finger's lift, the kept finger still goes nowhere.
  ui.touchDown({330, 720}, 2);
  ui.touchUp({100, 100}, 1);
  ui.touchUp({330, 720}, 2);
  EXPECT_EQ(taps, 0);
  EXPECT_EQ(pad->began, 1);
  EXPECT_EQ(pad->ended, 1);
  // Once every finger is up, taps work again.
  ui.advance(std::chrono::milliseconds(300));
  ui.tap({330, 720});
  EXPECT_EQ(taps, 1);
}

TEST_F(ExclusiveTouchTest, TheExclusiveViewGetsNoTouchWhileAnotherViewTracksOne) {
  ui.touchDown({330, 720}, 1);
  ui.touchDown({100, 100}, 2);
  ui.touchUp({100, 100}, 2);
  EXPECT_EQ(pad->began, 0);
  ui.touchUp({330, 720}, 1);
  EXPECT_EQ(taps, 1);
}

TEST_F(ExclusiveTouchTest, ASecondFingerOnTheExclusiveViewStillReachesItsAncestorsPinch) {
  int pinches = 0;
  auto pinch = std::make_unique<PinchGestureRecognizer>([&](PinchGestureRecognizer& r) {
    if (r.state() == GestureState::Began) ++pinches;
  });
  ui.root().addGestureRecognizer(std::move(pinch));
  ui.pinch({187, 300}, 80, 200);
  EXPECT_EQ(pinches, 1);
}

TEST_F(ExclusiveTouchTest, ViewsNotMarkedShareTouchesAsBefore) {
  pad->setExclusiveTouch(false);
  ui.touchDown({100, 100}, 1);
  ui.touchDown({330, 720}, 2);
  ui.touchUp({330, 720}, 2);
  ui.touchUp({100, 100}, 1);
  EXPECT_EQ(taps, 1);
  EXPECT_EQ(pad->began, 1);
}

}  // namespace
}  // namespace ovra::platform
