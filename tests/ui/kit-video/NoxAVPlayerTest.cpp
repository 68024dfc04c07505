// The expanding player: the band it opens to, the fade, the status bar it hides and gives
// back, the release on dismissal, the end callback.
#include <gtest/gtest.h>

#include "OvraClientKit/Chat/Tool/operationVideoPlay/NoxAVPlayer.h"
#include "platform/media/audio/RecordingAudioOutput.h"
#include "platform/media/video/MediaPlayer.h"
#include "platform/media/video/VideoOutputView.h"
#include "platform/ui/Application.h"
#include "platform/ui/ViewController.h"
#include "tests/ui/kit-video/VideoKitFixture.h"

namespace ovra {
namespace {

using namespace std::chrono_literals;

// Opens the expanding player from a source view, follows its fade and geometry in virtual time,
// and dismisses it again. Construction starts playback, presenting places the view in a container
// and hides the status bar, and dismissing undoes this and releases the player. The tests hold the
// player view in a unique_ptr throughout, so its state can still be read after it has left the
// container.
struct Closing : NoxAVPlayerDelegate {
  int closes = 0;
  void closePlayerViewAction() override { ++closes; }
};

class NoxAVPlayerTest : public test::VideoKitFixture {
 protected:
  // The status bar flag belongs to the shared application, so it is put back even if a test
  // stopped half way.
  void TearDown() override {
    platform::Application::shared().setStatusBarHidden(false);
    VideoKitFixture::TearDown();
  }
};

TEST_F(NoxAVPlayerTest, OpensAsABandAtTheSourcesAspectAndFadesIn) {
  test::ClipSpec spec;
  spec.width = 320;
  spec.height = 240;
  const std::string file = clip(tempPath("band.mp4"), 3, spec);
  ui.root().setBackgroundColor(QColor("#F2F3F5"));
  auto* thumbnail =
      ui.root().addSubview(std::make_unique<platform::View>(QRectF(20, 200, 160, 120)));
  auto player = std::make_unique<NoxAVPlayer>(file);
  // The frame stays empty until presentation, although playback already runs.
  EXPECT_EQ(player->frame(), QRectF());
  ASSERT_TRUE(waitFor([&] { return player->player()->isPlaying(); })) << "plays at once";

  int ends = 0;
  player->presentFromVideoView(thumbnail, &ui.root(), true, [&] { ++ends; });
  EXPECT_EQ(player->superview(), &ui.root());
  EXPECT_EQ(player->toContainerView(), &ui.root());
  EXPECT_EQ(player->fromView(), thumbnail);
  // The source's 160 x 120 is scaled to the screen width of 375, which gives the band its height.
  const double h = 120.0 * 375 / 160;  // 281.25
  // The view reaches from the top of the screen to the band's lower edge: 406, half of 812, plus
  // 140.625 is 546.625.
  EXPECT_EQ(player->frame(), QRectF(0, 0, 375, 406 + h / 2));
  EXPECT_DOUBLE_EQ(player->presentationAlpha(), 0) << "fades in from nothing";
  EXPECT_TRUE(platform::Application::shared().isStatusBarHidden());
  // Part way through the fade the shown alpha lies strictly between its ends; the wide bounds do
  // not depend on the curve.
  play(250ms);
  EXPECT_GT(player->presentationAlpha(), 0.1);
  EXPECT_LT(player->presentationAlpha(), 0.9);
  play(400ms);
  EXPECT_DOUBLE_EQ(player->alpha(), 1);
  EXPECT_EQ(player->playerLayer()->frame(), QRectF(0, 406 - h / 2, 375, h));
  // Resize stretches the picture to the band. Clip and source are both 4:3 here, so nothing is
  // distorted.
  EXPECT_EQ(player->playerLayer()->videoGravity(), platform::media::VideoGravity::Resize);
  screenshot("expanding");

  play(3000ms);
  EXPECT_EQ(ends, 1) << "the end calls back";
  // Calling the end handler directly sends playback back to the start; the seek finishes later,
  // hence the wait.
  player->playerItemDidPlayToEndTime();
  ASSERT_TRUE(waitFor([&] { return player->player()->currentTime() < 0.1; }));
}

TEST_F(NoxAVPlayerTest, DismissingReleasesRestoresTheStatusBarAndTellsTheDelegate) {
  const std::string file = clip(tempPath("dismiss.mp4"), 1);
  // Trying both earlier states shows that dismissal restores the bar as it was, instead of simply
  // showing it.
  for (const bool hiddenBefore : {false, true}) {
    for (const bool animated : {false, true}) {
      SCOPED_TRACE(testing::Message()
                   << "hidden before " << hiddenBefore << ", animated " << animated);
      platform::Application::shared().setStatusBarHidden(hiddenBefore);
      auto* source = ui.root().addSubview(std::make_unique<platform::View>(QRectF(0, 0, 100, 50)));
      auto player = std::make_unique<NoxAVPlayer>(file);
      Closing delegate;
      player->setDelegate(&delegate);
      player->presentFromVideoView(source, &ui.root(), animated, {});
      play(600ms);
      bool completed = false;
      player->dismissAnimated(animated, [&] { completed = true; });
      // The bar and the delegate call are checked before time moves, since they come at once even
      // when animated. Completion and release are checked after the animation has had time to end.
      EXPECT_EQ(platform::Application::shared().isStatusBarHidden(), hiddenBefore);
      EXPECT_EQ(delegate.closes, 1);
      play(600ms);
      EXPECT_TRUE(completed);
      EXPECT_EQ(player->player(), nullptr);
      EXPECT_EQ(player->playerLayer(), nullptr);
      EXPECT_EQ(player->superview(), nullptr);
      source->removeFromSuperview();
      ui.drain();
    }
  }
}

TEST_F(NoxAVPlayerTest, WithoutAContainerItOpensOnTheRootScreen) {
  const std::string file = clip(tempPath("root.mp4"), 1);
  auto root = std::make_shared<platform::ViewController>();
  ui.setRootViewController(root);
  ui.window().makeKeyAndVisible();
  auto* source = root->view()->addSubview(std::make_unique<platform::View>(QRectF(0, 0, 200, 100)));
  auto player = std::make_unique<NoxAVPlayer>(file);
  // With no container given, the player goes into the view of the window's root controller.
  player->presentFromVideoView(source, nullptr, false, {});
  EXPECT_EQ(player->superview(), root->view());
  // The source's 200 x 100 becomes 187.5 high at width 375; half of that is 93.75, or 375 / 4.
  EXPECT_EQ(player->frame(), QRectF(0, 0, 375, 406 + 375.0 / 4));
  // A tap on the band dismisses it.
  ui.tap(QPointF(180, 420));
  play(600ms);
  EXPECT_EQ(player->superview(), nullptr);
  EXPECT_EQ(player->player(), nullptr);
  // The buttons outlast the dismissal, while the player itself is gone.
  EXPECT_NE(player->topBtn(), nullptr);
  EXPECT_EQ(player->backBtn()->frame().topLeft(), QPointF(30, 20));
}

}  // namespace
}  // namespace ovra
