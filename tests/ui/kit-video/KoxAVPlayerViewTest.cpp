// The video player view on synthetic clips in virtual time: reports on the main queue, the
// play/pause button, seeking in whole seconds, the end and replay, failures, the back button.
#include <gtest/gtest.h>

#include <cmath>

#include "OvraClientKit/Chat/Tool/AVPlayerView/KoxAVPlayerView.h"
#include "platform/media/audio/AudioSession.h"
#include "platform/media/video/MediaPlayer.h"
#include "platform/media/video/VideoOutputView.h"
#include "platform/ui/Button.h"
#include "platform/ui/Slider.h"
#include "tests/ui/kit-video/VideoKitFixture.h"

namespace ovra {
namespace {

using namespace std::chrono_literals;
using platform::media::AudioSession;

// Drives the player view with generated clips and records what it tells its delegate. A test gives
// the view a file, waits until readiness is reported, then moves virtual time or taps the controls
// and compares the recorded calls with the player's state. Much of what the view reports arrives
// through the main queue, so tests drain the queue or wait before they read the counters. The
// recorder is shared by the views of one test and is detached from them in TearDown.
struct Reports : KoxAVPlayerViewDelegate {
  int ready = 0, ends = 0, keepUp = 0, backs = 0;
  std::vector<double> times;
  std::vector<double> loaded;
  std::vector<KoxVideoPlayerError> errors;
  bool answersBack = true;

  void videoPlayerIsReadyToPlayVideo(KoxAVPlayerView&) override { ++ready; }
  void videoPlayerDidReachEnd(KoxAVPlayerView&) override { ++ends; }
  void videoPlayerTimeDidChange(KoxAVPlayerView&, double t) override { times.push_back(t); }
  void videoPlayerLoadedTimeRangeDidChange(KoxAVPlayerView&, double s) override {
    loaded.push_back(s);
  }
  void videoPlayerPlaybackLikelyToKeepUp(KoxAVPlayerView&) override { ++keepUp; }
  void videoPlayerDidFailWithError(KoxAVPlayerView&, const KoxVideoPlayerError& e) override {
    errors.push_back(e);
  }
  // The view asks this when back is tapped, so a test can change the answer without setting the
  // delegate again.
  bool implementsVideoPlayerWithBackTouch() const override { return answersBack; }
  void videoPlayerWithBackTouch(KoxAVPlayerView&) override { ++backs; }
};

class KoxAVPlayerViewTest : public test::VideoKitFixture {
 protected:
  // The views outlive the reports (the driver goes last): they let go of them first.
  void TearDown() override {
    for (KoxAVPlayerView* v : views) v->setDelegate(static_cast<KoxAVPlayerViewDelegate*>(nullptr));
    VideoKitFixture::TearDown();
  }
  KoxAVPlayerView* makeView() {
    auto* v = ui.root().addSubview(std::make_unique<KoxAVPlayerView>(ui.root().bounds()));
    v->setDelegate(&reports);
    // TearDown walks this list, so a view that gets the shared recorder has to be entered here.
    views.push_back(v);
    return v;
  }
  std::vector<KoxAVPlayerView*> views;
  Reports reports;
};

TEST_F(KoxAVPlayerViewTest, PlaysPausesAndReplaysThroughItsButton) {
  test::ClipSpec spec;
  spec.width = 320;
  spec.height = 240;
  const std::string file = clip(tempPath("clip.mp4"), 3, spec);
  ui.root().setBackgroundColor(Qt::black);  // as the viewer shows it
  KoxAVPlayerView* view = makeView();
  // Controls: play/pause at the lower left, slider beside it, back at the top.
  EXPECT_EQ(view->playButton()->frame(), QRectF(10, 812 - 100, 40, 40));
  // The slider starts 10 points after the 40-point play button, 10 + 40 + 10 = 60, and is 265
  // wide, which leaves 50 points free at the right.
  EXPECT_EQ(view->progressView()->frame(), QRectF(60, 812 - 95, 375 - 110, 30));
  EXPECT_EQ(view->backButton()->frame(), QRectF(10, 48, 40, 40));

  view->setURL(file);
  // Play is called before the item is ready; the request is kept and playback starts once it can.
  view->play();
  EXPECT_EQ(reports.ready, 0) << "readiness is reported later, on the main queue";
  ASSERT_TRUE(waitFor([&] { return reports.ready == 1; }));
  // Readiness may come ahead of the reports about loaded data, so the queue is emptied before
  // those are counted.
  ui.drain();
  EXPECT_EQ(reports.keepUp, 1);
  ASSERT_EQ(reports.loaded.size(), 1u);
  EXPECT_NEAR(reports.loaded[0], 3, 0.05);
  EXPECT_EQ(view->playerLayer()->frame(), view->bounds());

  play(1500ms);
  EXPECT_TRUE(view->isPlaying());
  EXPECT_NEAR(view->getCurrentPlayTime(), 1.5, 0.1);
  EXPECT_NEAR(view->progressView()->maximumValue(), 3, 0.05) << "set 0.3 s after play";
  // At 1.5 s the last whole-second update was the one at 1 s, so slider and reported time trail
  // the real position.
  EXPECT_NEAR(view->progressView()->value(), 1, 0.1) << "the slider follows once a second";
  ASSERT_FALSE(reports.times.empty());
  EXPECT_NEAR(reports.times.back(), 1, 0.1);
  // Headphones pulled out: the platform would pause, the view plays on.
  AudioSession::shared().noteRouteChange(AudioSession::RouteChangeReason::OldDeviceUnavailable);
  ui.drain();
  EXPECT_TRUE(view->player()->isPlaying());
  screenshot("player-playing");

  // Selected means paused: the button then shows the play picture, and a second tap clears it.
  ui.tap(test::centreInWindow(view->playButton()));
  EXPECT_TRUE(view->playButton()->isSelected());
  EXPECT_FALSE(view->isPlaying());
  EXPECT_FALSE(view->player()->isPlaying());
  const double pausedAt = view->getCurrentPlayTime();
  play(500ms);
  EXPECT_DOUBLE_EQ(view->getCurrentPlayTime(), pausedAt);
  // The same route change as before, now while paused, shows that the view resumes only what was
  // meant to be playing.
  AudioSession::shared().noteRouteChange(AudioSession::RouteChangeReason::OldDeviceUnavailable);
  ui.drain();
  EXPECT_FALSE(view->player()->isPlaying()) << "a pause stays a pause";
  screenshot("player-paused");

  ui.tap(test::centreInWindow(view->playButton()));
  EXPECT_FALSE(view->playButton()->isSelected());
  EXPECT_TRUE(view->player()->isPlaying());
  // About 1.5 s of the 3 s clip are left, so two seconds run past the end, and the end must be
  // counted once.
  play(2000ms);
  EXPECT_EQ(reports.ends, 1);
  EXPECT_TRUE(view->playButton()->isSelected()) << "the end shows the play picture";
  EXPECT_FALSE(view->playButton()->isHidden());
  EXPECT_FALSE(view->player()->isPlaying()) << "no loop: it stands on the last frame";

  // The natural end leaves the slider at its maximum and the observers heard the end itself,
  // so the next tap starts again from 0 instead of resuming.
  EXPECT_FLOAT_EQ(view->progressView()->value(), view->progressView()->maximumValue());
  ASSERT_FALSE(reports.times.empty());
  EXPECT_NEAR(reports.times.back(), 3, 0.05) << "the end position is reported";
  ui.tap(test::centreInWindow(view->playButton()));
  ui.drain();
  // The jump back to 0 completes later, so the position is awaited rather than read at once.
  EXPECT_TRUE(waitFor([&] { return view->getCurrentPlayTime() < 0.5; }));
  EXPECT_TRUE(view->player()->isPlaying());
  EXPECT_TRUE(view->hasTimeObserver());
}

TEST_F(KoxAVPlayerViewTest, SeeksInWholeSecondsAndOnlyOnceReady) {
  const std::string file = clip(tempPath("seek.mp4"), 4);
  KoxAVPlayerView* view = makeView();
  view->setURL(file);
  view->seekToTime(2.7);  // before the item is ready: dropped
  ASSERT_TRUE(waitFor([&] { return reports.ready == 1; }));
  ui.drain();
  // Still 0 after readiness: the early seek was not kept for later.
  EXPECT_DOUBLE_EQ(view->getCurrentPlayTime(), 0);

  view->seekToTime(2.7);
  ASSERT_TRUE(waitFor([&] { return view->getCurrentPlayTime() > 0; }));
  EXPECT_NEAR(view->getCurrentPlayTime(), 2, 1.0) << "2.7 s goes to 2 s, 1 s either side";
  // The tolerance allows anything from 1 s to 2 s, but never a position beyond the truncated
  // target.
  EXPECT_LE(view->getCurrentPlayTime(), 2.0 + 1e-6);

  // A slider drag that ends seeks to where it stopped and shows the pause picture.
  view->playButton()->setSelected(true);
  // Play has not been called, and the maximum is normally set shortly after it, so the range is
  // matched to the 4 s clip by hand.
  view->progressView()->setMaximumValue(4);
  const QRectF track = test::rectInWindow(view->progressView());
  const double thumbX = track.left() + track.width() * view->progressView()->value() / 4;
  // The drag has to begin on the thumb, whose place follows from value / maximum. It ends near 0.3
  // of the track, roughly 1.2 s, so the seek goes to about 1 s.
  ui.drag(QPointF(thumbX + 2, track.center().y()),
          QPointF(track.left() + track.width() * 0.3, track.center().y()));
  ui.drain();
  EXPECT_FALSE(view->playButton()->isSelected());
  EXPECT_TRUE(view->player()->isPlaying());
  const double target = std::trunc(view->progressView()->value());
  // The seek may land up to 1 s from the target; 0.05 more allows for playback going on meanwhile.
  ASSERT_TRUE(waitFor([&] { return std::abs(view->getCurrentPlayTime() - target) < 1.05; }));
}

TEST_F(KoxAVPlayerViewTest, FailuresReachTheDelegateAndLeaveTheViewEmpty) {
  KoxAVPlayerView* view = makeView();
  // A web address is not opened here: no item, said at once.
  view->setURL("https://media.example/v/clip.mp4");
  // Counted without draining, because this failure is reported inside setURL. An empty address
  // takes the same path and gives the second error.
  ASSERT_EQ(reports.errors.size(), 1u);
  EXPECT_EQ(reports.errors[0].domain, "KoxVideoPlayerErrorDomain");
  EXPECT_EQ(reports.errors[0].code, 100);
  EXPECT_EQ(reports.errors[0].localizedDescription, "Unable to create AVPlayerItem.");
  EXPECT_EQ(view->player(), nullptr);
  EXPECT_EQ(view->playerLayer(), nullptr);
  view->setURL("");
  EXPECT_EQ(reports.errors.size(), 2u);

  // A file that is no video: the failed status comes later, on the main queue.
  const std::string junk = tempPath("junk.mp4");
  ASSERT_TRUE(test::writeFile(junk, std::string(4096, 'x')));
  view->setURL(junk);
  // Unlike the two before, a local file gets an item first, so no error has been added when setURL
  // returns.
  EXPECT_EQ(reports.errors.size(), 2u);
  ASSERT_TRUE(waitFor([&] { return reports.errors.size() == 3; }));
  EXPECT_EQ(reports.errors[2].localizedDescription,
            "未知播放错误, status == AVPlayerItemStatusFailed");
  EXPECT_EQ(reports.ready, 0);

  // Seeking or playing with nothing loaded is harmless.
  view->stop();
  view->seekToTime(3);
  view->play();
  // With no player both durations read as 0, so callers need no check of their own.
  EXPECT_DOUBLE_EQ(view->getTotalPlayTime(), 0);
  EXPECT_DOUBLE_EQ(view->calcLoadedDuration(), 0);
}

TEST_F(KoxAVPlayerViewTest, BackButtonStopsOnlyForADelegateThatAnswersIt) {
  const std::string file = clip(tempPath("back.mp4"), 1);
  KoxAVPlayerView* view = makeView();
  view->setURL(file);
  view->play();
  ASSERT_TRUE(waitFor([&] { return reports.ready == 1; }));

  reports.answersBack = false;
  ui.tap(test::centreInWindow(view->backButton()));
  ui.drain();
  EXPECT_NE(view->player(), nullptr) << "a delegate that does not answer: nothing happens";
  EXPECT_EQ(reports.backs, 0);

  reports.answersBack = true;
  ui.tap(test::centreInWindow(view->backButton()));
  // The player is gone as soon as the tap returns, but the delegate hears of it only when the
  // queue runs.
  EXPECT_EQ(view->player(), nullptr) << "stopped at once";
  ui.drain();
  EXPECT_EQ(reports.backs, 1);

  // A delegate that answers nothing at all: no report, nothing fails.
  static KoxAVPlayerViewDelegate silent;
  view->setDelegate(&silent);
  view->setURL(file);
  view->play();
  // Runs past the end of the one-second clip, so the default delegate also receives the time and
  // end reports.
  play(1500ms);
  ui.tap(test::centreInWindow(view->backButton()));
  ui.drain();
  EXPECT_NE(view->player(), nullptr);
}

TEST_F(KoxAVPlayerViewTest, BareViewMakesItsControlsOnFirstRead) {
  // With false the constructor adds no controls; the first call of a getter creates its control
  // and adds it as a subview.
  auto* view =
      ui.root().addSubview(std::make_unique<KoxAVPlayerView>(QRectF(0, 0, 300, 200), false));
  EXPECT_TRUE(view->subviews().empty());
  platform::Button* play = view->playButton();
  // The button keeps its distance from the bottom: 200 - 100 = 100.
  EXPECT_EQ(play->frame(), QRectF(10, 100, 40, 40));
  EXPECT_EQ(view->subviews().size(), 1u);
  EXPECT_EQ(view->videoGravity(), platform::media::VideoGravity::ResizeAspect);
  // An empty path gives 0 but an unreadable file gives NaN, so a caller has to expect both; NaN
  // fails every ordinary comparison.
  EXPECT_DOUBLE_EQ(KoxAVPlayerView::getVideoScale(""), 0);
  EXPECT_TRUE(std::isnan(KoxAVPlayerView::getVideoScale(tempPath("missing.mp4"))));
  test::ClipSpec spec;
  spec.width = 200;
  spec.height = 100;
  spec.audio = false;
  // The scale is height over width: 100 / 200 = 0.5.
  EXPECT_DOUBLE_EQ(KoxAVPlayerView::getVideoScale(clip(tempPath("wide.mp4"), 0.5, spec)), 0.5);
}

}  // namespace
}  // namespace ovra
