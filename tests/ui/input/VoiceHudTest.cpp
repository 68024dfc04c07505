// The recording HUD: the level is kept within 0 ... 1 and picks the quiet or the loud
// looping sequence; screens of the HUD states the chat screen shows.
#include "OvraClientKit/Chat/View/moreView/NoxVoiceHud.h"

#include <gtest/gtest.h>

#include "platform/ui/Label.h"
#include "tests/support/ui/UiTestDriver.h"

namespace ovra {
namespace {

class VoiceHudTest : public ::testing::Test {
 protected:
  void SetUp() override {
    hud = ui.root().addSubview(std::make_unique<NoxVoiceHud>(QRectF(0, 0, 155, 155)));
    hud->setCenter(QPointF(375.0 / 2, 812.0 / 2));
  }
  test::UiTestDriver ui;
  NoxVoiceHud* hud = nullptr;
};

TEST_F(VoiceHudTest, TheLevelPicksTheSequence) {
  ASSERT_EQ(hud->images().size(), 6u);
  for (const auto& image : hud->images()) EXPECT_FALSE(image.isNull());
  struct Case {
    double level;
    double stored;
    int frames;  // 0: not animating
  };
  const Case cases[] = {{0.5, 0.5, 4},   {-0.2, 0, 0}, {1.7, 1, 5},    {0.8, 0.8, 5},
                        {0.79, 0.79, 4}, {0, 0, 0},    {0.01, 0.01, 4}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.level);
    hud->setProgress(c.level);
    EXPECT_EQ(hud->progress(), c.stored);
    EXPECT_EQ(hud->isAnimating(), c.frames > 0);
    EXPECT_EQ(hud->animationImages().size(), static_cast<std::size_t>(c.frames));
  }
}

TEST_F(VoiceHudTest, SequencesLoopInHalfASecond) {
  const auto& v = hud->images();
  hud->setProgress(0.9);
  ASSERT_EQ(hud->animationImages().size(), 5u);
  EXPECT_EQ(hud->animationImages()[2].pixels(), v[5].pixels());
  EXPECT_EQ(hud->animationImages()[4].pixels(), v[3].pixels());
  ui.advance(std::chrono::milliseconds(100));
  EXPECT_EQ(hud->currentFrameIndex(), 1);
  ui.advance(std::chrono::milliseconds(400));
  EXPECT_EQ(hud->currentFrameIndex(), 0);  // a second pass began
  hud->setProgress(0.3);
  EXPECT_EQ(hud->animationImages()[2].pixels(), v[2].pixels());
  EXPECT_EQ(hud->currentFrameIndex(), 0);  // restarted with the new sequence
  ui.advance(std::chrono::milliseconds(125));
  EXPECT_EQ(hud->currentFrameIndex(), 1);
  ui.advance(std::chrono::seconds(5));
  EXPECT_TRUE(hud->isAnimating());
}

// The conversation behind the HUD, so the screens show it in place.
class VoiceHudScreens : public VoiceHudTest {
 protected:
  void SetUp() override {
    ui.root().setBackgroundColor(QColor(245, 245, 245));
    auto hint = std::make_unique<platform::Label>(QRectF(0, 812 - 34 - 56, 375, 56));
    hint->setBackgroundColor(Qt::white);
    hint->setTextAlignment(platform::TextAlignment::Center);
    // The talk button's title while held.
    hint->setText("松开 结束");
    hint_ = ui.root().addSubview(std::move(hint));
    VoiceHudTest::SetUp();
  }
  platform::Label* hint_ = nullptr;
};

TEST_F(VoiceHudScreens, Quiet) {
  hud->setProgress(0.5);
  ui.advance(std::chrono::milliseconds(260));
  EXPECT_TRUE(ui.saveScreenshot("input", "talk-quiet"));
}

TEST_F(VoiceHudScreens, Loud) {
  hud->setProgress(0.95);
  ui.advance(std::chrono::milliseconds(210));
  EXPECT_TRUE(ui.saveScreenshot("input", "talk-loud"));
}

TEST_F(VoiceHudScreens, DragOut) {
  // As the chat screen does with the finger outside: metering paused, the cancel picture.
  hud->setProgress(0.5);
  hud->stopAnimating();
  hud->setImage(platform::Image::named("OvraClient.bundle/cancelVoice"));
  ASSERT_FALSE(hud->image().isNull());
  EXPECT_TRUE(ui.saveScreenshot("input", "talk-drag-out"));
}

TEST_F(VoiceHudScreens, TooShort) {
  hint_->setText("按住 说话");  // already released
  hud->setAnimationImages({});
  hud->setImage(platform::Image::named("OvraClient.bundle/voiceShort"));
  ASSERT_FALSE(hud->image().isNull());
  EXPECT_TRUE(ui.saveScreenshot("input", "too-short"));
}

}  // namespace
}  // namespace ovra
