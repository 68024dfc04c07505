// Playback on the recording speaker and the virtual clock: readiness, progress, one end per
// run, loops, pause, seek, and failures from bad content or a failing device.
#include "platform/media/audio/AudioPlayer.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "platform/foundation/ManualMainQueue.h"
#include "platform/media/audio/AmrCodec.h"
#include "platform/media/audio/RecordingAudioOutput.h"
#include "platform/media/audio/WavFile.h"
#include "platform/media/video/ffmpeg/Mp4Encoder.h"
#include "tests/unit/foundation/TempDir.h"
#include "tests/unit/media-audio/AudioFixtures.h"

extern "C" {
#include <libavutil/channel_layout.h>
#include <libavutil/samplefmt.h>
}

namespace ovra::platform::media {
namespace {
namespace fs = std::filesystem;
using namespace std::chrono_literals;
using namespace testing;

// Plays short clips through AudioPlayer into a recording speaker while the test moves the clock by
// hand. Each test makes a player, advances the queue and compares position, recorded samples and
// handler calls with the time that has passed. The handlers write into fixture members, so players
// made as test locals are gone before the state they report to. Results accumulate across players
// within a test, which is why some counts cover two runs.
class Playback : public ::testing::Test {
 protected:
  // A player of bytes on a recording speaker; speaker points at it.
  std::unique_ptr<AudioPlayer> makePlayer(const std::string& bytes) {
    auto output = std::make_unique<RecordingAudioOutput>();
    // Taken before the move, since output is null afterwards. The player owns the speaker, so this
    // pointer is valid only while that player lives, and it follows the latest player made.
    speaker = output.get();
    auto player = AudioPlayer::fromData(bytes, std::move(output));
    // ASSERT macros cannot be used in a function that returns a value, so the failure is recorded
    // here and null is returned below.
    EXPECT_TRUE(player) << player.error().message;
    if (!player) return nullptr;
    (*player)->setFinishedHandler([this](bool ok) {
      finished.push_back(ok);
      finishedAt = queue.now();
      // Once false it stays false, so a single call off the main thread is enough to fail the
      // check.
      onMain = onMain && queue.isMainThread();
    });
    (*player)->setErrorHandler([this](const MediaError& e) { errors.push_back(e.kind); });
    return std::move(*player);
  }

  ManualMainQueue queue;
  // Must follow queue in declaration order, so it is torn down before the queue it refers to.
  ScopedMainQueue use{queue};
  RecordingAudioOutput* speaker = nullptr;
  std::vector<bool> finished;
  std::vector<MediaErrorKind> errors;
  TimePoint finishedAt{};
  bool onMain = true;
  const std::vector<std::int16_t> clip = sinePcm(20000, 8000, 440, 0.5);  // 2.5 s
  // Built from clip, which therefore has to be declared first.
  const std::string wav = WavFile::encode({8000, 1}, clip);
};

TEST_F(Playback, ReadyTicksAndEndsOnceAfterTheDuration) {
  auto player = makePlayer(wav);
  EXPECT_DOUBLE_EQ(player->duration(), 2.5);
  EXPECT_TRUE(player->prepareToPlay());
  const TimePoint start = queue.now();
  ASSERT_TRUE(player->play());
  EXPECT_TRUE(player->isPlaying());
  EXPECT_TRUE(finished.empty());

  // A caller's 0.3 s progress tick sees the position follow the clock.
  double last = -1;
  // Eight ticks of 0.3 s reach 2.4 s, just short of the 2.5 s end, where the position would drop
  // back to 0.
  for (int tick = 1; tick <= 8; ++tick) {
    queue.advance(300ms);
    const double now = player->currentTime();
    EXPECT_NEAR(now, 0.3 * tick, 0.03) << tick;
    EXPECT_GT(now, last);
    last = now;
  }
  queue.advance(1s);
  EXPECT_EQ(finished, std::vector<bool>{true});
  EXPECT_TRUE(onMain);
  // The end may not come before the last sample has played, and at most 50 ms after it.
  EXPECT_GE(finishedAt - start, 2500ms);
  EXPECT_LE(finishedAt - start, 2550ms);
  EXPECT_FALSE(player->isPlaying());
  // A natural end rewinds to the start, unlike stop(), which keeps the position.
  EXPECT_EQ(player->currentTime(), 0);
  EXPECT_EQ(speaker->recorded(), clip);
  // Leaves time for a second end report, which must not come.
  queue.advance(5s);
  EXPECT_EQ(finished.size(), 1u);
}

TEST_F(Playback, LoopsPlayTheClipAgainBeforeTheOneEnd) {
  auto player = makePlayer(wav);
  // The number counts repeats after the first pass, so 1 means two passes, 5 s in all.
  player->setNumberOfLoops(1);
  ASSERT_TRUE(player->play());
  queue.advance(3s);
  EXPECT_TRUE(finished.empty());
  // 3 s into the run is 0.5 s into the second pass: the position is within the clip, not the
  // total.
  EXPECT_NEAR(player->currentTime(), 0.5, 0.03);
  queue.advance(3s);
  EXPECT_EQ(finished, std::vector<bool>{true});
  std::vector<std::int16_t> twice = clip;
  twice.insert(twice.end(), clip.begin(), clip.end());
  // Equality with the doubled clip also rules out a gap or padding at the loop point.
  EXPECT_EQ(speaker->recorded(), twice);

  auto endless = makePlayer(wav);
  endless->setNumberOfLoops(-1);
  ASSERT_TRUE(endless->play());
  // 60 s is 24 passes of the clip. The finished list is shared with the first player, so a size of
  // 1 means this one has not ended.
  queue.advance(60s);
  EXPECT_TRUE(endless->isPlaying());
  EXPECT_EQ(finished.size(), 1u);
}

TEST_F(Playback, PauseHoldsThePositionAndPlayResumesThere) {
  auto player = makePlayer(wav);
  ASSERT_TRUE(player->play());
  queue.advance(1s);
  player->pause();
  EXPECT_FALSE(player->isPlaying());
  const double at = player->currentTime();
  EXPECT_NEAR(at, 1.0, 0.03);
  queue.advance(10s);
  // Compared exactly, since no drift at all is allowed during a pause.
  EXPECT_EQ(player->currentTime(), at);
  EXPECT_TRUE(finished.empty());
  ASSERT_TRUE(player->play());
  // About 1.5 s remain after the pause at 1 s: nothing has ended 1.4 s later, and the end has come
  // by 1.6 s.
  queue.advance(1400ms);
  EXPECT_TRUE(finished.empty());
  queue.advance(200ms);
  EXPECT_EQ(finished, std::vector<bool>{true});
}

TEST_F(Playback, SeekMovesThePositionWhilePlayingAndWhilePaused) {
  auto player = makePlayer(wav);
  ASSERT_TRUE(player->play());
  queue.advance(500ms);
  // Leaves 0.5 s to play, so the end falls between the two checks at 400 ms and 600 ms.
  player->setCurrentTime(2.0);
  EXPECT_NEAR(player->currentTime(), 2.0, 0.001);
  queue.advance(400ms);
  EXPECT_TRUE(finished.empty());
  queue.advance(200ms);
  EXPECT_EQ(finished, std::vector<bool>{true});
  // What played after the seek is the clip's last half second.
  const std::vector<std::int16_t> tail(clip.end() - 4000, clip.end());
  // Guards the comparison below, where end() - 4000 would be out of range on a shorter recording.
  ASSERT_GE(speaker->recorded().size(), tail.size());
  EXPECT_TRUE(std::equal(tail.begin(), tail.end(), speaker->recorded().end() - 4000));

  // Targets outside the clip are clamped: 99 becomes the 2.5 s duration and -1 becomes 0.
  player->setCurrentTime(99);
  EXPECT_DOUBLE_EQ(player->currentTime(), 2.5);
  player->setCurrentTime(-1);
  EXPECT_DOUBLE_EQ(player->currentTime(), 0);
  ASSERT_TRUE(player->play());
  queue.advance(1s);
  player->pause();
  player->setCurrentTime(0.25);
  EXPECT_DOUBLE_EQ(player->currentTime(), 0.25);
  ASSERT_TRUE(player->play());
  // From 0.25 s there are 2.25 s left, so 2.3 s is enough to reach the second end.
  queue.advance(2300ms);
  EXPECT_EQ(finished.size(), 2u);
}

TEST_F(Playback, StopEndsWithoutTheHandlerAndKeepsThePosition) {
  auto player = makePlayer(wav);
  ASSERT_TRUE(player->play());
  queue.advance(700ms);
  player->stop();
  EXPECT_FALSE(player->isPlaying());
  // The device is released as well, not only the player's own state.
  EXPECT_FALSE(speaker->isRunning());
  EXPECT_NEAR(player->currentTime(), 0.7, 0.03);
  queue.advance(5s);
  EXPECT_TRUE(finished.empty());
}

TEST_F(Playback, ContentDecidesTheFormatNotTheName) {
  platform::testing::TempDir temp;
  // 8000 samples make exactly 50 AMR frames, so this clip lasts 1.0 s and cannot be confused with
  // the 2.5 s WAV.
  const std::string amr = AmrCodec::encode(sinePcm(8000, 8000, 440, 0.5)).value();
  std::ofstream(temp.path() / "k_voice.wav", std::ios::binary) << amr;
  std::ofstream(temp.path() / "k_voice.amr", std::ios::binary) << wav;
  auto fromAmr =
      AudioPlayer::fromFile(temp.path() / "k_voice.wav", std::make_unique<RecordingAudioOutput>());
  ASSERT_TRUE(fromAmr) << fromAmr.error().message;
  EXPECT_DOUBLE_EQ((*fromAmr)->duration(), 1.0);
  auto fromWav =
      AudioPlayer::fromFile(temp.path() / "k_voice.amr", std::make_unique<RecordingAudioOutput>());
  ASSERT_TRUE(fromWav);
  EXPECT_DOUBLE_EQ((*fromWav)->duration(), 2.5);
  EXPECT_EQ(AudioPlayer::fromFile(temp.path() / "missing.wav").error().kind,
            MediaErrorKind::NotFound);
}

// The service keeps voices as AAC in MP4; the chat stores them under a .wav name.
TEST_F(Playback, TheAudioTrackOfAnMp4PlaysToItsEnd) {
  platform::testing::TempDir temp;
  const fs::path path = temp.path() / "k_voice.wav";
  VideoWriterSettings settings;
  settings.hasVideo = false;
  settings.hasAudio = true;
  settings.audioSampleRate = 16000;
  auto encoder = ffmpeg::Mp4Encoder::open(path.string(), settings);
  ASSERT_TRUE(encoder) << encoder.error().message;
  // A half-scale sine has an RMS near 0.354. The 0.25 limit used further down leaves room for AAC
  // loss but fails on silence.
  const std::vector<std::int16_t> tone = sinePcm(32000, 16000, 440, 0.5);  // 2 s
  // The encoder takes an array of plane pointers; interleaved mono has a single plane, so the
  // address of one pointer is enough.
  const auto* plane = reinterpret_cast<const std::uint8_t*>(tone.data());
  AVChannelLayout mono = AV_CHANNEL_LAYOUT_MONO;
  ASSERT_TRUE((*encoder)->encodeSamples(&plane, 32000, AV_SAMPLE_FMT_S16, 16000, &mono, 0));
  ASSERT_TRUE((*encoder)->finish());
  // Destroys the encoder after finish(), so nothing still holds the file when it is read.
  encoder->reset();

  auto made = AudioPlayer::fromFile(path, std::make_unique<RecordingAudioOutput>());
  ASSERT_TRUE(made) << made.error().message;
  EXPECT_EQ((*made)->format().sampleRate, 16000);
  // AAC works in blocks and adds padding, so the duration is only close to 2 s.
  EXPECT_NEAR((*made)->duration(), 2.0, 0.1);

  std::ifstream in(path, std::ios::binary);
  const std::string bytes{std::istreambuf_iterator<char>(in), {}};
  // The same content now goes in from memory, through the fixture's speaker and handlers.
  auto player = makePlayer(bytes);
  ASSERT_TRUE(player);
  ASSERT_TRUE(player->play());
  queue.advance(2500ms);
  EXPECT_EQ(finished, std::vector<bool>{true});
  // The tone itself, not silence of the right length.
  EXPECT_GT(rms(speaker->recorded(), 4000), 0.25);

  // A cut file and a container without sound fail when the player is made.
  EXPECT_FALSE(AudioPlayer::fromData(bytes.substr(0, bytes.size() / 3)));
  // The literal is split because the f of ftyp is a hex digit and would be read as part of \x10.
  // The length is passed explicitly because the bytes contain nulls. The result is one 16-byte box
  // with no track in it.
  EXPECT_FALSE(
      AudioPlayer::fromData(std::string("\0\0\0\x10"
                                        "ftypisom\0\0\0\0",
                                        16)));
}

TEST_F(Playback, CorruptOrForeignContentFailsAtCreation) {
  const std::string amr = AmrCodec::encode(sinePcm(1600, 8000, 440, 0.5)).value();
  // Content of no recognised format is Unsupported, and that includes empty input. Content that is
  // recognised but incomplete is Corrupt, such as the AMR whose last frame lacks 3 bytes.
  const std::pair<std::string, MediaErrorKind> cases[] = {
      {"", MediaErrorKind::Unsupported},
      {"ID3\x03garbage that is no audio", MediaErrorKind::Unsupported},
      {wav.substr(0, wav.size() / 2), MediaErrorKind::Corrupt},
      {amr.substr(0, amr.size() - 3), MediaErrorKind::Corrupt},
      {"#!AMR\n", MediaErrorKind::Corrupt},
  };
  for (const auto& [bytes, kind] : cases) {
    EXPECT_EQ(AudioPlayer::fromData(bytes).error().kind, kind) << bytes.substr(0, 12);
  }
}

TEST_F(Playback, FailingDeviceStopsThePlayerWithItsError) {
  auto player = makePlayer(wav);
  speaker->failNextStart(mediaError(MediaErrorKind::NotFound, "no speaker"));
  EXPECT_FALSE(player->play());
  // A failed start reports within play() itself; the queue has not been advanced here.
  EXPECT_EQ(errors, std::vector<MediaErrorKind>{MediaErrorKind::NotFound});

  // The same player can be started again after a failed start.
  ASSERT_TRUE(player->play());
  queue.advance(1s);
  speaker->fail(mediaError(MediaErrorKind::DeviceFailure, "unplugged"));
  // A failure during playback arrives through the queue, so the clock has to move before the
  // player is checked.
  queue.advance(100ms);
  EXPECT_FALSE(player->isPlaying());
  EXPECT_EQ(errors.back(), MediaErrorKind::DeviceFailure);
  EXPECT_NEAR(player->currentTime(), 1.0, 0.03);
  queue.advance(5s);
  // A device failure is reported as an error only and does not count as an end.
  EXPECT_TRUE(finished.empty());
}

TEST_F(Playback, TheEndHandlerMayDropThePlayer) {
  auto player = makePlayer(wav);
  // Destroys the player from inside its own callback, so the player must not touch its members
  // after calling the handler. This replaces the fixture's handler, so finished stays empty.
  player->setFinishedHandler([&](bool) { player.reset(); });
  ASSERT_TRUE(player->play());
  queue.advance(3s);
  EXPECT_EQ(player, nullptr);
}

}  // namespace
}  // namespace ovra::platform::media
