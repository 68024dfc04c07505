// Video rows without a stored thumbnail: the still reader takes the row's shape from the first
// frame as shown (the display matrix applied) off the main queue, and the composed row picture
// is written back as PNG so its bubble corners stay transparent.
#include <gtest/gtest.h>

#include <filesystem>

#include "OvraClientKit/Category/ImageExtension.h"
#include "OvraClientKit/Chat/Model/KoxMessageFrame.h"
#include "OvraClientKit/Chat/Model/KoxRowStillReader.h"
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

// The members are built before SetUp runs, so both shared objects are reset with the driver and
// the sandbox already in place, and stills kept by one test cannot answer for the next.
class VideoStillTest : public ::testing::Test {
 protected:
  void SetUp() override {
    NoxMediaManager::sharedManager().resetForTesting();
    KoxRowStillReader::resetForTesting();
  }
  // The stored frames stay 160 by 120 whatever the angle, as the turn goes only into the track's
  // transform: 90 degrees makes the clip show as 120 by 160. A failed write is recorded, but the
  // path is still returned.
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

TEST_F(VideoStillTest, TheFirstFrameAsShownGivesTheRowItsShapeOnceRead) {
  test::ScopedSwitches on({true, false, true, false});
  clip("landscape", 0);
  clip("portrait", 90);
  struct Case {
    const char* path;
    double height;
  };
  // Rows are 140 wide, so the landscape clip gives 120 / 160 * 140 = 105 and the portrait one 160
  // / 120 * 140, about 186.7. The paths share only their file name with the clips written above.
  for (const Case& c : {Case{"/elsewhere/landscape.mp4", 120.0 / 160 * 140},
                        Case{"/elsewhere/portrait.mp4", 160.0 / 120 * 140}}) {
    SCOPED_TRACE(c.path);
    auto a = test::rowArgs(TypeVideo, std::string(), false);
    a.path = c.path;
    a.picSize = {300, 300};
    auto row = test::row(a);
    // The square picSize gives a square bubble at first, and since neither clip is square, a
    // changed height can only come from the frame.
    EXPECT_DOUBLE_EQ(row->bubbleViewF.height(), 140) << "no frame decoded while laying out";
    platform::Image still;
    KoxRowStillReader::readStill(row, [&](const auto&, const platform::Image& s, auto kind) {
      still = s;
      EXPECT_EQ(kind, KoxRowStillReader::Kind::Frame);
    });
    // The callback writes to still by reference, so the wait has to end before still is read or
    // goes out of scope.
    test::waitForStills(ui);
    ASSERT_FALSE(still.isNull());
    EXPECT_DOUBLE_EQ(row->bubbleViewF.height(), c.height);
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
  // The stored file keeps its .jpg name, so only the bytes tell the format: a PNG has these
  // letters at offsets 1 to 3.
  auto bytes = platform::readFile(stored);
  ASSERT_TRUE(bytes);
  EXPECT_EQ(bytes->substr(1, 3), "PNG");
  EXPECT_EQ(store.videoImageCache().count(), 1u);
}

TEST_F(VideoStillTest, TheFirstFrameIsReadFromTheMp4BesideAnyExtension) {
  const std::string path = clip("turned", 90);
  // Cutting four characters takes off ".mp4".
  const std::string stem = path.substr(0, path.size() - 4);
  const platform::Image frame = kit::imageext::videoFramerateWithPath(stem + ".jpg");
  ASSERT_FALSE(frame.isNull());
  EXPECT_EQ(frame.pixels().size(), QSize(120, 160)) << "turned as the track shows it";
  EXPECT_TRUE(kit::imageext::videoFramerateWithPath("").isNull());
  EXPECT_TRUE(kit::imageext::videoFramerateWithPath(stem + "-missing.mp4").isNull());
}

}  // namespace
}  // namespace ovra
