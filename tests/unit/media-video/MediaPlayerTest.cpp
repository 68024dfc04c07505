// The player on our decoders, in virtual time: readiness, periodic ticks, exactly one end,
// seeks and their completions, sound reaching the speaker, and failures on bad input.
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <optional>

#include "platform/media/audio/RecordingAudioOutput.h"
#include "platform/media/video/MediaPlayer.h"
#include "tests/support/media-video/MediaTestSupport.h"
#include "tests/support/media-video/MediaVideoTest.h"
#include "tests/support/ui/UiTestDriver.h"

namespace ovra::platform::media {
namespace {

using namespace std::chrono_literals;

class MediaPlayerTest : public test::MediaVideoTest {
 protected:
  // The base SetUp has to run first, since writing the clip relies on what it prepares. The
  // default clip has 48 frames at 24 a second, 160 × 120 pixels and a 22050 Hz mono track; the
  // expected numbers in the tests below follow from it.
  void SetUp() override {
    MediaVideoTest::SetUp();
    clip_ = clip("clip.mp4");
  }

  // A player with a recording speaker whose samples the test can read.
  std::unique_ptr<MediaPlayer> makePlayer() {
    auto out = std::make_unique<RecordingAudioOutput>();
    // Points into the device owned by the player made last, so it must not be read once that
    // player is gone.
    speaker_ = out.get();
    auto p = std::make_unique<MediaPlayer>(std::move(out));
    // The three handlers capture the fixture and append to its members. A test that makes several
    // players therefore has to clear the lists between them, and no player may outlive the
    // fixture.
    p->setStatusHandler([this](PlayerStatus s) { statuses_.push_back(s); });
    p->setEndHandler([this] { ++ends_; });
    p->setFailureHandler([this](const MediaError& e) { failures_.push_back(e.kind); });
    return p;
  }

  // Leaves the wait as soon as the status is known, so a failed load returns false at once instead
  // of running into the timeout.
  bool ready(MediaPlayer& p) {
    return test::waitUntil(queue_, [&] { return p.status() != PlayerStatus::Unknown; }) &&
           p.status() == PlayerStatus::ReadyToPlay;
  }

  // Moves virtual time by d in small steps; before each, and at the end, the decoders finish
  // what they were given, so they keep up however busy the machine is.
  void play(Duration d) {
    // A d that is no multiple of 20 ms is rounded up to the next step: 1200 ms takes 60 steps,
    // 1210 ms would take 61. A failed assertion in here returns from play alone, and the calling
    // test goes on.
    for (Duration done{}; done < d; done += 20ms) {
      ASSERT_TRUE(test::settleWorkers(queue_)) << "the workers did not come to rest";
      queue_.advance(20ms);
    }
    ASSERT_TRUE(test::settleWorkers(queue_)) << "the workers did not come to rest";
  }

  std::string clip_;
  RecordingAudioOutput* speaker_ = nullptr;
  std::vector<PlayerStatus> statuses_;
  std::vector<MediaErrorKind> failures_;
  int ends_ = 0;
};

TEST_F(MediaPlayerTest, ReadyTicksAndEndsOnceOnTheClock) {
  auto player = makePlayer();
  std::vector<std::int64_t> shown;
  auto frames =
      player->addFrameObserver([&](const VideoFrame& f) { shown.push_back(f.frameNumber); });
  player->setSource(MediaSource::file(clip_));
  ASSERT_TRUE(ready(*player));
  EXPECT_EQ(statuses_, (std::vector<PlayerStatus>{PlayerStatus::ReadyToPlay}));
  EXPECT_NEAR(player->duration(), 2.0, 1.0 / 24);
  // A local file counts as loaded in full as soon as it is ready.
  EXPECT_DOUBLE_EQ(player->loadedDuration(), player->duration());
  EXPECT_EQ(player->presentationSize(), QSize(160, 120));
  ASSERT_EQ(shown, (std::vector<std::int64_t>{0})) << "the first picture shows before play";

  std::vector<double> ticks;
  // Registered before play, so that the first tick can be expected at 0.5 s of media time.
  auto tick = player->addPeriodicTimeObserver(500ms, [&](double t) { ticks.push_back(t); });
  player->play();
  play(1200ms);
  EXPECT_NEAR(player->currentTime(), 1.2, 1e-3);
  player->pause();
  // The clock runs on for a second while the player is paused; a position derived from the clock
  // alone would read 2.2 here.
  play(1s);
  EXPECT_NEAR(player->currentTime(), 1.2, 1e-3) << "paused time stands still";
  player->play();
  // 1.2 s plus 2 s goes well past the 2 s clip, so the end falls inside this call.
  play(2s);

  EXPECT_EQ(ends_, 1);
  EXPECT_EQ(player->rate(), 0);
  EXPECT_NEAR(player->currentTime(), player->duration(), 1e-6);
  // 0.5, 1.0 and 1.5 lie inside the clip. Whether one more tick comes at the end is left open,
  // hence a lower bound.
  ASSERT_GE(ticks.size(), 3u);
  EXPECT_NEAR(ticks[0], 0.5, 1e-3);
  EXPECT_NEAR(ticks[1], 1.0, 1e-3);
  for (std::size_t i = 1; i < ticks.size(); ++i) EXPECT_GT(ticks[i], ticks[i - 1]);
  ASSERT_FALSE(shown.empty());
  EXPECT_EQ(shown.back(), 47) << "the last picture stays";
  // Strictly rising numbers allow a skipped picture but neither a repeated one nor a step back.
  for (std::size_t i = 1; i < shown.size(); ++i) EXPECT_GT(shown[i], shown[i - 1]);
  // Two seconds of 22050 Hz mono went to the speaker (give or take its buffer).
  EXPECT_NEAR(static_cast<double>(speaker_->recorded().size()), 44100, 22050 * 0.3);

  play(2s);
  EXPECT_EQ(ends_, 1) << "the end is reported once";
}

TEST_F(MediaPlayerTest, SeekShowsTheFrameThereAndSupersededSeeksReportFalse) {
  auto player = makePlayer();
  // Played from memory this time, so the seeks below also cover a source that has no path.
  player->setSource(MediaSource::bytes(test::readFile(clip_)));
  ASSERT_TRUE(ready(*player));

  std::vector<bool> results;
  // The queue does not run between the two calls, so the second seek overtakes the first. Both
  // completions still arrive, the overtaken one first and with false.
  player->seek(0.5, 0, 0, [&](bool ok) { results.push_back(ok); });
  player->seek(1.0, 1, 1, [&](bool ok) { results.push_back(ok); });
  ASSERT_TRUE(test::waitUntil(queue_, [&] { return results.size() == 2; }));
  EXPECT_EQ(results, (std::vector<bool>{false, true}));
  EXPECT_NEAR(player->currentTime(), 1.0, 1e-6);
  ASSERT_NE(player->currentFrame(), nullptr);
  // Frame n starts at n/24 s, so 1.0 s shows frame 24.
  EXPECT_EQ(player->currentFrame()->frameNumber, 24);

  std::vector<double> ticks;
  auto tick = player->addPeriodicTimeObserver(1s, [&](double t) { ticks.push_back(t); });
  // An empty completion is accepted. The player has not been started, so the tick awaited next can
  // come from the seek alone and not from running time.
  player->seek(1.5, 0, 0, {});
  ASSERT_TRUE(test::waitUntil(queue_, [&] { return !ticks.empty(); }));
  EXPECT_NEAR(ticks.front(), 1.5, 1e-6) << "a seek reports the new time once";

  player->play();
  // From 1.5 s another 0.7 s reaches 2.2 s, beyond the end; the picture that remains is the last
  // one, frame 47.
  play(700ms);
  EXPECT_EQ(ends_, 1);
  EXPECT_EQ(player->currentFrame()->frameNumber, 47);
}

TEST_F(MediaPlayerTest, BadInputFailsOnceWithItsError) {
  const std::string whole = test::readFile(clip_);
  struct Case {
    const char* name;
    MediaSource source;
    MediaErrorKind kind;
  };
  // The playlist names a clip that does exist, so its refusal is owed to the kind of content and
  // not to a missing file. The half clip keeps its beginning and so is told apart from garbage:
  // Corrupt rather than Unsupported.
  const Case cases[] = {
      {"cut in half", MediaSource::bytes(whole.substr(0, whole.size() / 2)),
       MediaErrorKind::Corrupt},
      {"garbage", MediaSource::bytes(std::string(2048, '\x11')), MediaErrorKind::Unsupported},
      {"playlist", MediaSource::bytes("#EXTM3U\n#EXTINF:1,\n" + clip_ + "\n"),
       MediaErrorKind::Refused},
      {"missing", MediaSource::file(clip_ + ".gone"), MediaErrorKind::NotFound},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Every round makes a new player whose handlers write to the same lists. ends_ needs no reset,
    // as it has to stay 0 through all the rounds.
    statuses_.clear();
    failures_.clear();
    auto player = makePlayer();
    player->setSource(c.source);
    // Play is asked for before the failure is known; the position must still be 0 afterwards.
    player->play();
    ASSERT_TRUE(test::waitUntil(queue_, [&] { return !failures_.empty(); }));
    // Gives a second failure report or a late status the chance to turn up before the lists are
    // compared.
    play(100ms);
    EXPECT_EQ(failures_, (std::vector<MediaErrorKind>{c.kind}));
    EXPECT_EQ(statuses_, (std::vector<PlayerStatus>{PlayerStatus::Failed}));
    EXPECT_EQ(player->status(), PlayerStatus::Failed);
    EXPECT_EQ(player->error().kind, c.kind);
    EXPECT_EQ(player->currentTime(), 0);
    EXPECT_EQ(ends_, 0);
  }
}

TEST_F(MediaPlayerTest, ANewSourceDropsEverythingOfTheOldOne) {
  test::ClipSpec shortSpec;
  // 12 frames at 24 a second make 0.5 s, which cannot be mistaken for the 2 s of the first clip.
  shortSpec.frames = 12;
  const std::string second = clip("short.mp4", shortSpec);
  auto player = makePlayer();
  player->setSource(MediaSource::file(clip_));
  player->play();
  // Replaced before the first one was even ready: only the second reports.
  player->setSource(MediaSource::file(second));
  ASSERT_TRUE(ready(*player));
  EXPECT_EQ(statuses_, (std::vector<PlayerStatus>{PlayerStatus::ReadyToPlay}));
  EXPECT_NEAR(player->duration(), 0.5, 1.0 / 24);
  player->play();
  // Twice the length of the short clip. An end coming from the replaced source as well would raise
  // the count above one.
  play(1s);
  EXPECT_EQ(ends_, 1);
}

}  // namespace
}  // namespace ovra::platform::media
