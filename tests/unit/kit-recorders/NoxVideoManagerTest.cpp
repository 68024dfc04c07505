// The in-board video on the synthetic camera and microphone: a recording becomes a new
// message-id MP4 handed back on the main queue with the raw file gone; a stop with nothing
// recording, an empty recording and an unreadable one hand back their reason; a compression
// that fails on its own shows its text; converting onto itself is refused and harmless.
#include <gtest/gtest.h>

#include <QRegularExpression>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>

#include "OvraClientKit/Chat/Tool/NoxMediaPaths.h"
#include "OvraClientKit/Chat/Tool/NoxVideoManager.h"
#include "platform/media/capture/CaptureDevice.h"
#include "platform/media/capture/CaptureMovieFileOutput.h"
#include "platform/media/capture/CapturePreviewView.h"
#include "platform/media/capture/CaptureSession.h"
#include "platform/media/capture/SyntheticCaptureDevice.h"
#include "platform/media/device/MediaAuthorization.h"
#include "platform/media/video/MediaAsset.h"
#include "platform/media/video/MediaSource.h"
#include "platform/ui/Hud.h"
#include "tests/support/media-video/MediaTestSupport.h"
#include "tests/support/ui/UiTestDriver.h"
#include "tests/unit/foundation/TempDir.h"

namespace ovra {
namespace {

using namespace std::chrono_literals;
namespace media = platform::media;
namespace fs = std::filesystem;

class NoxVideoManagerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    camera = std::make_shared<media::SyntheticCaptureDevice>(media::CaptureDevicePosition::Back);
    microphone = media::SyntheticCaptureDevice::makeMicrophone();
    media::CaptureDevice::setDeviceProvider([this] {
      std::vector<std::shared_ptr<media::CaptureDevice>> devices;
      if (withCamera) devices.push_back(camera);
      devices.push_back(microphone);
      return devices;
    });
    video().resetForTesting();
  }
  void TearDown() override {
    video().resetForTesting();
    ui.drain();
    media::CaptureDevice::setDeviceProvider({});
    media::MediaAuthorization::shared().resetForTesting();
  }
  static NoxVideoManager& video() { return NoxVideoManager::shareManager(); }
  void run(platform::Duration d, platform::Duration step = 20ms) { ui.advanceWithWorkers(d, step); }
  bool waitFor(const std::function<bool()>& done) { return test::waitUntil(ui.queue(), done); }

  platform::testing::TempDir sandbox;
  test::UiTestDriver ui;
  std::shared_ptr<media::SyntheticCaptureDevice> camera;
  std::shared_ptr<media::CaptureDevice> microphone;
  bool withCamera = true;
};

TEST_F(NoxVideoManagerTest, ARecordingBecomesANewMessageIdMp4AndTheRawFileGoes) {
  auto* board = ui.root().addSubview(std::make_unique<platform::View>(QRectF(0, 500, 375, 312)));
  video().setVideoPreviewLayer(*board);
  ASSERT_NE(video().previewView(), nullptr);
  EXPECT_EQ(video().previewView()->frame(), board->bounds());
  EXPECT_TRUE(board->clipsToBounds());
  EXPECT_TRUE(video().session().isRunning());
  EXPECT_EQ(video().session().sessionPreset(), media::CaptureSessionPreset::Preset640x480);

  const std::string raw = NoxMediaPaths::videoPathWithFileName("20260101120000");
  video().startRecordingVideoWithFileName("20260101120000");
  run(1500ms);
  std::vector<std::string> results;
  video().stopRecordingVideo([&](const std::string& path, const std::string& error) {
    EXPECT_TRUE(ui.queue().isMainThread());
    EXPECT_EQ(error, "");
    results.push_back(path);
  });
  ASSERT_TRUE(waitFor([&] { return !results.empty(); }));
  run(200ms);
  ASSERT_EQ(results.size(), 1u);
  const fs::path out = results[0];
  EXPECT_EQ(out.parent_path(), fs::path(raw).parent_path());
  EXPECT_EQ(out.extension(), ".mp4");
  EXPECT_TRUE(QRegularExpression("^[0-9A-F-]{36}$")
                  .match(QString::fromStdString(out.stem().string()))
                  .hasMatch())
      << out;
  EXPECT_TRUE(fs::exists(out));
  EXPECT_FALSE(fs::exists(raw));
  auto asset = media::MediaAsset::probe(media::MediaSource::file(out.string()));
  ASSERT_TRUE(asset.ok());
  EXPECT_NEAR(asset->duration(), 1.5, 0.3);

  video().exit();
  EXPECT_FALSE(video().session().isRunning());
}

TEST_F(NoxVideoManagerTest, EveryStopEndsWithTheVideoOrTheReasonThereIsNone) {
  std::vector<std::string> outcomes;
  auto keep = [&](const std::string& path, const std::string& error) {
    outcomes.push_back(path + "|" + error);
  };
  // Nothing records (no preview was ever set up): at once, on the main queue.
  video().stopRecordingVideo(keep);
  EXPECT_TRUE(outcomes.empty());
  ui.drain();
  EXPECT_EQ(outcomes, std::vector<std::string>{std::string("|") + NoxVideoManager::kNoCameraText});

  // A recording of no bytes, and one the converter cannot read.
  struct Case {
    std::string name;
    std::string bytes;
    std::string reason;
  };
  const Case cases[] = {{"empty", "", NoxVideoManager::kRecordFailedText},
                        {"junk", "not a movie at all", NoxVideoManager::kCompressFailedText}};
  auto* board = ui.root().addSubview(std::make_unique<platform::View>(QRectF(0, 500, 375, 312)));
  video().setVideoPreviewLayer(*board);
  for (const Case& c : cases) {
    outcomes.clear();
    const std::string file = NoxMediaPaths::videoPathWithFileName(c.name);
    std::ofstream(file, std::ios::binary) << c.bytes;
    // The block is kept while a recording stops; the bad file's end reaches it first.
    video().startRecordingVideoWithFileName("take-" + c.name);
    run(300ms);
    video().stopRecordingVideo(keep);
    video().didFinishRecordingToOutputFile(file);
    ASSERT_TRUE(waitFor([&] { return !outcomes.empty(); })) << c.name;
    EXPECT_EQ(outcomes, std::vector<std::string>{"|" + c.reason}) << c.name;
    EXPECT_TRUE(fs::exists(file)) << "only a completed chain removes the recording";
    // The real recording's chain ends later (its raw file goes) and finds the block answered.
    const std::string take = NoxMediaPaths::videoPathWithFileName("take-" + c.name);
    ASSERT_TRUE(waitFor([&] { return !fs::exists(take); })) << c.name;
    run(200ms);
    EXPECT_EQ(outcomes.size(), 1u) << c.name;
  }
  // The panel shows the reason; the recorder itself shows nothing.
  EXPECT_EQ(platform::Hud::visibleCount(&ui.root()), 0);
}

// A stop while the last recording is still being converted does not take that recording's
// video: the first stop gets the video, the second its reason at once; a start meanwhile
// records nothing.
TEST_F(NoxVideoManagerTest, AStopWhileTheLastRecordingIsConvertedKeepsItsOwnOutcome) {
  auto* board = ui.root().addSubview(std::make_unique<platform::View>(QRectF(0, 500, 375, 312)));
  video().setVideoPreviewLayer(*board);
  video().startRecordingVideoWithFileName("first");
  run(1200ms);
  std::vector<std::string> first, second;
  video().stopRecordingVideo([&](const std::string& path, const std::string& error) {
    first.push_back(path + "|" + error);
  });
  video().startRecordingVideoWithFileName("second");
  run(300ms);
  video().stopRecordingVideo([&](const std::string& path, const std::string& error) {
    second.push_back(path + "|" + error);
  });
  ASSERT_TRUE(waitFor([&] { return !first.empty() && !second.empty(); }));
  run(500ms);
  ASSERT_EQ(first.size(), 1u);
  ASSERT_EQ(second.size(), 1u);
  EXPECT_EQ(second[0], std::string("|") + NoxVideoManager::kRecordFailedText);
  const std::string path = first[0].substr(0, first[0].find('|'));
  EXPECT_EQ(first[0], path + "|");
  EXPECT_TRUE(fs::exists(path));
  EXPECT_FALSE(fs::exists(NoxMediaPaths::videoPathWithFileName("second")));
}

TEST_F(NoxVideoManagerTest, ConvertingOntoItselfIsRefusedAndTheFileStays) {
  const std::string clip = NoxMediaPaths::videoPathWithFileName("clip");
  test::ClipSpec spec;
  ASSERT_TRUE(test::writeClip(ui.queue(), clip, spec).ok());
  const auto before = fs::file_size(clip);
  std::optional<std::optional<std::string>> converted;
  video().convertMp4(clip, [&](const std::optional<std::string>& p) { converted = p; });
  ASSERT_TRUE(waitFor([&] { return converted.has_value(); }));
  ASSERT_TRUE(converted->has_value());
  EXPECT_EQ(**converted, clip);
  EXPECT_EQ(fs::file_size(clip), before);
}

TEST_F(NoxVideoManagerTest, AFailedCompressionShowsItsText) {
  const std::string clip = (sandbox.path() / "clip.mp4").string();
  ASSERT_TRUE(test::writeClip(ui.queue(), clip, test::ClipSpec{}).ok());
  int calls = 0;
  const std::string output =
      video().compressVideo(clip, [&](const std::string&, double) { ++calls; });
  ASSERT_FALSE(output.empty());
  // The folder turns into a file before the export starts (the probe's answer waits on the
  // main queue): the export cannot write there.
  const fs::path folder = fs::path(output).parent_path();
  fs::remove_all(folder);
  std::ofstream(folder.string()) << "in the way";
  ASSERT_TRUE(waitFor([&] { return platform::Hud::visibleCount(&ui.root()) > 0 || calls > 0; }));
  EXPECT_EQ(calls, 0);
  EXPECT_EQ(platform::Hud::visibleCount(&ui.root()), 1);
  EXPECT_TRUE(ui.dump().find(NoxVideoManager::kCompressFailedText) != std::string::npos);
  fs::remove(folder);
}

TEST_F(NoxVideoManagerTest, NoCameraShowsNothingAndRecordsNothing) {
  withCamera = false;
  auto* board = ui.root().addSubview(std::make_unique<platform::View>(QRectF(0, 500, 375, 312)));
  video().setVideoPreviewLayer(*board);
  EXPECT_EQ(video().previewView(), nullptr);
  EXPECT_FALSE(video().session().isRunning());
  video().startRecordingVideoWithFileName("none");
  run(200ms);
  EXPECT_FALSE(fs::exists(NoxMediaPaths::videoPathWithFileName("none")));
  std::string reason;
  video().stopRecordingVideo([&](const std::string&, const std::string& e) { reason = e; });
  ui.drain();
  EXPECT_EQ(reason, NoxVideoManager::kNoCameraText);
  media::MediaAuthorization::shared().setStatus(media::MediaType::Video,
                                                media::AuthorizationStatus::Denied);
  EXPECT_FALSE(video().canRecordViedo());
  media::MediaAuthorization::shared().setStatus(media::MediaType::Video,
                                                media::AuthorizationStatus::NotDetermined);
  EXPECT_TRUE(video().canRecordViedo());
}

}  // namespace
}  // namespace ovra
