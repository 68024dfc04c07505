// Voice recording in virtual time on the synthetic microphone: the one-second minimum, the
// AMR copy, stops and starts out of turn, the permission steps, recorder failures, playback
// to its end, durations and downloaded AMR checked before it becomes a WAV.
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>

#include "OvraClientKit/Chat/Tool/NoxMediaPaths.h"
#include "OvraClientKit/Chat/Tool/NoxRecordManager.h"
#include "OvraClientKit/Chat/Tool/NoxRecordManagerDelegate.h"
#include "platform/media/audio/AmrCodec.h"
#include "platform/media/audio/AudioPlayer.h"
#include "platform/media/audio/AudioRecorder.h"
#include "platform/media/audio/RecordingAudioOutput.h"
#include "platform/media/audio/SyntheticAudioInput.h"
#include "platform/media/audio/WavFile.h"
#include "platform/media/device/MediaAuthorization.h"
#include "platform/ui/AlertController.h"
#include "platform/ui/Button.h"
#include "tests/support/media-video/MediaTestSupport.h"
#include "tests/support/ui/UiTestDriver.h"
#include "tests/unit/foundation/TempDir.h"

namespace ovra {
namespace {

using namespace std::chrono_literals;
namespace media = platform::media;
namespace fs = std::filesystem;

// A file that cannot be opened gives an empty string, so a missing recording shows up in the
// checks that follow the read.
std::string readFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Counts the calls instead of setting a flag, so a second end of the same playback would be
// noticed.
class Listener : public NoxRecordManagerDelegate {
 public:
  void voiceDidPlayFinished() override { ++finished; }
  int finished = 0;
};

// The manager, the permission state and the default audio factories are shared by the process.
// SetUp puts each into a known state and TearDown undoes it, so the tests can run in any order.
class NoxRecordManagerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    media::MediaAuthorization::shared().resetForTesting();
    // The factory captures the fixture and reads failNextStart each time an input is made, so a
    // test can change the flag between two recordings. TearDown must remove the factory before the
    // fixture is gone.
    media::AudioInput::setDefaultFactory([this] {
      auto input = std::make_unique<media::SyntheticAudioInput>();
      if (failNextStart)
        input->failNextStart(media::mediaError(media::MediaErrorKind::DeviceFailure, "gone"));
      return input;
    });
    media::AudioOutput::setDefaultFactory(
        [] { return std::make_unique<media::RecordingAudioOutput>(); });
    manager().resetForTesting();
  }
  void TearDown() override {
    // The manager is reset and the queue drained while the factories and the fixture's members
    // still exist, so that queued work does not run after them.
    manager().resetForTesting();
    ui.drain();
    media::AudioInput::setDefaultFactory({});
    media::AudioOutput::setDefaultFactory({});
    media::MediaAuthorization::shared().resetForTesting();
  }
  static NoxRecordManager& manager() { return NoxRecordManager::shareManager(); }
  // Virtual time in steps, with real time for the file workers in between.
  void run(platform::Duration d, platform::Duration step = 10ms) { ui.advanceWithWorkers(d, step); }
  bool waitFor(const std::function<bool()>& done) { return test::waitUntil(ui.queue(), done); }
  // Starts a recording whose completion must come before the call returns, and hands back its
  // error, or nullopt for success. The block writes to locals by reference, so a later call would
  // reach dead variables. Where no completion is expected, the tests call the manager directly.
  std::optional<NoxRecordError> start(const std::string& name) {
    std::optional<NoxRecordError> error;
    bool called = false;
    manager().startRecordingWithFileName(name, [&](const std::optional<NoxRecordError>& e) {
      called = true;
      error = e;
    });
    EXPECT_TRUE(called);
    return error;
  }

  platform::testing::TempDir sandbox;
  test::UiTestDriver ui;
  // Stays in force for each new input until the test sets it back to false.
  bool failNextStart = false;
};

TEST_F(NoxRecordManagerTest, UnderOneSecondIsShortAndOneSecondGivesAWavWithAnAmrThatDecodes) {
  ASSERT_EQ(start("1700000001"), std::nullopt);
  ASSERT_NE(manager().recorder(), nullptr);
  // Ten milliseconds under the one-second minimum.
  run(990ms);
  std::vector<std::string> results;
  manager().stopRecordingWithCompletion(
      [&](const std::optional<std::string>& r) { results.push_back(r.value_or("nil")); });
  EXPECT_EQ(results, std::vector<std::string>{"shortRecord"});  // at once, no wait
  EXPECT_EQ(manager().recorder(), nullptr);
  run(100ms);
  // The extra 100 ms would reveal a second, late completion for the same stop.
  EXPECT_EQ(results.size(), 1u);

  results.clear();
  ASSERT_EQ(start("1700000002"), std::nullopt);
  run(1000ms);
  manager().stopRecordingWithCompletion([&](const std::optional<std::string>& r) {
    EXPECT_TRUE(ui.queue().isMainThread());
    results.push_back(r.value_or("nil"));
  });
  // Unlike a short recording, a full one answers after the call has returned, because its files
  // are still to be finished.
  EXPECT_TRUE(results.empty());
  ASSERT_TRUE(waitFor([&] { return !results.empty(); }));
  const std::string wav = NoxMediaPaths::recorderPathWithFileName("1700000002");
  EXPECT_EQ(results, std::vector<std::string>{wav});
  EXPECT_EQ(manager().recorder(), nullptr);
  auto clip = media::WavFile::decode(readFile(wav));
  ASSERT_TRUE(clip.ok());
  EXPECT_EQ(clip->format.sampleRate, 8000);
  EXPECT_EQ(clip->format.channels, 1);
  // The tolerance of 0.05 s allows 7600 to 8400 frames at 8000 per second.
  EXPECT_NEAR(double(clip->frames()) / 8000, 1.0, 0.05);
  fs::path amr = wav;
  // The AMR copy lies beside the WAV with the same stem.
  amr.replace_extension("amr");
  const std::string amrBytes = readFile(amr);
  // Searching backwards from position 0 can only match at the start, so this tests the prefix.
  EXPECT_EQ(amrBytes.rfind("#!AMR\n", 0), 0u);
  auto decoded = media::AmrCodec::decode(amrBytes);
  ASSERT_TRUE(decoded.ok());
  EXPECT_NEAR(double(decoded->frames()) / 8000, 1.0, 0.05);
}

TEST_F(NoxRecordManagerTest, ANewRecordingMayStartWhileThePreviousOneIsStillBeingWritten) {
  ASSERT_EQ(start("1700000011"), std::nullopt);
  run(1200ms);
  std::vector<std::string> results;
  // The block is still waiting when the next recording starts, so the manager must keep each
  // recording's completion and path apart.
  manager().stopRecordingWithCompletion(
      [&](const std::optional<std::string>& r) { results.push_back(r.value_or("nil")); });
  // Pressed again before the first file is finished: a new recording, not a cancel.
  ASSERT_EQ(start("1700000012"), std::nullopt);
  ASSERT_NE(manager().recorder(), nullptr);
  EXPECT_TRUE(manager().recorder()->isRecording());
  ASSERT_TRUE(waitFor([&] { return !results.empty(); }));
  EXPECT_EQ(results,
            std::vector<std::string>{NoxMediaPaths::recorderPathWithFileName("1700000011")});
  ASSERT_NE(manager().recorder(), nullptr) << "the first one's end leaves the second running";
  run(1200ms);
  manager().stopRecordingWithCompletion(
      [&](const std::optional<std::string>& r) { results.push_back(r.value_or("nil")); });
  // Both blocks append to the same vector, so a size of 2 means one answer for each recording.
  ASSERT_TRUE(waitFor([&] { return results.size() == 2; }));
  EXPECT_EQ(results[1], NoxMediaPaths::recorderPathWithFileName("1700000012"));
  EXPECT_EQ(manager().recorder(), nullptr);
}

TEST_F(NoxRecordManagerTest, StopWhileIdleAndStartWhileRecordingCallNothing) {
  int stops = 0;
  manager().stopRecordingWithCompletion([&](const std::optional<std::string>&) { ++stops; });
  run(50ms);
  EXPECT_EQ(stops, 0);

  ASSERT_EQ(start("1700000003"), std::nullopt);
  run(500ms);
  int starts = 0;
  // Starting during a recording cancels it and begins nothing new. The manager is called directly
  // because start() would report the missing completion.
  manager().startRecordingWithFileName("1700000004",
                                       [&](const std::optional<NoxRecordError>&) { ++starts; });
  EXPECT_EQ(starts, 0);
  EXPECT_EQ(manager().recorder(), nullptr);
  // The cancel left the manager idle, so this stop is ignored just like the first one.
  manager().stopRecordingWithCompletion([&](const std::optional<std::string>&) { ++stops; });
  run(200ms);
  EXPECT_EQ(stops, 0);
  EXPECT_FALSE(fs::exists(NoxMediaPaths::recorderPathWithFileName("1700000004")));

  // A cancelled file can be removed; its AMR copy (none here) would stay.
  manager().removeCurrentRecordFile("1700000003");
  EXPECT_FALSE(fs::exists(NoxMediaPaths::recorderPathWithFileName("1700000003")));
}

TEST_F(NoxRecordManagerTest, PermissionStatesDecideBetweenPromptAlertAndRecording) {
  auto& auth = media::MediaAuthorization::shared();
  auto screen = std::make_shared<platform::ViewController>();
  // The alert needs a view controller on screen to be presented from.
  ui.setRootViewController(screen);
  // The display name is part of the alert's title, so it must be set before the alert is built.
  QGuiApplication::setApplicationDisplayName(QStringLiteral("客服演示"));

  // Not determined: the system asks; no recording, no completion.
  auth.setStatus(media::MediaType::Audio, media::AuthorizationStatus::NotDetermined);
  int calls = 0;
  // The permission prompt takes the place of the recording: the block is not called, not even with
  // an error, and the prompt count rises to 1.
  manager().startRecordingWithFileName("n", [&](const std::optional<NoxRecordError>&) { ++calls; });
  ui.drain();
  EXPECT_EQ(calls, 0);
  EXPECT_EQ(manager().microPhoneStatus(), 0);
  EXPECT_EQ(auth.promptCount(media::MediaType::Audio), 1);
  EXPECT_EQ(manager().recorder(), nullptr);

  // Both states must give the same error and alert; microPhoneStatus tells them apart.
  for (auto status : {media::AuthorizationStatus::Restricted, media::AuthorizationStatus::Denied}) {
    auth.setStatus(media::MediaType::Audio, status);
    std::optional<NoxRecordError> error = start("d");
    ASSERT_TRUE(error);
    EXPECT_EQ(error->code, 122);
    EXPECT_EQ(error->domain, "error");
    EXPECT_EQ(manager().microPhoneStatus(), static_cast<int>(status));
    // Gives the alert a second of virtual time to be presented before it is looked up.
    ui.advance(1s);
    auto* alert = dynamic_cast<platform::AlertController*>(screen->presentedViewController());
    ASSERT_NE(alert, nullptr);
    EXPECT_EQ(alert->title(),
              QStringLiteral("无法录制声音 请在iPhone的“设置>客服演示”中打开麦克风权限"));
    ASSERT_EQ(alert->actions().size(), 2u);
    EXPECT_EQ(alert->actions()[0].title, QStringLiteral("取消"));
    EXPECT_EQ(alert->actions()[1].title, QStringLiteral("前往设置"));
    if (status == media::AuthorizationStatus::Denied) {
      EXPECT_TRUE(ui.saveScreenshot("kit", "record-permission-alert"));
    }
    // "取消" closes it.
    ui.tap(alert->actionButtons()[0]->mapToScene(alert->actionButtons()[0]->bounds().center()));
    ui.advance(1s);
    // The alert must be gone before the next round, or that round could find the old one.
    EXPECT_EQ(screen->presentedViewController(), nullptr);
  }
  auth.setStatus(media::MediaType::Audio, media::AuthorizationStatus::Authorized);
  EXPECT_EQ(start("ok"), std::nullopt);
  EXPECT_EQ(manager().microPhoneStatus(), 3);
}

TEST_F(NoxRecordManagerTest, RecorderThatCannotStartReports123) {
  failNextStart = true;
  std::optional<NoxRecordError> error = start("1700000005");
  ASSERT_TRUE(error);
  EXPECT_EQ(error->code, 123);
  EXPECT_EQ(error->domain, "error.initRecorderFail");
  EXPECT_EQ(manager().recorder(), nullptr);
  failNextStart = false;
  // The microphone would start again now, so the error comes from the name, which leads out of the
  // recordings folder.
  error = start("../escape");
  ASSERT_TRUE(error);
  EXPECT_EQ(error->code, 123);
}

TEST_F(NoxRecordManagerTest, PlaybackEndsWithTheDelegateAndTheFileAndDataPathsAgree) {
  // 0.5 s of tone as a WAV file.
  std::vector<std::int16_t> samples(4000, 1000);
  const fs::path wav = sandbox.path() / "tone.wav";
  // The stream is a temporary and closes at the end of the statement, so the whole file is on disk
  // before playback opens it.
  std::ofstream(wav, std::ios::binary) << media::WavFile::encode({8000, 1}, samples);
  auto listener = std::make_shared<Listener>();
  manager().setPlayDelegate(listener);
  manager().startPlayRecorder(wav.string());
  ASSERT_NE(manager().player(), nullptr);
  EXPECT_TRUE(manager().player()->isPlaying());
  run(300ms);
  EXPECT_EQ(listener->finished, 0);
  // About 200 ms of the tone are left, so the second that follows would bring the end if the pause
  // did not hold.
  manager().pause();
  run(1s);
  EXPECT_EQ(listener->finished, 0);
  manager().stopPlayRecorder();
  EXPECT_EQ(manager().player(), nullptr);

  manager().startPlayRecorderWithData(readFile(wav));
  run(1s);
  // The count covers both playbacks: exactly 1 means stopping the first one by hand did not tell
  // the listener.
  EXPECT_EQ(listener->finished, 1);
  EXPECT_EQ(manager().player(), nullptr);

  // Bytes that are no voice leave no player.
  manager().startPlayRecorderWithData("not a voice");
  EXPECT_EQ(manager().player(), nullptr);
  manager().pause();  // nothing to pause
}

TEST_F(NoxRecordManagerTest, DurationsInWholeMilliseconds) {
  std::vector<std::int16_t> samples(20000, 0);  // 2.5 s at 8 kHz
  const fs::path wav = sandbox.path() / "long.wav";
  std::ofstream(wav, std::ios::binary) << media::WavFile::encode({8000, 1}, samples);
  EXPECT_EQ(NoxRecordManager::durationWithVideo(wav.string()), 2500u);
  // A missing file and a remote address both give 0, so a caller cannot tell them from an empty
  // clip.
  EXPECT_EQ(NoxRecordManager::durationWithVideo((sandbox.path() / "missing.wav").string()), 0u);
  EXPECT_EQ(NoxRecordManager::durationWithVideo("https://example.com/v.mp4"), 0u);
}

TEST_F(NoxRecordManagerTest, DownloadedAmrIsCheckedBeforeItBecomesAWav) {
  struct Case {
    std::string name;
    std::string bytes;
    bool ok;
  };
  // 1600 samples are 0.2 s at 8 kHz, enough for several AMR frames.
  std::vector<std::int16_t> pcm(1600, 500);
  const std::string good = *media::AmrCodec::encode(pcm);
  // The cut case loses its last seven bytes and the magic-only case has a header with no sound
  // after it; both begin like real AMR, so checking the header alone would let them through.
  const std::vector<Case> cases = {
      {"good", good, true},
      {"garbage", "garbage bytes", false},
      {"cut", good.substr(0, good.size() - 7), false},
      {"magic-only", "#!AMR\n", false},
  };
  for (const Case& c : cases) {
    const fs::path amr = sandbox.path() / (c.name + ".amr");
    const fs::path wav = sandbox.path() / (c.name + ".wav");
    std::ofstream(amr, std::ios::binary) << c.bytes;
    // Empty until the conversion answers, which keeps a reported failure apart from no answer yet.
    std::optional<bool> ok;
    NoxRecordManager::ConvertAmrToWav(amr.string(), wav.string(), [&](bool r) { ok = r; });
    ASSERT_TRUE(waitFor([&] { return ok.has_value(); })) << c.name;
    EXPECT_EQ(*ok, c.ok) << c.name;
    // A refused file must leave no WAV behind, not even a partial one.
    EXPECT_EQ(fs::exists(wav), c.ok) << c.name;
  }
}

}  // namespace
}  // namespace ovra
