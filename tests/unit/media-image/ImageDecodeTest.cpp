// Fixtures made here, in every format, decode to the right format, size, frames, timing,
// loop count, orientation and pixels.
#include <gtest/gtest.h>

#include <QImage>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/media/image/AnimatedImage.h"
#include "platform/media/image/ExifReader.h"
#include "platform/media/image/ImageDecoder.h"
#include "platform/media/image/ImageEncoder.h"
#include "platform/media/image/ImageSource.h"
#include "tests/support/media/ImageFixtures.h"

namespace ovra::platform::media {
namespace {

namespace fx = test::fixtures;

ImageSource open(const std::string& bytes) {
  auto source = ImageSource::fromData(bytes);
  if (!source) ADD_FAILURE() << source.error().message;
  return std::move(source.value());
}

// ASSERT_ macros work only in functions returning void, so a failed decode is recorded with
// ADD_FAILURE and the caller gets a null QImage.
QImage uprightFrame(ImageSource& source, int index) {
  auto image = source.imageAtIndex(index);
  if (!image) ADD_FAILURE() << image.error().message;
  return image ? image->uprightPixels() : QImage();
}

// Fractions must stay below 1 to land inside the picture: 0.25 of a width of 64 is column 16, the
// middle of the left half. The parameter fx hides the namespace alias of the same name in here.
QColor at(const QImage& image, double fx, double fy) {
  return image.pixelColor(int(fx * image.width()), int(fy * image.height()));
}

// Every quadrant of an upright picture holds its colour.
void expectQuadrants(const QImage& image, int tolerance = 24) {
  EXPECT_TRUE(fx::near(at(image, 0.25, 0.25), fx::quadrantColor("tl"), tolerance));
  EXPECT_TRUE(fx::near(at(image, 0.75, 0.25), fx::quadrantColor("tr"), tolerance));
  EXPECT_TRUE(fx::near(at(image, 0.25, 0.75), fx::quadrantColor("bl"), tolerance));
  EXPECT_TRUE(fx::near(at(image, 0.75, 0.75), fx::quadrantColor("br"), tolerance));
}

TEST(ImageDecode, JpegOfEveryExifOrientationShowsUpright) {
  const QImage upright = fx::quadrants(64, 32);
  for (int exif = 1; exif <= 8; ++exif) {
    SCOPED_TRACE(exif);
    const QImage stored = fx::storedForExif(upright, exif);
    // Odd values are written as baseline JPEG and even ones as progressive, so one loop covers
    // both kinds.
    const bool progressive = exif % 2 == 0;
    ImageSource source = open(fx::jpeg(stored, 95, progressive, exif));
    EXPECT_EQ(source.format(), ImageFormat::JPEG);
    // The source reports the size as stored. For values 5 to 8 the sides are swapped, so 64 x 32
    // is stored as 32 x 64, while the decoded image's size() below is the upright one.
    EXPECT_EQ(source.info().pixelWidth, stored.width());
    EXPECT_EQ(source.info().pixelHeight, stored.height());
    EXPECT_EQ(source.frameCount(), 1);
    EXPECT_EQ(source.orientation(), orientationFromExif(exif));
    auto image = source.imageAtIndex(0, 2.0);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->size(), QSizeF(32, 16));  // points at scale 2, upright
    expectQuadrants(image->uprightPixels());
  }
}

TEST(ImageDecode, PngKeepsAlphaPaletteAndDeepSamples) {
  QImage alpha(8, 8, QImage::Format_ARGB32);
  alpha.fill(QColor(10, 20, 30, 128));
  QImage palette(8, 8, QImage::Format_Indexed8);
  palette.setColorTable({qRgb(255, 0, 0), qRgb(0, 128, 255)});
  palette.fill(0);
  // One corner pixel uses the second palette entry, so a decoder that ignored the indices would
  // fail one of the two palette cases.
  palette.setPixel(7, 7, 1);
  QImage deep(8, 8, QImage::Format_RGBA64);
  // Sixteen-bit samples shrink to eight by dividing by 257: 0x8000 gives about 127.5, 0x4000 about
  // 63.75 and 0xFFFF gives 255. The tolerance of 1 used below absorbs the rounding.
  deep.fill(QColor::fromRgba64(0x8000, 0x4000, 0xFFFF, 0xFFFF));
  struct Case {
    const char* name;
    QImage image;
    QPoint point;
    QColor expected;
  };
  const Case cases[] = {
      {"alpha", alpha, {3, 3}, QColor(10, 20, 30, 128)},
      {"palette", palette, {0, 0}, QColor(255, 0, 0)},
      {"palette", palette, {7, 7}, QColor(0, 128, 255)},
      {"16-bit", deep, {4, 4}, QColor(128, 64, 255)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ImageSource source = open(fx::png(c.image));
    EXPECT_EQ(source.format(), ImageFormat::PNG);
    EXPECT_EQ(source.info().pixelWidth, 8);
    EXPECT_TRUE(fx::near(uprightFrame(source, 0).pixelColor(c.point), c.expected, 1));
  }
}

TEST(ImageDecode, GifTimingAndLoopCount) {
  fx::GifSpec spec{4, 4, {QColor(0, 0, 0), QColor(255, 0, 0)}, {}, 0};
  // Delays are stored in hundredths of a second, so 1, 5 and 20 are read back as 0.01, 0.05 and
  // 0.2 seconds.
  for (int cs : {1, 5, 20}) spec.frames.push_back(fx::solidGifFrame(QRect(0, 0, 4, 4), 1, cs));
  struct Case {
    std::optional<int> stored;
    int expected;
  };
  // A stored 0 means looping forever and is passed on as 0. With no loop count in the file at all,
  // the animation plays once, hence 1.
  for (const Case& c : {Case{0, 0}, Case{3, 3}, Case{std::nullopt, 1}}) {
    spec.loopCount = c.stored;
    ImageSource source = open(fx::gif(spec));
    EXPECT_EQ(source.format(), ImageFormat::GIF);
    EXPECT_EQ(source.frameCount(), 3);
    EXPECT_EQ(source.loopCount(), c.expected);
  }
  ImageSource source = open(fx::gif(spec));
  // Only the very short delay is raised, from 0.01 to 0.1; 0.05 is kept as it is.
  const double raw[] = {0.01, 0.05, 0.2}, clamped[] = {0.1, 0.05, 0.2};
  for (int i = 0; i < 3; ++i) {
    EXPECT_DOUBLE_EQ(source.frameInfo(i).delay, raw[i]);
    EXPECT_DOUBLE_EQ(source.frameInfo(i).clampedDelay, clamped[i]);
    EXPECT_EQ(source.frameInfo(i).pixelWidth, 4);
  }
  auto animated = source.animatedImage();
  ASSERT_TRUE(animated);
  // The total is the sum of the clamped delays, 0.1 + 0.05 + 0.2; the raw ones would give 0.26.
  EXPECT_DOUBLE_EQ(animated->totalDuration(), 0.35);
  EXPECT_EQ(animated->sourceFormat(), ImageFormat::GIF) << "it tells what it was decoded from";
  EXPECT_EQ(AnimatedImage({}, {}).sourceFormat(), ImageFormat::Unknown);
}

TEST(ImageDecode, GifDisposalTransparencyAndClipping) {
  const QColor red(255, 0, 0), green(0, 255, 0), blue(0, 0, 255), clear(0, 0, 0, 0);
  fx::GifSpec spec{4, 4, {QColor(0, 0, 0), red, green, blue}, {}, 0};
  auto frame = [](QRect r, unsigned char index, int disposal) {
    fx::GifFrameSpec f = fx::solidGifFrame(r, index, 10);
    f.disposal = disposal;
    return f;
  };
  spec.frames.push_back(frame({0, 0, 4, 4}, 1, 1));  // all red, kept
  spec.frames.push_back(frame({0, 0, 2, 2}, 2, 2));  // green top left, then background
  spec.frames.push_back(frame({2, 2, 2, 2}, 3, 3));  // blue bottom right, then previous
  fx::GifFrameSpec holes = frame({2, 0, 2, 2}, 2, 1);
  // Index 0 is transparent here, so the 2 x 2 frame paints green only at (2,0) and (3,1) and lets
  // the red beneath show at (3,0) and (2,1).
  holes.indices = {2, 0, 0, 2};
  holes.transparent = 0;
  spec.frames.push_back(holes);
  // Only the part from (2,2) to (3,3) lies on the 4 x 4 canvas; the rest must be cut off without
  // disturbing the rows.
  spec.frames.push_back(frame({2, 2, 4, 4}, 3, 1));  // runs off the canvas
  ImageSource source = open(fx::gif(spec));
  struct Probe {
    int frame;
    QPoint point;
    QColor expected;
  };
  // A frame's disposal shows in the frame after it. Frame 1 is cleared to the background, so (0,0)
  // is green in frame 1 and clear from frame 2 on. Frame 2 is undone, so (3,3) is blue in frame 2
  // and red again in frame 3.
  const Probe probes[] = {
      {0, {0, 0}, red},   {1, {0, 0}, green}, {1, {3, 3}, red}, {2, {0, 0}, clear},
      {2, {3, 3}, blue},  {2, {3, 0}, red},   {3, {3, 3}, red}, {3, {0, 0}, clear},
      {3, {2, 0}, green}, {3, {3, 0}, red},   {3, {2, 1}, red}, {3, {3, 1}, green},
      {4, {3, 3}, blue},  {4, {1, 1}, clear},
  };
  // In order, then backwards: a jump back replays from the start.
  for (bool backwards : {false, true}) {
    // Both passes use the same source, so the backward one starts from whatever position the
    // forward one left.
    for (int k = 0; k < int(std::size(probes)); ++k) {
      const Probe& p = probes[backwards ? std::size(probes) - 1 - k : k];
      const QColor got = uprightFrame(source, p.frame).pixelColor(p.point);
      EXPECT_TRUE(fx::near(got, p.expected, 0))
          << "frame " << p.frame << " at " << p.point.x() << "," << p.point.y() << " got "
          << got.name(QColor::HexArgb).toStdString();
    }
  }
}

TEST(ImageDecode, InterlacedGifRowsLandInPlace) {
  const QColor colors[] = {QColor(255, 0, 0), QColor(0, 255, 0), QColor(0, 0, 255),
                           QColor(255, 255, 0)};
  // Eleven rows give each of the four interlace passes something to do: rows 0 and 8, then 4, then
  // 2, 6 and 10, then the odd ones. Row 8 comes second in the file, so a decoder that ignored
  // interlacing would put its colour 0 in row 1, where colour 1 is expected.
  fx::GifSpec spec{1, 11, {colors[0], colors[1], colors[2], colors[3]}, {}, std::nullopt};
  fx::GifFrameSpec f;
  f.rect = QRect(0, 0, 1, 11);
  f.interlaced = true;
  for (int y = 0; y < 11; ++y) f.indices.push_back(static_cast<unsigned char>(y % 4));
  spec.frames.push_back(f);
  ImageSource source = open(fx::gif(spec));
  const QImage image = uprightFrame(source, 0);
  for (int y = 0; y < 11; ++y) EXPECT_EQ(image.pixelColor(0, y), colors[y % 4]) << y;
}

TEST(ImageDecode, WebpStillLosslessAndAnimated) {
  ImageSource lossy = open(fx::webp(fx::quadrants(32, 32), false));
  EXPECT_EQ(lossy.format(), ImageFormat::WebP);
  EXPECT_EQ(lossy.frameCount(), 1);
  // Lossy coding blurs colours, so the tolerance is wider than the default 24; the lossless
  // picture below must match exactly, alpha included.
  expectQuadrants(uprightFrame(lossy, 0), 40);

  QImage alpha(6, 6, QImage::Format_ARGB32);
  alpha.fill(QColor(1, 2, 3, 77));
  ImageSource lossless = open(fx::webp(alpha, true));
  EXPECT_EQ(uprightFrame(lossless, 0).pixelColor(5, 5), QColor(1, 2, 3, 77));

  std::vector<Image> frames;
  for (QColor c : {QColor(255, 0, 0), QColor(0, 255, 0), QColor(0, 0, 255)}) {
    QImage f(8, 8, QImage::Format_ARGB32);
    f.fill(c);
    frames.emplace_back(f);
  }
  auto bytes = ImageEncoder::animatedWebp(AnimatedImage(frames, {0.05, 0.2, 0.1}, 2), 1.0, true);
  ASSERT_TRUE(bytes);
  ImageSource animated = open(*bytes);
  EXPECT_EQ(animated.frameCount(), 3);
  EXPECT_EQ(animated.loopCount(), 2);
  EXPECT_DOUBLE_EQ(animated.frameInfo(1).delay, 0.2);
  // The last frame is read before the first, so the source has to go back as well as forward.
  EXPECT_EQ(uprightFrame(animated, 2).pixelColor(4, 4), QColor(0, 0, 255));
  EXPECT_EQ(uprightFrame(animated, 0).pixelColor(4, 4), QColor(255, 0, 0));
}

TEST(ImageDecode, HeifPrimaryImage) {
  const auto bytes = fx::heif(fx::quadrants(64, 48));
  // Whether HEIF can be written depends on the installed libheif, so a missing encoder skips the
  // test instead of failing it.
  if (!bytes) GTEST_SKIP() << "libheif has no encoder here";
  ImageSource source = open(*bytes);
  EXPECT_EQ(source.format(), ImageFormat::HEIF);
  EXPECT_EQ(source.info().pixelWidth, 64);
  EXPECT_EQ(source.info().pixelHeight, 48);
  expectQuadrants(uprightFrame(source, 0), 48);
}

TEST(ImageDecode, QtReaderFormats) {
  struct Case {
    const char* writer;
    ImageFormat format;
  };
  for (const Case& c : {Case{"bmp", ImageFormat::BMP}, Case{"tiff", ImageFormat::TIFF},
                        Case{"ico", ImageFormat::ICO}}) {
    SCOPED_TRACE(c.writer);
    ImageSource source = open(fx::qtEncoded(fx::quadrants(32, 32), c.writer));
    EXPECT_EQ(source.format(), c.format);
    EXPECT_EQ(source.info().pixelWidth, 32);
    // No tolerance: the pixels must come through these three formats unchanged.
    expectQuadrants(uprightFrame(source, 0), 0);
  }
}

TEST(ImageDecode, ThumbnailsAreUprightAndNeverEnlarged) {
  const QImage upright = fx::quadrants(800, 600);
  // Stored as 600 x 800 with a tag that turns it upright. The limit of 100 applies to the longer
  // upright side, so the other becomes 600 * 100 / 800 = 75.
  ImageSource rotated = open(fx::jpeg(fx::storedForExif(upright, 6), 90, false, 6));
  auto thumb = rotated.thumbnail(100);
  ASSERT_TRUE(thumb);
  EXPECT_EQ(thumb->orientation(), ImageOrientation::Up);
  EXPECT_EQ(thumb->pixels().size(), QSize(100, 75));
  expectQuadrants(thumb->pixels());

  ImageSource small = open(fx::png(fx::quadrants(64, 32)));
  // The limit far exceeds the 64 x 32 picture, which keeps its pixels; the scale of 2 only halves
  // its size in points.
  auto same = small.thumbnail(5000, 2.0);
  ASSERT_TRUE(same);
  EXPECT_EQ(same->pixels().size(), QSize(64, 32));
  EXPECT_EQ(same->size(), QSizeF(32, 16));
}

// A large PNG's thumbnail is read row by row into a smaller picture (the decoder never holds
// the full one), with colours intact and transparent pixels lending no colour to their block.
TEST(ImageDecode, PngThumbnailsDecodeAtReducedSize) {
  QImage picture = fx::quadrants(3000, 2000);
  picture = picture.convertToFormat(QImage::Format_ARGB32);
  // A transparent band of "green" pixels in the top left quadrant's lower rows.
  for (int y = 900; y < 1000; ++y) {
    for (int x = 0; x < 1500; ++x) picture.setPixel(x, y, qRgba(0, 255, 0, 0));
  }
  const std::string bytes = fx::png(picture);
  // The decoder is asked directly because its reduced size may stay above the one asked for, while
  // thumbnail() at the end gives the exact size.
  auto decoder = ImageDecoder::open(std::make_shared<const std::string>(bytes));
  ASSERT_TRUE(decoder) << decoder.error().message;
  auto reduced = (*decoder)->decodeFrame(0, 300);
  ASSERT_TRUE(reduced) << reduced.error().message;
  EXPECT_EQ(reduced->size(), QSize(300, 200));  // 1/10: the longer side still >= 300
  expectQuadrants(*reduced, 4);
  // At 1/10, the transparent source rows 900 to 999 become rows 90 to 99. Row 95 is therefore
  // clear, while row 85 comes from the opaque rows 850 to 859.
  EXPECT_EQ(qAlpha(reduced->pixel(50, 95)), 0);
  EXPECT_EQ(qAlpha(reduced->pixel(50, 85)), 255);
  EXPECT_TRUE(fx::near(reduced->pixelColor(50, 85), fx::quadrantColor("tl"), 4));

  // Uneven blocks at the edges, and a size no reduction helps: the whole picture.
  auto odd =
      ImageDecoder::open(std::make_shared<const std::string>(fx::png(fx::quadrants(301, 7))));
  ASSERT_TRUE(odd);
  // A third of 301 x 7, rounded up, is 101 x 3, still at least 100 wide. For 200 even a half would
  // be too small at 151, so nothing is reduced.
  EXPECT_EQ((*odd)->decodeFrame(0, 100)->size(), QSize(101, 3));
  EXPECT_EQ((*odd)->decodeFrame(0, 200)->size(), QSize(301, 7));

  ImageSource source = open(bytes);
  auto thumb = source.thumbnail(240);
  ASSERT_TRUE(thumb);
  EXPECT_EQ(thumb->pixels().size(), QSize(240, 160));
  expectQuadrants(thumb->pixels(), 4);
}

TEST(ImageDecode, FilesAreReadAndMissingOnesReported) {
  const auto dir = std::filesystem::temp_directory_path() / "media-image-decode";
  std::filesystem::create_directories(dir);
  const auto path = dir / "picture.bin";  // the name says nothing: content decides
  {
    // The enclosing block closes the stream, which flushes the bytes before the file is read back.
    std::ofstream out(path, std::ios::binary);
    out << fx::png(fx::quadrants(8, 8));
  }
  auto source = ImageSource::fromFile(path);
  ASSERT_TRUE(source);
  EXPECT_EQ(source->format(), ImageFormat::PNG);
  auto missing = ImageSource::fromFile(dir / "absent.png");
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().kind, MediaErrorKind::NotFound);
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace ovra::platform::media
