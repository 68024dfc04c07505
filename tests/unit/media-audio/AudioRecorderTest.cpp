// Recording on the synthetic microphone and the virtual clock: file contents, levels,
// timing, and every way a recording can fail.
#include "platform/media/audio/AudioRecorder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/foundation/ManualMainQueue.h"
#include "platform/media/MediaLimits.h"
#include "platform/media/audio/SyntheticAudioInput.h"
#include "platform/media/audio/WavFile.h"
#include "platform/media/device/MediaAuthorization.h"
#include "tests/support/foundation/QueueWaits.h"
#include "tests/unit/foundation/TempDir.h"

namespace ovra::platform::media {
namespace {
namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Drives an AudioRecorder from a synthetic microphone while queue.advance moves virtual time, then
// checks the file on disk, the meters, the clock and the error kinds. The Recording fixture builds
// recorders through makeRecorder, which keeps a borrowed pointer to the input in mic and routes
// both callbacks into finished and errors. Stopping only begins the end of a recording: a worker
// completes the file and posts its report to queue. Tests therefore call waitForFinish before they
// read the file or let the fixture go.
std::string recordedBytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class Recording : public ::testing::Test {
 protected:
  // The authorization object is shared by the whole process, and one test here sets it to Denied
  // and Restricted, which would leak into later tests without this reset.
  void TearDown() override { MediaAuthorization::shared().resetForTesting(); }

  // A recorder on a synthetic microphone; mic points at it.
  std::unique_ptr<AudioRecorder> makeRecorder(SyntheticAudioInput::Signal signal = {},
                                              AudioFormat format = {8000, 1}) {
    auto input = std::make_unique<SyntheticAudioInput>(signal);
    // The raw pointer has to be taken before the move below empties input. Each call overwrites
    // mic, so it refers to the newest recorder's microphone and may be used only while that
    // recorder lives.
    mic = input.get();
    auto recorder = AudioRecorder::create(path, format, std::move(input));
    // ASSERT macros need a void function, so this one reports with EXPECT and then returns null.
    // The message is evaluated only on failure, when error() has something to give.
    EXPECT_TRUE(recorder) << recorder.error().message;
    if (!recorder) return nullptr;
    auto r = std::move(*recorder);
    r->setFinishedHandler([this](bool ok) {
      finished.push_back(ok);
      // Starts true and can only go to false, so one report off the main thread is remembered
      // whatever comes after it.
      finishedOnMain = finishedOnMain && queue.isMainThread();
    });
    r->setErrorHandler([this](const MediaError& e) { errors.push_back(e.kind); });
    return r;
  }

  // Runs the queue until the recorders' workers have reported count times. Every recording
  // that ran reports once; tests wait for it, since the queue must outlive the report.
  void waitForFinish(std::size_t count = 1) {
    // count is a running total for the fixture, not the number of new reports, so a test with
    // several recordings has to raise it each time.
    test::pumpUntil(queue, [&] { return finished.size() >= count; });
  }

  platform::testing::TempDir temp;
  // Members initialise in declaration order, so path must follow temp and use must follow queue.
  fs::path path = temp.path() / "1700000000.wav";
  ManualMainQueue queue;
  ScopedMainQueue use{queue};
  SyntheticAudioInput* mic = nullptr;
  std::vector<bool> finished;
  std::vector<MediaErrorKind> errors;
  bool finishedOnMain = true;
};

TEST_F(Recording, OneAndAHalfSecondsMakeAVoiceWavFinishedOnTheMainQueue) {
  auto recorder = makeRecorder();
  ASSERT_TRUE(recorder->record());
  EXPECT_TRUE(recorder->isRecording());
  queue.advance(1500ms);
  recorder->stop();
  EXPECT_TRUE(finished.empty());  // the file is completed on a worker first
  EXPECT_FALSE(recorder->isRecording());
  waitForFinish();
  EXPECT_EQ(finished, std::vector<bool>{true});
  EXPECT_TRUE(finishedOnMain);
  EXPECT_TRUE(errors.empty());

  auto info = WavFile::parse(recordedBytes(path));
  ASSERT_TRUE(info) << info.error().message;
  EXPECT_EQ(info->layout.sampleFormat, PcmSampleFormat::S16);
  EXPECT_EQ(info->layout.sampleRate, 8000);
  EXPECT_EQ(info->layout.channels, 1);
  // 1.5 s at 8000 frames per second is 12000 frames; the tolerance of 160 frames is 20 ms.
  EXPECT_NEAR(static_cast<double>(info->frames), 12000, 160);

  recorder->stop();  // stopping again reports nothing more
  queue.advance(1s);
  EXPECT_EQ(finished.size(), 1u);
}

TEST_F(Recording, MetersGiveRmsAndPeakInDbfs) {
  struct Case {
    double amplitude;
    float average;
    float peak;
  };
  // A full-scale sine has an RMS of 0.7071, and 20·log10(0.7071) is -3.01 dB with its peak at 0.
  // Halving the amplitude takes 6.02 dB off both, giving -9.03 and -6.02. Zero has no logarithm,
  // so silence is expected at the -160 floor.
  const Case cases[] = {{1.0, -3.01f, 0.0f}, {0.5, -9.03f, -6.02f}, {0.0, -160.0f, -160.0f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.amplitude);
    auto recorder = makeRecorder({.frequency = 1000, .amplitude = c.amplitude});
    recorder->setMeteringEnabled(true);
    EXPECT_EQ(recorder->averagePower(), AudioRecorder::kSilence);
    ASSERT_TRUE(recorder->record());
    queue.advance(300ms);
    recorder->updateMeters();
    EXPECT_NEAR(recorder->averagePower(), c.average, 0.1);
    EXPECT_NEAR(recorder->peakPower(), c.peak, 0.1);
    EXPECT_EQ(recorder->averagePower(1), AudioRecorder::kSilence);  // no such channel
    recorder->stop();
    // finished keeps the reports of earlier cases, hence the +1. Waiting also matters because the
    // next case records to the same path, which this worker must have completed first.
    waitForFinish(finished.size() + 1);
  }
}

TEST_F(Recording, MetersFollowTheLevelBetweenUpdatesAndStayOffUnlessEnabled) {
  auto recorder = makeRecorder({.frequency = 1000, .amplitude = 1.0});
  recorder->setMeteringEnabled(true);
  ASSERT_TRUE(recorder->record());
  queue.advance(300ms);
  recorder->updateMeters();
  EXPECT_NEAR(recorder->averagePower(), -3.01, 0.1);
  mic->setSignal({.frequency = 1000, .amplitude = 0.1});
  queue.advance(300ms);
  recorder->updateMeters();
  // An amplitude of 0.1 lies 20 dB below full scale, so -3.01 becomes about -23. A meter averaging
  // both 300 ms stretches would read near -6, so this shows that a reading covers only the time
  // since the last update.
  EXPECT_NEAR(recorder->averagePower(), -23.0, 0.3);
  recorder->stop();
  waitForFinish(1);

  auto quiet = makeRecorder({.frequency = 1000, .amplitude = 1.0});
  ASSERT_TRUE(quiet->record());
  queue.advance(300ms);
  quiet->updateMeters();
  // The signal is at full scale, but metering was never enabled on this recorder, so updateMeters
  // must leave the reading at silence.
  EXPECT_EQ(quiet->averagePower(), AudioRecorder::kSilence);
  quiet->stop();
  waitForFinish(2);
}

TEST_F(Recording, CurrentTimeFollowsTheClock) {
  auto recorder = makeRecorder();
  EXPECT_EQ(recorder->currentTime(), 0);
  ASSERT_TRUE(recorder->record());
  queue.advance(500ms);
  // The recorder may differ from the clock by just over 20 ms.
  EXPECT_NEAR(recorder->currentTime(), 0.5, 0.021);
  queue.advance(500ms);
  EXPECT_NEAR(recorder->currentTime(), 1.0, 0.021);
  recorder->stop();
  // The position falls back to 0 as soon as stop returns, before the worker has reported.
  EXPECT_EQ(recorder->currentTime(), 0);
  waitForFinish();
}

TEST_F(Recording, RefusalsAtCreationAndStart) {
  // The parent directory "no" does not exist, and creation must say so instead of making it.
  EXPECT_EQ(AudioRecorder::create(temp.path() / "no" / "x.wav", {8000, 1}).error().kind,
            MediaErrorKind::NotFound);
  EXPECT_EQ(AudioRecorder::create(path, {0, 1}).error().kind, MediaErrorKind::Unsupported);
  std::ofstream(temp.path() / "target") << "keep";
  fs::create_symlink(temp.path() / "target", temp.path() / "link.wav");
  EXPECT_EQ(AudioRecorder::create(temp.path() / "link.wav", {8000, 1}).error().kind,
            MediaErrorKind::Refused);
  // The refusal has to come before anything opens the link for writing, or the target would have
  // been truncated.
  EXPECT_EQ(recordedBytes(temp.path() / "target"), "keep");

  for (auto status : {AuthorizationStatus::Denied, AuthorizationStatus::Restricted}) {
    MediaAuthorization::shared().setStatus(MediaType::Audio, status);
    auto recorder = makeRecorder();
    // Denied access does not prevent creation; it shows up only at record(). Nothing ran, so there
    // is no report to wait for.
    EXPECT_EQ(recorder->record().error().kind, MediaErrorKind::Denied);
    EXPECT_FALSE(recorder->isRecording());
  }
  // The loop leaves the status at Restricted, and the next record() would then give Denied instead
  // of the device's own error.
  MediaAuthorization::shared().resetForTesting();

  auto recorder = makeRecorder();
  mic->failNextStart(mediaError(MediaErrorKind::DeviceFailure, "busy"));
  EXPECT_EQ(recorder->record().error().kind, MediaErrorKind::DeviceFailure);
  // The injected failure applies to one start only, and a failed start does not use up the
  // recorder, so the second attempt succeeds. A third call during the recording is refused.
  ASSERT_TRUE(recorder->record());
  EXPECT_EQ(recorder->record().error().kind, MediaErrorKind::Refused);
  recorder->stop();
  EXPECT_EQ(recorder->record().error().kind, MediaErrorKind::Refused);  // one recording each
  waitForFinish();
}

TEST_F(Recording, DeviceFailureFinishesUnsuccessfullyWithAValidFile) {
  auto recorder = makeRecorder();
  ASSERT_TRUE(recorder->record());
  queue.advance(400ms);
  mic->fail(mediaError(MediaErrorKind::DeviceFailure, "unplugged"));
  waitForFinish();
  EXPECT_EQ(finished, std::vector<bool>{false});
  // A device failure reaches both handlers: the kind goes to the error handler and false to the
  // finished handler.
  EXPECT_EQ(errors, std::vector<MediaErrorKind>{MediaErrorKind::DeviceFailure});
  EXPECT_FALSE(recorder->isRecording());
  auto info = WavFile::parse(recordedBytes(path));
  ASSERT_TRUE(info);
  // The 400 ms captured before the failure are kept: 0.4 × 8000 = 3200 frames.
  EXPECT_NEAR(static_cast<double>(info->frames), 3200, 160);
}

TEST_F(Recording, DroppingARecorderWhileRecordingCallsNothingAndCompletesTheFile) {
  auto recorder = makeRecorder();
  ASSERT_TRUE(recorder->record());
  queue.advance(1s);
  recorder.reset();
  // The worker still completes the file and reports, to nobody.
  ASSERT_TRUE(queue.waitForPosts(60s));
  // The posted report must actually run here, otherwise an empty finished would prove nothing
  // about the dropped handlers.
  queue.drain();
  EXPECT_TRUE(finished.empty());
  auto info = WavFile::parse(recordedBytes(path));
  ASSERT_TRUE(info);
  EXPECT_EQ(info->frames, 8000);
}

TEST_F(Recording, DeleteRecordingRemovesTheFileOnlyWhenIdle) {
  auto recorder = makeRecorder();
  ASSERT_TRUE(recorder->record());
  EXPECT_EQ(recorder->deleteRecording().error().kind, MediaErrorKind::Refused);
  recorder->stop();
  waitForFinish();
  // Deletion is tried only after the worker's report, when the file is no longer being written.
  EXPECT_TRUE(recorder->deleteRecording());
  EXPECT_FALSE(fs::exists(path));
}

TEST_F(Recording, StopsItselfAtThePcmCap) {
  // 48 kHz stereo silence reaches 64 MiB in about 350 s of virtual time.
  auto recorder = makeRecorder({.frequency = 0, .amplitude = 0}, {48000, 2});
  // With 1 s chunks of 48000 × 2 × 2 = 192000 bytes, the cap of 67108864 bytes falls inside the
  // 350th chunk. The exact size checked below therefore requires that chunk to be cut at the cap,
  // not written whole or dropped.
  mic->setChunkInterval(1s);
  ASSERT_TRUE(recorder->record());
  queue.advance(400s);
  EXPECT_FALSE(recorder->isRecording());
  waitForFinish();
  // Nobody called stop(), yet reaching the cap counts as a successful finish.
  EXPECT_EQ(finished, std::vector<bool>{true});
  EXPECT_EQ(static_cast<std::int64_t>(fs::file_size(path)),
            MediaLimits::kMaxPcmBytes + static_cast<std::int64_t>(WavFile::kHeaderBytes));
}

}  // namespace
}  // namespace ovra::platform::media
