// Video rows without a stored thumbnail: the layout takes its shape from the first frame as
// shown (the display matrix applied), and the composed row picture is written back as PNG so
// its bubble corners stay transparent.
#include <gtest/gtest.h>

#include <filesystem>

#include "OvraClientKit/Chat/Model/KoxMessageFrame.h"
#include "OvraClientKit/Chat/Tool/NoxMediaManager.h"
#include "OvraClientKit/Chat/Tool/NoxMediaPaths.h"
#include "platform/foundation/Paths.h"
#include "tests/support/media-video/MediaTestSupport.h"
#include "tests/support/ui/UiTestDriver.h"
#include "tests/ui/kit-rows/RowFixtures.h"
#include "tests/unit/kit-values/KitTestSupport.h"

namespace ovra {
namespace {

namespace fs = std::filesystem;

class VideoStillTest : public ::testing::Test {
 protected:
  void SetUp() override { NoxMediaManager::sharedManager().resetForTesting(); }
  std::string clip(const std::string& name, int degrees) {
    test::ClipSpec spec;
    spec.width = 160;
    spec.height = 120;
    spec.frames = 6;
    spec.audio = false;
    spec.transform = platform::media::AffineTransform::rotation(degrees, 160, 120);
    const std::string path = NoxMediaPaths::videoPathWithFileName(name);
    EXPECT_TRUE(test::writeClip(ui.queue(), path, spec)) << path;
    return path;
  }
  test::UiTestDriver ui;
  test::ScopedSandbox sandbox;
};

TEST_F(VideoStillTest, TheFirstFrameAsShownGivesTheRowItsShape) {
  test::ScopedSwitches on({true, false, true, false});
  clip("landscape", 0);
  clip("portrait", 90);
  struct Case {
    const char* url;
    double height;
  };
  for (const Case& c : {Case{"https://h/v/landscape.mp4?sig=x", 120.0 / 160 * 140},
                        Case{"https://h/v/portrait.mp4", 160.0 / 120 * 140}}) {
    auto a = test::rowArgs(TypeVideo, std::string(), false);
    a.path = c.url;
    a.picSize = {300, 300};
    EXPECT_DOUBLE_EQ(test::row(a)->bubbleViewF.height(), c.height) << c.url;
  }
}

TEST_F(VideoStillTest, AComposedStillIsCachedAndStoredAsPng) {
  const std::string path = clip("still", 0);
  auto& store = NoxMediaManager::sharedManager();
  const platform::Image composed = store.videoConverPhotoWithVideoPath(path, {150, 105}, true);
  ASSERT_FALSE(composed.isNull());
  EXPECT_EQ(composed.size(), QSizeF(150, 105));
  EXPECT_EQ(composed.uprightPixels().pixelColor(1, 1).alpha(), 0) << "a cut-away corner";
  const fs::path stored = platform::Paths::caches() / "Chat" / "VideoPic" / "still.jpg";
  auto bytes = platform::readFile(stored);
  ASSERT_TRUE(bytes);
  EXPECT_EQ(bytes->substr(1, 3), "PNG");
  EXPECT_EQ(store.videoImageCache().count(), 1u);
}

}  // namespace
}  // namespace ovra
