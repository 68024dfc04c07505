/*
 * Checks which picture file a bundle name loads, which names load nothing, and how long a loaded
 * picture is kept. Each test writes PNG files into a temporary bundle that OVRA_RESOURCE_DIR makes
 * reachable, then loads by name and tells the file from its colour. The environment variable,
 * screen profile and picture cache outlive a single test, so the fixture sets or clears them
 * around each one.
 */
#include <gtest/gtest.h>
#include <stdlib.h>

#include <QColor>
#include <QImage>
#include <string>

#include "platform/ui/Image.h"
#include "platform/ui/ScreenProfile.h"
#include "tests/unit/foundation/TempDir.h"

namespace ovra::platform {
namespace {

namespace fs = std::filesystem;

// A bundle whose variants have different colours, so a loaded picture tells which file it was.
class ImageNamedTest : public ::testing::Test {
 protected:
  void SetUp() override {
    kit_ = dir_.path() / "OvraClient.bundle";
    ASSERT_TRUE(ensureDirectory(kit_));
    ::setenv("OVRA_RESOURCE_DIR", dir_.path().c_str(), 1);
    Image::clearNamedCache();
  }
  void TearDown() override {
    ::unsetenv("OVRA_RESOURCE_DIR");
    // The screen profile is shared, so a scale left behind would change which variant later tests
    // load.
    ScreenProfile::main().resetToDefault();
    Image::clearNamedCache();
  }
  void write(const std::string& file, const QColor& colour, int pixels) {
    QImage image(pixels, pixels, QImage::Format_ARGB32);
    image.fill(colour);
    ASSERT_TRUE(image.save(QString::fromStdString((kit_ / file).string()), "PNG"));
  }
  void screenScale(double scale) {
    ScreenProfile::main().configure(QSizeF(375, 812), scale, EdgeInsets{});
  }

  testing::TempDir dir_;
  fs::path kit_;
};

TEST_F(ImageNamedTest, TheScreensScaleComesFirstThenLargerThenSmaller) {
  struct Case {
    std::vector<int> present;  // 1, 2, 3
    double screen;
    int loaded;
  };
  // With 1 and 3 present on a 2x screen the larger 3 wins; with 1 and 2 on a 3x screen the nearest
  // smaller, 2, is taken.
  const Case cases[] = {
      {{1, 2, 3}, 2, 2}, {{1, 2, 3}, 3, 3}, {{1, 2, 3}, 1, 1}, {{1, 3}, 2, 3},
      {{1}, 3, 1},       {{2}, 1, 2},       {{2, 3}, 1, 2},    {{1, 2}, 3, 2},
  };
  // Indexed by scale, so entry 0 is only a filler.
  const QColor colours[] = {Qt::black, Qt::red, Qt::green, Qt::blue};
  int n = 0;
  for (const auto& c : cases) {
    // A new name for each case keeps files and cached pictures of earlier cases from answering.
    const std::string base = "pic" + std::to_string(n++);
    for (int scale : c.present) {
      // Pixels grow with the scale, 18 for @3x, so whichever variant loads measures 6 by 6 points.
      write(base + (scale == 1 ? "" : "@" + std::to_string(scale) + "x") + ".png", colours[scale],
            6 * scale);
    }
    screenScale(c.screen);
    const Image image = Image::named(QString::fromStdString("OvraClient.bundle/" + base));
    ASSERT_FALSE(image.isNull()) << base;
    EXPECT_EQ(image.scale(), c.loaded) << base;
    EXPECT_EQ(image.size(), QSizeF(6, 6)) << base;
    EXPECT_EQ(image.pixels().pixelColor(0, 0), colours[c.loaded]) << base;
  }
}

TEST_F(ImageNamedTest, ExtensionsAreHonouredAndBadNamesGiveNothing) {
  write("a@2x.png", Qt::red, 4);
  write("b.gif.png", Qt::red, 4);
  EXPECT_FALSE(Image::named("OvraClient.bundle/a.png").isNull());
  EXPECT_FALSE(Image::named("OvraClient.bundle/a").isNull());
  EXPECT_TRUE(Image::named("OvraClient.bundle/a.jpg").isNull());
  for (const char* bad :
       {"", "OvraClient.bundle/missing", "OvraClient.bundle/../OvraClient.bundle/a", "../a",
        "/OvraClient.bundle/a", "OvraClient.bundle//a"}) {
    EXPECT_TRUE(Image::named(bad).isNull()) << bad;
  }
  // The length of 21 carries the NUL and the x into the name; cut at the NUL it would be the
  // existing picture "a".
  EXPECT_TRUE(Image::named(QString::fromUtf8("OvraClient.bundle/a\0x", 21)).isNull());
}

TEST_F(ImageNamedTest, PicturesAreCachedPerFolderUntilCleared) {
  write("c@2x.png", Qt::red, 4);
  EXPECT_EQ(Image::named("OvraClient.bundle/c").pixels().pixelColor(0, 0), QColor(Qt::red));
  write("c@2x.png", Qt::green, 4);
  EXPECT_EQ(Image::named("OvraClient.bundle/c").pixels().pixelColor(0, 0), QColor(Qt::red));
  Image::clearNamedCache();
  EXPECT_EQ(Image::named("OvraClient.bundle/c").pixels().pixelColor(0, 0), QColor(Qt::green));

  // Another resource folder is another cache entry.
  testing::TempDir other;
  ::setenv("OVRA_RESOURCE_DIR", other.path().c_str(), 1);
  // The new folder is empty, so a cache keyed by name alone would still return the green picture.
  EXPECT_TRUE(Image::named("OvraClient.bundle/c").isNull());
}

}  // namespace
}  // namespace ovra::platform
