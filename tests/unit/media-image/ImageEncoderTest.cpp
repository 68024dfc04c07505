/*
 * Encodes pictures and decodes the result again to check size, pixels and orientation. Two helpers
 * carry the checks: one turns bytes into upright pixels, the other samples a point by fraction, so
 * tests need not know the exact dimensions. Lossy formats are compared within a tolerance,
 * lossless ones exactly.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/media/image/AnimatedImage.h"
#include "platform/media/image/ExifReader.h"
#include "platform/media/image/ImageEncoder.h"
#include "platform/media/image/ImageSource.h"
#include "tests/support/media/ImageFixtures.h"

namespace ovra::platform::media {
namespace {

namespace fx = test::fixtures;

// Bytes that cannot be decoded give a null QImage, so the caller's size comparison fails rather
// than the helper. Only the first frame is looked at.
QImage decodedUpright(const std::string& bytes) {
  auto source = ImageSource::fromData(bytes);
  if (!source) return {};
  auto image = source->imageAtIndex(0);
  return image ? image->uprightPixels() : QImage();
}

QColor fractionPixel(const QImage& image, double x, double y) {
  return image.pixelColor(int(x * image.width()), int(y * image.height()));
}

TEST(ImageEncoder, OrientationIsBakedIntoThePixels) {
  const QImage upright = fx::quadrants(64, 32);
  // Stored pixels of a camera held so that the picture needs a turn to the right.
  const Image tagged(fx::storedForExif(upright, 6), 1.0, ImageOrientation::Right);
  struct Case {
    const char* name;
    MediaExpected<std::string> bytes;
    int tolerance;
  };
  // Only the JPEG loses detail; PNG and lossless WebP must give the quadrant colours exactly.
  const Case cases[] = {{"jpeg", ImageEncoder::jpeg(tagged, 0.95), 24},
                        {"png", ImageEncoder::png(tagged), 0},
                        {"webp", ImageEncoder::webp(tagged, 1.0, true), 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(c.bytes);
    auto source = ImageSource::fromData(*c.bytes);
    ASSERT_TRUE(source);
    EXPECT_EQ(source->orientation(), ImageOrientation::Up);
    // With the turn already in the pixels, a remaining tag would make a viewer turn the picture a
    // second time.
    EXPECT_EQ(jpegExifOrientation(*c.bytes), std::nullopt);
    const QImage decoded = decodedUpright(*c.bytes);
    ASSERT_EQ(decoded.size(), QSize(64, 32));
    for (const char* corner : {"tl", "tr", "bl", "br"}) {
      // The first letter picks the row and the second the column: "tr" samples x = 0.75, y = 0.25.
      const double x = corner[1] == 'l' ? 0.25 : 0.75, y = corner[0] == 't' ? 0.25 : 0.75;
      EXPECT_TRUE(fx::near(fractionPixel(decoded, x, y), fx::quadrantColor(corner), c.tolerance))
          << corner;
    }
  }
}

TEST(ImageEncoder, JpegQualityTradesSizeForFidelity) {
  // Rapidly changing pixels compress badly, so quality has a clear effect on the file size.
  QImage noise(96, 96, QImage::Format_RGB32);
  for (int y = 0; y < 96; ++y) {
    for (int x = 0; x < 96; ++x)
      noise.setPixel(x, y, qRgb((x * 37) % 256, (y * 91) % 256, (x * y) % 256));
  }
  const Image image(noise);
  auto low = ImageEncoder::jpeg(image, 0.1);
  auto high = ImageEncoder::jpeg(image, 1.0);
  // A quality below the range is brought up to its lower end, so the file is no larger than the
  // one at 0.1.
  auto clampedBelow = ImageEncoder::jpeg(image, -3);
  ASSERT_TRUE(low && high && clampedBelow);
  EXPECT_LT(low->size(), high->size());
  EXPECT_LE(clampedBelow->size(), low->size());
  EXPECT_EQ(decodedUpright(*low).size(), QSize(96, 96));
}

TEST(ImageEncoder, PngAndLosslessWebpRoundTripExactly) {
  // Alpha runs from 40 to 180 and never reaches 0, where an encoder might drop the colour.
  QImage pixels(5, 3, QImage::Format_ARGB32);
  for (int i = 0; i < 15; ++i)
    pixels.setPixel(i % 5, i / 5, qRgba(i * 17, 255 - i * 9, i, 40 + i * 10));
  for (auto bytes :
       {ImageEncoder::png(Image(pixels)), ImageEncoder::webp(Image(pixels), 1, true)}) {
    ASSERT_TRUE(bytes);
    // QImage equality also compares the pixel format, so the decoded picture is converted first.
    EXPECT_EQ(decodedUpright(*bytes).convertToFormat(QImage::Format_ARGB32), pixels);
  }
}

TEST(ImageEncoder, NullImagesAreRefused) {
  EXPECT_EQ(ImageEncoder::jpeg(Image(), 1).error().kind, MediaErrorKind::Refused);
  EXPECT_EQ(ImageEncoder::animatedWebp(AnimatedImage(), 1).error().kind, MediaErrorKind::Refused);
}

TEST(ImageEncoder, ThumbnailJpegHasTheAskedSize) {
  const std::string landscape = fx::jpeg(fx::quadrants(400, 300));
  auto thumb = ImageEncoder::thumbnailJpeg(landscape, 264, 198, 0.1);
  ASSERT_TRUE(thumb);
  EXPECT_EQ(decodedUpright(*thumb).size(), QSize(264, 198));
  // Measured on stored pixels (300 x 400 tagged Right shows as 400 x 300): sides swapped.
  const std::string rotated = fx::jpeg(fx::storedForExif(fx::quadrants(400, 300), 6), 90, false, 6);
  // The box is given for the stored 300 x 400 pixels, so 198 x 264 comes out upright as 264 x 198.
  auto turned = ImageEncoder::thumbnailJpeg(rotated, 198, 264, 0.1);
  ASSERT_TRUE(turned);
  const QImage upright = decodedUpright(*turned);
  EXPECT_EQ(upright.size(), QSize(264, 198));
  EXPECT_TRUE(fx::near(fractionPixel(upright, 0.25, 0.25), fx::quadrantColor("tl"), 40));
  EXPECT_EQ(ImageEncoder::thumbnailJpeg("not an image at all, really", 10, 10, 0.1), std::nullopt);
}

}  // namespace
}  // namespace ovra::platform::media
