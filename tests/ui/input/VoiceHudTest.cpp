// The recording HUD: the level is kept within 0 ... 1 and picks the quiet or the loud
// looping sequence; the chat screen's HUD while the finger is off the talk button and after
// a recording too short; screens of each state.
#include "OvraClientKit/Chat/View/moreView/NoxVoiceHud.h"

#include <gtest/gtest.h>

#include "OvraClientKit/Chat/ViewController/OvraCustomerChatVC.h"
#include "platform/ui/Image.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "tests/support/net/HeldHttp.h"
#include "tests/support/ui/UiTestDriver.h"
#include "tests/ui/kit-chat/ChatCellFixtures.h"
#include "tests/unit/kit-values/KitTestSupport.h"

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
  // The quiet sequence: four pictures, the loudest bars left out.
  EXPECT_TRUE(hud->isAnimating());
  EXPECT_EQ(hud->animationImages().size(), 4u);
  for (const auto& frame : hud->animationImages())
    EXPECT_NE(frame.pixels(), hud->images()[5].pixels()) << "no loud bars";
  EXPECT_TRUE(ui.saveScreenshot("input", "talk-quiet"));
}

TEST_F(VoiceHudScreens, Loud) {
  hud->setProgress(0.95);
  ui.advance(std::chrono::milliseconds(210));
  EXPECT_TRUE(hud->isAnimating());
  ASSERT_EQ(hud->animationImages().size(), 5u);
  EXPECT_EQ(hud->animationImages()[2].pixels(), hud->images()[5].pixels()) << "the loudest bars";
  EXPECT_TRUE(ui.saveScreenshot("input", "talk-loud"));
}

// The chat screen's own HUD as the input box drives it: recording, the finger off the talk
// button, a recording that was too short.
class VoiceHudOnTheChat : public ::testing::Test {
 protected:
  void SetUp() override {
    test::prepareChatScreen(http);
    chat = std::make_shared<OvraCustomerChatVC>();
    nav = test::pushChat(ui, chat);
    ui.layout();
  }
  void TearDown() override {
    if (nav) nav->setViewControllers({}, false);
    chat.reset();
    nav.reset();
    ui.drain();
    test::clearCellHooks();
    platform::HttpClient::setShared(nullptr);
  }
  static QImage bundle(const char* name) {
    return platform::Image::named(QString("OvraClient.bundle/") + name).pixels();
  }
  test::UiTestDriver ui;
  test::ScopedSandbox sandbox;
  test::SilentHttp http;
  std::shared_ptr<platform::NavigationController> nav;
  std::shared_ptr<OvraCustomerChatVC> chat;
};

TEST_F(VoiceHudOnTheChat, DragOut) {
  chat->voiceDidStartRecording();
  ui.advance(std::chrono::milliseconds(700));
  NoxVoiceHud* hud = chat->voiceHud();
  ASSERT_FALSE(hud->isHidden());
  EXPECT_TRUE(chat->meterRunning());
  chat->voiceWillDragout(false);
  // Metering paused, the cancel picture, and it stays so while the finger is outside.
  EXPECT_FALSE(chat->meterRunning());
  EXPECT_FALSE(hud->isAnimating());
  EXPECT_EQ(hud->image().pixels(), bundle("cancelVoice"));
  ui.advance(std::chrono::seconds(1));
  EXPECT_EQ(hud->image().pixels(), bundle("cancelVoice"));
  EXPECT_TRUE(ui.saveScreenshot("input", "talk-drag-out"));
  // Back on the button: the meter again.
  chat->voiceWillDragout(true);
  EXPECT_TRUE(chat->meterRunning());
  EXPECT_NE(hud->image().pixels(), bundle("cancelVoice"));
}

TEST_F(VoiceHudOnTheChat, TooShort) {
  chat->voiceDidStartRecording();
  ui.advance(std::chrono::milliseconds(300));
  chat->voiceRecordSoShort();
  NoxVoiceHud* hud = chat->voiceHud();
  EXPECT_FALSE(chat->meterRunning());
  EXPECT_FALSE(hud->isHidden());
  EXPECT_FALSE(hud->isAnimating());
  EXPECT_EQ(hud->image().pixels(), bundle("voiceShort"));
  EXPECT_TRUE(ui.saveScreenshot("input", "too-short"));
  // Shown for a second, then gone.
  ui.advance(std::chrono::milliseconds(900));
  EXPECT_FALSE(hud->isHidden());
  ui.advance(std::chrono::milliseconds(200));
  EXPECT_TRUE(hud->isHidden());
}

}  // namespace
}  // namespace ovra
