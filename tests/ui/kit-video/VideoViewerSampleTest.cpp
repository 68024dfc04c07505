// The video viewer playing the stand-in's sample video (H.264 with sound, a sun and a ball
// that move): the picture on screen changes while it plays. Writes
// screens/media/video-playing.
#include <gtest/gtest.h>

#include <QImage>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "OvraClientKit/Chat/Tool/AVPlayerView/KoxAVPlayerView.h"
#include "OvraClientKit/Chat/Tool/NoxMediaPaths.h"
#include "OvraClientKit/ThirdLibs/Common/WebViewController/NoxVideoBrowserController.h"
#include "platform/media/video/MediaPlayer.h"
#include "tests/ui/kit-video/VideoKitFixture.h"

namespace ovra {
namespace {

using namespace std::chrono_literals;

class VideoViewerSampleTest : public test::VideoKitFixture {
 protected:
  void SetUp() override {
    VideoKitFixture::SetUp();
    host = std::make_shared<platform::ViewController>();
    ui.setRootViewController(host);
  }
  void TearDown() override {
    if (host->presentedViewController()) host->dismissViewController(false);
    ui.drain();
    VideoKitFixture::TearDown();
  }
  std::shared_ptr<platform::ViewController> host;
};

// Pixels that differ between two pictures of the same size, every other one counted.
int changedPixels(const QImage& a, const QImage& b) {
  if (a.size() != b.size()) return -1;
  int changed = 0;
  for (int y = 0; y < a.height(); y += 2)
    for (int x = 0; x < a.width(); x += 2) changed += a.pixel(x, y) != b.pixel(x, y);
  return changed;
}

TEST_F(VideoViewerSampleTest, TheSampleVideoPlaysAMovingPicture) {
  std::ifstream in(std::filesystem::path(OVRA_SAMPLES_DIR) / "video.mp4", std::ios::binary);
  const std::string bytes{std::istreambuf_iterator<char>(in), {}};
  if (bytes.empty()) GTEST_SKIP() << "no stand-in samples in " << OVRA_SAMPLES_DIR;
  const std::string stored = NoxMediaPaths::videoPathWithFileName("sample");
  std::filesystem::create_directories(std::filesystem::path(stored).parent_path());
  std::ofstream(stored, std::ios::binary) << bytes;

  auto viewer = NoxVideoBrowserController::make(QRectF(100, 300, 60, 60), "sample", "");
  ASSERT_TRUE(host->presentViewController(viewer, false));
  ui.layout();
  ASSERT_TRUE(waitFor([&] {
    return viewer->playerView() && viewer->playerView()->player() &&
           viewer->playerView()->player()->status() == platform::media::PlayerStatus::ReadyToPlay;
  }));
  EXPECT_EQ(viewer->errorLabel(), nullptr);
  play(1000ms);
  ui.layout();
  const QImage first = ui.render();
  play(600ms);
  ui.layout();
  const QImage later = ui.render();
  EXPECT_TRUE(viewer->playerView()->player()->isPlaying());
  // The sun and the ball have moved: far more than a clock label's worth of pixels.
  EXPECT_GT(changedPixels(first, later), 2000);
  EXPECT_TRUE(ui.saveScreenshot("media", "video-playing"));
}

}  // namespace
}  // namespace ovra
