// The player screen driven by real taps on the virtual clock: it plays when shown, the button
// pauses and resumes, "完成" dismisses it, and its look is saved for people to check.
#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>

#include "platform/media/audio/RecordingAudioOutput.h"
#include "platform/media/video/MediaPlayer.h"
#include "platform/media/video/PlayerViewController.h"
#include "platform/media/video/VideoOutputView.h"
#include "platform/ui/Button.h"
#include "tests/support/media-video/MediaTestSupport.h"
#include "tests/support/ui/UiTestDriver.h"

namespace ovra::platform::media {
namespace {

using namespace std::chrono_literals;

TEST(PlayerScreenTest, PlaysWhenShownPausesOnTapAndDismissesOnDone) {
  test::UiTestDriver ui;
  QTemporaryDir dir;
  const std::string clip = dir.filePath("clip.mp4").toStdString();
  test::ClipSpec spec;
  // 320 × 240 makes the picture 4:3, which is where the factor 0.75 in the video rectangle below
  // comes from.
  spec.width = 320;
  spec.height = 240;
  spec.frames = 72;
  ASSERT_TRUE(test::writeClip(ui.queue(), clip, spec).ok());

  auto host = std::make_shared<ViewController>();
  ui.setRootViewController(host);
  auto screen = std::make_shared<PlayerViewController>(MediaSource::file(clip),
                                                       std::make_unique<RecordingAudioOutput>());
  ASSERT_TRUE(host->presentViewController(screen, false));
  ui.layout();
  MediaPlayer& player = screen->player();
  // Loading finishes on the queue, so it is pumped until the status changes. Any status but
  // Unknown ends the wait, and the next check still has to tell ReadyToPlay from the rest.
  ASSERT_TRUE(
      test::waitUntil(ui.queue(), [&] { return player.status() != PlayerStatus::Unknown; }));
  ASSERT_EQ(player.status(), PlayerStatus::ReadyToPlay);
  EXPECT_TRUE(player.isPlaying());
  // 60 steps of 20 ms make the 1.2 s expected below. The workers do not follow the virtual clock,
  // so they must come to rest before each step; one big jump could leave them behind it.
  for (int i = 0; i < 60; ++i) {
    ASSERT_TRUE(test::settleWorkers(ui.queue())) << "the workers did not come to rest";
    ui.advance(20ms);
  }
  EXPECT_NEAR(player.currentTime(), 1.2, 0.05);

  // The picture fills the width, letterboxed, upright.
  VideoOutputView* video = screen->videoView();
  ASSERT_FALSE(video->displayedImage().isNull());
  // 375 wide at 4:3 is 281.25 high, which leaves (812 - 281.25) / 2 = 265.375 above and below.
  EXPECT_EQ(video->videoRect(), QRectF(0, (812 - 375 * 0.75) / 2, 375, 375 * 0.75));
  EXPECT_EQ(test::quadrantsOf(video->displayedImage()), (std::vector<int>{0, 1, 2, 3}));

  Button* play = screen->playButton();
  const QPointF playCenter = test::centreInWindow(play);
  ui.tap(playCenter);
  EXPECT_FALSE(player.isPlaying());
  EXPECT_FALSE(play->isSelected());
  ui.layout();
  QDir().mkpath(OVRA_SCREENS_DIR "/media");
  EXPECT_TRUE(ui.savePng(OVRA_SCREENS_DIR "/media/player.png"));

  ui.tap(playCenter);
  EXPECT_TRUE(player.isPlaying());
  Button* done = screen->doneButton();
  // `screen` still holds the controller after the dismissal, so the `player` reference stays valid
  // for the last check.
  ui.tap(test::centreInWindow(done));
  ui.advance(1s);
  EXPECT_EQ(host->presentedViewController(), nullptr);
  EXPECT_FALSE(player.isPlaying()) << "a dismissed player stops";
}

}  // namespace
}  // namespace ovra::platform::media
