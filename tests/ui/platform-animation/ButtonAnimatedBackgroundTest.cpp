// A button whose normal background is an animated picture: frames follow their own times on
// the virtual clock and loop, what is drawn follows the frame, and a still background, an
// empty list or the button going away ends the timer.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <vector>

#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "tests/support/ui/UiTestDriver.h"

namespace ovra::platform {
namespace {

using namespace std::chrono_literals;

std::vector<Image> colours() {
  return {Image::filled(Qt::red, QSizeF(10, 10)), Image::filled(Qt::green, QSizeF(10, 10)),
          Image::filled(Qt::blue, QSizeF(10, 10))};
}

class ButtonAnimatedBackgroundTest : public ::testing::Test {
 protected:
  void SetUp() override {
    button = ui.root().addSubview(std::make_unique<Button>(QRectF(0, 0, 40, 40)));
  }
  // Scale 1 makes pixels equal points, so (20, 20) is the middle of the 40 × 40 button.
  QColor centre() { return ui.render(button, 1).pixelColor(20, 20); }

  test::UiTestDriver ui;
  Button* button = nullptr;
};

TEST_F(ButtonAnimatedBackgroundTest, FramesFollowTheirOwnTimesAndLoop) {
  // The third time is 0, yet the steps below expect blue to stay for 100 ms: a zero time neither
  // skips the frame nor holds it for good.
  button->setAnimatedBackgroundImage(colours(), {0.2, 0.05, 0});
  ASSERT_EQ(button->backgroundFrameIndex(), 0);
  EXPECT_EQ(centre(), QColor(Qt::red));
  EXPECT_FALSE(button->backgroundImageForState(kControlStateNormal).isNull());
  struct Step {
    std::chrono::milliseconds advance;
    int frame;
    QColor drawn;
  };
  // Frames change at 200, 250 and 350 ms. The steps land at 190, 200, 250, 349, 350 and 550 ms, so
  // they check both sides of a change and then the second round, where red lasts 200 ms again.
  const Step steps[] = {{190ms, 0, Qt::red}, {10ms, 1, Qt::green}, {50ms, 2, Qt::blue},
                        {99ms, 2, Qt::blue}, {1ms, 0, Qt::red},    {200ms, 1, Qt::green}};
  for (const auto& s : steps) {
    ui.advance(s.advance);
    EXPECT_EQ(button->backgroundFrameIndex(), s.frame);
    EXPECT_EQ(centre(), s.drawn);
  }
}

TEST_F(ButtonAnimatedBackgroundTest, AStillOrAnEmptyListEndsTheAnimation) {
  ui.drain();
  // The baseline is taken after the drain, so that work left from adding the button is not
  // counted.
  const auto idle = ui.queue().pendingTimers();
  button->setAnimatedBackgroundImage(colours(), {});
  EXPECT_GT(ui.queue().pendingTimers(), idle);
  button->setBackgroundImage(Image::filled(Qt::yellow, QSizeF(10, 10)));
  EXPECT_EQ(button->backgroundFrameIndex(), -1);
  // Long enough for a leftover timer to change frames and paint over the yellow.
  ui.advance(500ms);
  EXPECT_EQ(centre(), QColor(Qt::yellow));
  EXPECT_EQ(ui.queue().pendingTimers(), idle);

  button->setAnimatedBackgroundImage(colours(), {});
  // The clock does not move before the checks, so the empty list has to cancel the running timer
  // at once.
  button->setAnimatedBackgroundImage({}, {});
  EXPECT_TRUE(button->backgroundImageForState(kControlStateNormal).isNull());
  EXPECT_EQ(ui.queue().pendingTimers(), idle);

  // One frame is a still: no timer.
  button->setAnimatedBackgroundImage({Image::filled(Qt::red, QSizeF(10, 10))}, {0.1});
  EXPECT_EQ(button->backgroundFrameIndex(), -1);
  EXPECT_EQ(ui.queue().pendingTimers(), idle);
  EXPECT_EQ(centre(), QColor(Qt::red));
}

TEST_F(ButtonAnimatedBackgroundTest, ARemovedButtonLeavesNoTimerBehind) {
  ui.drain();
  const auto idle = ui.queue().pendingTimers();
  button->setAnimatedBackgroundImage(colours(), {});
  // Destroys the button on the spot. The raw pointer would dangle from here, hence the null.
  button->takeFromSuperview().reset();
  button = nullptr;
  ui.advance(1s);
  EXPECT_EQ(ui.queue().pendingTimers(), idle);
}

}  // namespace
}  // namespace ovra::platform
