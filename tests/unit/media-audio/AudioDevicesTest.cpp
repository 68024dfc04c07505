// The synthetic microphone and the recording speaker on the virtual clock, the Qt backends
// where no device exists, and the choice between them.
#include <gtest/gtest.h>

#include <QElapsedTimer>

#include <cmath>
#include <memory>
#include <vector>

#include "platform/foundation/ManualMainQueue.h"
#include "platform/media/audio/AudioInput.h"
#include "platform/media/audio/AudioOutput.h"
#include "platform/media/audio/QtAudioInput.h"
#include "platform/media/audio/QtAudioOutput.h"
#include "platform/media/audio/RecordingAudioOutput.h"
#include "platform/media/audio/SyntheticAudioInput.h"
#include "platform/ui/QtMainQueue.h"
#include "tests/unit/media-audio/AudioFixtures.h"

namespace ovra::platform::media {
namespace {
using namespace std::chrono_literals;

// Drives audio inputs and outputs through start, data flow, stop and failure, and checks the frame
// counts at each step. The synthetic microphone and recording speaker run on a hand-advanced
// queue, so elapsed time converts exactly into frames: 100 ms at 8000 Hz is 800. Nothing moves
// between two advances, except that stop() hands over pending input at once. The Qt tests stand
// outside the fixture because they need a Qt application, and they skip themselves when the
// machine's devices do not suit them.
class AudioDevices : public ::testing::Test {
 protected:
  ManualMainQueue queue;
  // Declared after queue so that it is destroyed first, while the queue it refers to still exists.
  // The devices are given no queue of their own; this is what ties them to the virtual clock.
  ScopedMainQueue use{queue};
};

TEST_F(AudioDevices, SyntheticInputDeliversContiguousChunksOnTheClock) {
  SyntheticAudioInput mic;
  std::vector<AudioChunk> chunks;
  ASSERT_TRUE(mic.start({8000, 2}, [&](const AudioChunk& c) { chunks.push_back(c); }));
  // Read after start() but with no advance in between, so it equals the moment capture began.
  const TimePoint start = queue.now();
  queue.advance(1500ms);
  mic.stop();
  queue.advance(1s);  // nothing after stop

  std::int64_t next = 0;
  for (const auto& c : chunks) {
    // next is the sum of the frames seen so far, so a gap or an overlap between chunks fails here.
    EXPECT_EQ(c.firstFrame, next);
    // The timestamp follows from the frame position: a chunk starting at frame 160 is stamped 20
    // ms after the start.
    EXPECT_EQ(c.time, start + c.format.durationOf(c.firstFrame));
    // With two channels, an odd sample count would mean a frame split across chunks.
    EXPECT_EQ(c.samples.size() % 2, 0u);
    next += c.frames();
  }
  // 1500 ms at 8000 Hz. Chunks delivered during the extra second after stop() would push the sum
  // higher.
  EXPECT_EQ(next, 12000);
  EXPECT_EQ(mic.framesDelivered(), 12000);
  EXPECT_GE(chunks.size(), 70u);  // 20 ms chunks, not one lump at the end
}

TEST_F(AudioDevices, SyntheticInputStopDeliversTheRestAtOnce) {
  SyntheticAudioInput mic;
  mic.setChunkInterval(100ms);
  std::int64_t frames = 0;
  ASSERT_TRUE(mic.start({8000, 1}, [&](const AudioChunk& c) { frames += c.frames(); }));
  queue.advance(150ms);
  // At 150 ms one full 100 ms chunk is out and 50 ms are pending.
  EXPECT_EQ(frames, 800);
  mic.stop();
  // The pending 400 frames arrive inside stop(), with no advance of the clock.
  EXPECT_EQ(frames, 1200);
  EXPECT_FALSE(mic.isRunning());
}

TEST_F(AudioDevices, SyntheticInputSignalLevels) {
  struct Case {
    double amplitude;
    int peak;
  };
  // A 1000 Hz tone at 8000 Hz has 8 samples per cycle, so a sample lands on the crest and the peak
  // is exact. Half scale is 0.5 * 32767 = 16383.5, which rounds to 16384.
  for (const Case& c : {Case{1.0, 32767}, Case{0.5, 16384}, Case{0.0, 0}}) {
    SyntheticAudioInput mic({.frequency = 1000, .amplitude = c.amplitude});
    int peak = 0;
    ASSERT_TRUE(mic.start({8000, 1}, [&](const AudioChunk& chunk) {
      for (auto s : chunk.samples) peak = std::max(peak, std::abs(int{s}));
    }));
    queue.advance(100ms);
    mic.stop();
    EXPECT_EQ(peak, c.peak) << c.amplitude;
  }
}

TEST_F(AudioDevices, SyntheticInputFailures) {
  SyntheticAudioInput mic;
  // Applies to one start only; the next start on the same object succeeds.
  mic.failNextStart(mediaError(MediaErrorKind::DeviceFailure, "busy"));
  auto failed = mic.start({8000, 1}, [](const AudioChunk&) {});
  EXPECT_EQ(failed.error().kind, MediaErrorKind::DeviceFailure);
  EXPECT_FALSE(mic.isRunning());

  std::vector<MediaErrorKind> errors;
  int chunks = 0;
  ASSERT_TRUE(mic.start(
      {8000, 1}, [&](const AudioChunk&) { ++chunks; },
      [&](const MediaError& e) { errors.push_back(e.kind); }));
  // A second start while running is refused, and the first run carries on.
  EXPECT_EQ(mic.start({8000, 1}, {}).error().kind, MediaErrorKind::Refused);
  queue.advance(40ms);
  const int before = chunks;
  mic.fail(mediaError(MediaErrorKind::DeviceFailure, "unplugged"));
  EXPECT_TRUE(errors.empty());  // reported on the main queue, not inside fail()
  queue.advance(100ms);
  EXPECT_EQ(errors, std::vector<MediaErrorKind>{MediaErrorKind::DeviceFailure});
  // The clock ran 100 ms further, so this shows that capture ended at the failure.
  EXPECT_EQ(chunks, before);
  EXPECT_FALSE(mic.isRunning());
}

TEST_F(AudioDevices, RecordingOutputPlaysOnTheClockAndKeepsWhatWasWritten) {
  RecordingAudioOutput out(250ms);
  ASSERT_TRUE(out.start({8000, 1}));
  std::vector<std::int16_t> pcm(4000);
  // A ramp gives each sample a different value, so a lost, repeated or reordered one shows up in
  // the final comparison.
  for (std::size_t i = 0; i < pcm.size(); ++i) pcm[i] = static_cast<std::int16_t>(i);

  EXPECT_EQ(out.freeFrames(), 2000);
  // Writes are partial: 250 ms at 8000 Hz is room for 2000 frames, and the caller must offer the
  // rest again.
  EXPECT_EQ(out.write(pcm.data(), 4000), 2000);  // the buffer holds 250 ms
  EXPECT_EQ(out.write(pcm.data() + 2000, 2000), 0);
  queue.advance(100ms);
  EXPECT_EQ(out.playedFrames(), 800);
  EXPECT_EQ(out.queuedFrames(), 1200);
  // Exactly the 800 frames played have become free, which brings the total accepted to 2800.
  EXPECT_EQ(out.write(pcm.data() + 2000, 2000), 800);

  out.pause();
  queue.advance(1s);
  EXPECT_EQ(out.playedFrames(), 800);
  out.resume();
  queue.advance(1s);
  // The 2000 queued frames last 250 ms; for the rest of the second the count stands still.
  EXPECT_EQ(out.playedFrames(), 2800);  // starved: played all there was

  // After starving, new data play from when they arrive.
  EXPECT_EQ(out.write(pcm.data() + 2800, 1200), 1200);
  queue.advance(50ms);
  // 50 ms adds 400 frames to 2800. If the starved time counted, all 1200 new frames would already
  // be played.
  EXPECT_EQ(out.playedFrames(), 3200);
  // All 4000 samples are there though 3200 have played: recording happens on write, not on
  // playback.
  EXPECT_EQ(out.recorded(), pcm);
}

TEST_F(AudioDevices, RecordingOutputStopAndFailure) {
  RecordingAudioOutput out;
  std::vector<std::int16_t> pcm(800, 7);
  std::vector<MediaErrorKind> errors;
  out.setErrorHandler([&](const MediaError& e) { errors.push_back(e.kind); });
  EXPECT_EQ(out.write(pcm.data(), 800), 0);  // not started
  ASSERT_TRUE(out.start({8000, 1}));
  EXPECT_EQ(out.start({8000, 1}).error().kind, MediaErrorKind::Refused);
  out.write(pcm.data(), 800);
  out.fail(mediaError(MediaErrorKind::DeviceFailure, "gone"));
  // The state changes inside fail(), while the error handler waits for the queue to be drained.
  EXPECT_FALSE(out.isRunning());
  EXPECT_EQ(out.write(pcm.data(), 800), 0);
  queue.drain();
  EXPECT_EQ(errors, std::vector<MediaErrorKind>{MediaErrorKind::DeviceFailure});

  out.failNextStart(mediaError(MediaErrorKind::NotFound, "none"));
  EXPECT_EQ(out.start({8000, 1}).error().kind, MediaErrorKind::NotFound);
  ASSERT_TRUE(out.start({16000, 2}));
  // A new start discards the earlier recording, here the 800 samples from the failed run.
  EXPECT_TRUE(out.recorded().empty());
  EXPECT_EQ(out.format(), (AudioFormat{16000, 2}));
}

TEST_F(AudioDevices, DefaultsAreSyntheticWithoutDevicesAndFactoriesWin) {
  if (!AudioInput::hasSystemDevice()) {
    // The temporary device lives until the end of the statement, so its pointer may be tested for
    // null but not kept.
    EXPECT_NE(dynamic_cast<SyntheticAudioInput*>(AudioInput::makeDefault().get()), nullptr);
  }
  if (!AudioOutput::hasSystemDevice()) {
    EXPECT_NE(dynamic_cast<RecordingAudioOutput*>(AudioOutput::makeDefault().get()), nullptr);
  }
  AudioInput::setDefaultFactory([] {
    return std::make_unique<SyntheticAudioInput>(SyntheticAudioInput::Signal{100, 0.1});
  });
  AudioOutput::setDefaultFactory([] { return std::make_unique<RecordingAudioOutput>(1s); });
  auto in = AudioInput::makeDefault();
  auto out = AudioOutput::makeDefault();
  // The factories are shared by the whole process. They are cleared before the next ASSERT, which
  // could leave the test early and pass them on to later tests.
  AudioInput::setDefaultFactory({});
  AudioOutput::setDefaultFactory({});
  ASSERT_TRUE(out->start({8000, 1}));
  // One second at 8000 Hz, which matches the buffer length given in the factory.
  EXPECT_EQ(out->freeFrames(), 8000);
  EXPECT_NE(dynamic_cast<SyntheticAudioInput*>(in.get()), nullptr);
}

TEST(QtAudio, BackendsRefuseToStartWithoutADevice) {
  testing::ScopedQtApplication app;
  if (QtAudioInput::deviceAvailable() || QtAudioOutput::deviceAvailable()) {
    GTEST_SKIP() << "this machine has audio devices";
  }
  ManualMainQueue queue;
  ScopedMainQueue use(queue);
  QtAudioInput mic;
  EXPECT_EQ(mic.start({8000, 1}, [](const AudioChunk&) {}).error().kind, MediaErrorKind::NotFound);
  EXPECT_FALSE(mic.isRunning());
  QtAudioOutput speaker;
  EXPECT_EQ(speaker.start({8000, 1}).error().kind, MediaErrorKind::NotFound);
  // The null pointer is harmless only because a speaker that is not running takes nothing and
  // returns 0 before reading.
  EXPECT_EQ(speaker.write(nullptr, 10), 0);
  EXPECT_FALSE(speaker.isRunning());
}

// Real devices, real time, on the Qt event loop as a host runs it.
TEST(QtAudio, CapturesAndPlaysOnARealDevice) {
  testing::ScopedQtApplication app;
  if (!QtAudioInput::deviceAvailable() || !QtAudioOutput::deviceAvailable()) {
    GTEST_SKIP() << "no audio device";
  }
  QtMainQueue queue;
  ScopedMainQueue use(queue);
  // Waits in real time while processing Qt events on this thread; a plain sleep would hold back
  // the callbacks.
  auto spin = [](int ms) {
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < ms) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  };
  QtAudioInput mic;
  std::int64_t frames = 0;
  ASSERT_TRUE(mic.start({8000, 1}, [&](const AudioChunk& c) { frames += c.frames(); }));
  spin(500);
  mic.stop();
  // Real hardware needs an unknown time to start, so any sound at all is enough here.
  EXPECT_GT(frames, 0);
  // The device's own count must match what reached the callback, including whatever stop() handed
  // over.
  EXPECT_EQ(mic.framesDelivered(), frames);

  QtAudioOutput speaker;
  ASSERT_TRUE(speaker.start({8000, 1}));
  std::vector<std::int16_t> silence(4000);
  // A device may take only part of the half second offered, so a partial write passes.
  EXPECT_GT(speaker.write(silence.data(), 4000), 0);
  spin(500);
  EXPECT_GT(speaker.playedFrames(), 0);
  speaker.stop();
  EXPECT_FALSE(speaker.isRunning());
}

}  // namespace
}  // namespace ovra::platform::media
