// The shutter through real touches: only the inner disc reports taps and presses, the ring
// follows the progress at once, and the shoot animation grows the disc and shrinks its centre.
#include <gtest/gtest.h>

#include <vector>

#include "OvraClientKit/Chat/Tool/FekAVFoundation/KoxFekCameraButton.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/LongPressGestureRecognizer.h"
#include "platform/ui/ShapeView.h"
#include "platform/ui/TapGestureRecognizer.h"
#include "tests/support/ui/UiTestDriver.h"

namespace ovra {
namespace {

using namespace std::chrono_literals;

TEST(KoxFekCameraButtonTest, OnlyTheInnerDiscReportsTapsAndPresses) {
  test::UiTestDriver ui;
  auto* button = ui.root().addSubview(KoxFekCameraButton::defaultCameraButton());
  // The centre is at (187.5, 637.5), and the disc, inset by 10, covers 160 to 215 across and 610
  // to 665 down.
  button->setFrame(QRectF(150, 600, 75, 75));
  EXPECT_DOUBLE_EQ(button->cornerRadius(), 37);
  EXPECT_EQ(button->touchView()->frame(), QRectF(10, 10, 55, 55));
  int taps = 0;
  std::vector<platform::GestureState> presses;
  button->configureTapCameraButtonEventWithBlock([&](platform::TapGestureRecognizer&) { ++taps; });
  button->configureLongPressCameraButtonEventWithBlock(
      [&](platform::LongPressGestureRecognizer& r) { presses.push_back(r.state()); });

  ui.tap({187.5, 637.5});
  ui.advance(500ms);
  EXPECT_EQ(taps, 1);
  // At x 152 the touch is within the button, which starts at 150, but left of the disc's edge at
  // 160.
  ui.tap({152, 637.5});  // the grey rim, outside the 55-point disc
  ui.advance(500ms);
  EXPECT_EQ(taps, 1);

  ui.touchDown({187.5, 637.5});
  // Long enough for the touch to count as a long press and not as a tap.
  ui.advance(700ms);
  ui.touchMove({190, 640});
  ui.touchUp({190, 640});
  // States may repeat between the two while the finger moves, so just the first and the last are
  // fixed.
  ASSERT_GE(presses.size(), 2u);
  EXPECT_EQ(presses.front(), platform::GestureState::Began);
  EXPECT_EQ(presses.back(), platform::GestureState::Ended);
  EXPECT_EQ(taps, 1);
}

TEST(KoxFekCameraButtonTest, TheRingJumpsToTheProgressAndTheShootAnimationScales) {
  test::UiTestDriver ui;
  auto* button = ui.root().addSubview(KoxFekCameraButton::defaultCameraButton());
  struct Case {
    double progress;
    double stroked;
  };
  for (const Case& c : {Case{0, 0}, Case{0.25, 0.25}, Case{1.02, 1}, Case{0, 0}}) {
    // Starts a one second animation of the ring towards 0.5. Setting the progress has to override
    // it, because the shown stroke is read below without any time passing.
    platform::View::animate(1s, [&] { button->progressLayer()->setStrokeEnd(0.5); });
    button->setProgressPercentage(c.progress);
    // The progress keeps the value it was given, 1.02, while the ring drawn from it stops at a
    // full circle, 1.
    EXPECT_DOUBLE_EQ(button->progressPercentage(), c.progress);
    EXPECT_DOUBLE_EQ(button->progressLayer()->presentationStrokeEnd(), c.stroked) << c.progress;
  }

  button->startShootAnimationWithDuration(0.3);
  // Runs past the 0.3 s duration, so both scales are final: the whole button at 1.6 and its disc
  // at 0.5.
  ui.advance(400ms);
  EXPECT_NEAR(button->transform().m11(), 1.6, 1e-6);
  EXPECT_NEAR(button->touchView()->transform().m11(), 0.5, 1e-9);
  button->stopShootAnimation();
  // Read without advancing the clock, so stopping resets both transforms at once.
  EXPECT_TRUE(button->transform().isIdentity());
  EXPECT_TRUE(button->touchView()->transform().isIdentity());
}

}  // namespace
}  // namespace ovra
