// The recording HUD: the level is kept within 0 ... 1 and picks the quiet or the loud
// looping sequence; the chat screen's HUD over the voice bar while the finger is off the held
// talk button and after a recording too short; screens of each state.
#include "OvraClientKit/Chat/View/moreView/NoxVoiceHud.h"

#include <gtest/gtest.h>

#include <QImage>
#include <chrono>
#include <cmath>

#include "OvraClientKit/Chat/Tool/NoxRecordManager.h"
#include "OvraClientKit/Chat/View/chatBox/NoxChatBox.h"
#include "OvraClientKit/Chat/ViewController/KoxChatBoxViewController.h"
#include "OvraClientKit/Chat/ViewController/OvraCustomerChatVC.h"
#include "platform/media/audio/AudioInput.h"
#include "platform/media/audio/SyntheticAudioInput.h"
#include "platform/media/device/MediaAuthorization.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/TextView.h"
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

// The chat screen's own HUD as the visitor meets it: the bar in voice mode, its talk button
// held on the synthetic microphone, the finger dragged off it, or released too soon.
class VoiceHudOnTheChat : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::media::MediaAuthorization::shared().resetForTesting();
    platform::media::AudioInput::setDefaultFactory([] {
      return std::make_unique<platform::media::SyntheticAudioInput>(
          platform::media::SyntheticAudioInput::Signal{440, 0.3});
    });
    NoxRecordManager::shareManager().resetForTesting();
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
    NoxRecordManager::shareManager().resetForTesting();
    ui.drain();
    platform::media::AudioInput::setDefaultFactory({});
    platform::media::MediaAuthorization::shared().resetForTesting();
    test::clearCellHooks();
    platform::HttpClient::setShared(nullptr);
  }
  static QImage bundle(const char* name) {
    return platform::Image::named(QString("OvraClient.bundle/") + name).pixels();
  }
  NoxChatBox* bar() { return chat->chatBoxVC()->chatBox(); }
  // Virtual time in steps; the recorder's workers finish what they were given before each.
  void runRecorder(platform::Duration total) {
    ASSERT_TRUE(ui.advanceWithWorkers(total, std::chrono::milliseconds(20)));
    ui.layout();
  }
  // The voice bar, as a tap on its voice button leaves it; returns the talk button's centre.
  QPointF voiceBar() {
    ui.tap(test::centreInWindow(bar()->voiceButton()));
    ui.advance(std::chrono::milliseconds(600));
    ui.layout();
    return test::centreInWindow(bar()->talkButton());
  }
  // What the screenshot shows: the bar in voice mode with its talk button in sight below the
  // HUD, and the HUD drawn on top with the picture it is given.
  void expectHudOverTheVoiceBar(const char* picture) {
    ui.layout();
    EXPECT_EQ(bar()->status(), NoxChatBoxStatusVoice);
    platform::Button* talk = bar()->talkButton();
    EXPECT_FALSE(talk->isHidden());
    EXPECT_TRUE(bar()->textView()->isHidden());
    const QRectF talkRect = test::rectInWindow(talk);
    const QRectF hudRect = test::rectInWindow(chat->voiceHud());
    EXPECT_TRUE(QRectF(QPointF(), ui.window().rootView().bounds().size()).contains(talkRect));
    EXPECT_FALSE(talkRect.intersects(hudRect)) << "the HUD leaves the talk button in sight";
    NoxVoiceHud* hud = chat->voiceHud();
    EXPECT_FALSE(hud->isHidden());
    EXPECT_EQ(hud->image().pixels(), bundle(picture));
    // The screen shows the HUD's own pixels laid over what is behind it, and the HUD draws
    // most of its square.
    const QImage shot = ui.render(nullptr, 2);
    const QImage alone = ui.render(hud, 2);
    hud->setHidden(true);
    const QImage behind = ui.render(nullptr, 2);
    hud->setHidden(false);
    const QPoint at = (hudRect.topLeft() * 2).toPoint();
    int drawn = 0, differ = 0;
    for (int y = 0; y < alone.height(); ++y) {
      for (int x = 0; x < alone.width(); ++x) {
        const QColor own = alone.pixelColor(x, y);
        const QColor under = behind.pixelColor(at.x() + x, at.y() + y);
        const QColor seen = shot.pixelColor(at.x() + x, at.y() + y);
        const double a = own.alphaF();
        drawn += a > 0.5;
        const auto mix = [a](int top, int bottom) { return a * top + (1 - a) * bottom; };
        differ += std::abs(seen.red() - mix(own.red(), under.red())) +
                      std::abs(seen.green() - mix(own.green(), under.green())) +
                      std::abs(seen.blue() - mix(own.blue(), under.blue())) >
                  12;
      }
    }
    EXPECT_GT(drawn, alone.width() * alone.height() / 2) << "the HUD shows its picture";
    EXPECT_EQ(differ, 0) << "nothing covers the HUD";
  }
  test::UiTestDriver ui;
  test::ScopedSandbox sandbox;
  test::SilentHttp http;
  std::shared_ptr<platform::NavigationController> nav;
  std::shared_ptr<OvraCustomerChatVC> chat;
};

TEST_F(VoiceHudOnTheChat, DragOut) {
  const QPointF talk = voiceBar();
  ui.touchDown(talk);
  runRecorder(std::chrono::milliseconds(700));
  NoxVoiceHud* hud = chat->voiceHud();
  ASSERT_FALSE(hud->isHidden());
  EXPECT_TRUE(chat->meterRunning());
  EXPECT_EQ(bar()->talkButton()->currentTitle(), QString::fromUtf8("松开 结束"));
  ui.touchMove(talk + QPointF(0, -200));
  // Metering paused, the cancel picture, and it stays so while the finger is outside.
  EXPECT_FALSE(chat->meterRunning());
  EXPECT_FALSE(hud->isAnimating());
  runRecorder(std::chrono::seconds(1));
  // Still held, off the button: it lets go of its pressed look.
  EXPECT_TRUE(bar()->talkButton()->isTracking());
  EXPECT_FALSE(bar()->talkButton()->isHighlighted());
  expectHudOverTheVoiceBar("cancelVoice");
  EXPECT_TRUE(ui.saveScreenshot("input", "talk-drag-out"));
  // Back on the button: the meter again.
  ui.touchMove(talk);
  EXPECT_TRUE(chat->meterRunning());
  EXPECT_NE(hud->image().pixels(), bundle("cancelVoice"));
  ui.touchUp(talk + QPointF(0, -200));
  runRecorder(std::chrono::milliseconds(100));
  EXPECT_TRUE(hud->isHidden()) << "released outside: cancelled";
}

TEST_F(VoiceHudOnTheChat, TooShort) {
  const QPointF talk = voiceBar();
  ui.touchDown(talk);
  runRecorder(std::chrono::milliseconds(300));
  ui.touchUp(talk);
  runRecorder(std::chrono::milliseconds(100));
  NoxVoiceHud* hud = chat->voiceHud();
  EXPECT_FALSE(chat->meterRunning());
  EXPECT_FALSE(hud->isAnimating());
  EXPECT_FALSE(bar()->talkButton()->isTracking());
  EXPECT_EQ(bar()->talkButton()->currentTitle(), QString::fromUtf8("按住 说话"));
  expectHudOverTheVoiceBar("voiceShort");
  EXPECT_TRUE(ui.saveScreenshot("input", "too-short"));
  // Shown for a second, then gone.
  runRecorder(std::chrono::milliseconds(800));
  EXPECT_FALSE(hud->isHidden());
  runRecorder(std::chrono::milliseconds(200));
  EXPECT_TRUE(hud->isHidden());
}

}  // namespace
}  // namespace ovra
