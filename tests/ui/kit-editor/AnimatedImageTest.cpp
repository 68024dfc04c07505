// The animated image and its decoder: type sniffing, GIF timing and loop count, WebP known
// but not read, EXIF orientation, forced decode, named images with scale suffixes and
// extensions, preloading, and hostile data refused by the media layer's caps; a plain copy of
// padded rows.
#include <gtest/gtest.h>

#include <QColorSpace>
#include <QDir>
#include <QTemporaryDir>
#include <cstdlib>
#include <string>
#include <vector>

#include "OvraClientKit/Chat/Tool/QivEditImage/General/QivAnimateImageView/QivImage.h"
#include "OvraClientKit/Chat/Tool/QivEditImage/General/QivAnimateImageView/QivImageCoder.h"
#include "OvraClientKit/Chat/Tool/QivEditImage/General/QivAnimateImageView/QivImageDecoder.h"
#include "OvraClientKit/Chat/Tool/QivEditImage/General/QivAnimateImageView/QivImageFrame.h"
#include "platform/ui/ScreenProfile.h"
#include "tests/support/media/ImageFixtures.h"

namespace ovra {
namespace {

using namespace std::string_literals;
namespace fx = test::fixtures;

// Four 8x8 frames of a red, green, blue and white square, with the given delays.
std::string fourFrameGif(std::vector<int> delaysCs = {10, 10, 10, 10},
                         std::optional<int> loop = 0) {
  // Each entry of delaysCs makes one frame, so the vector's length is the frame count. Delays are
  // in hundredths of a second. The colour is the frame number modulo four, so frame 2 is blue and
  // a fifth frame would be red again.
  fx::GifSpec spec;
  spec.width = spec.height = 8;
  spec.palette = {Qt::red, Qt::green, Qt::blue, Qt::white};
  for (std::size_t i = 0; i < delaysCs.size(); ++i) {
    spec.frames.push_back(fx::solidGifFrame(QRect(0, 0, 8, 8), i % 4, delaysCs[i]));
  }
  // Zero and nullopt are different requests: zero is written as a loop count, while nullopt leaves
  // the loop entry out of the file.
  spec.loopCount = loop;
  return fx::gif(spec);
}

TEST(QivImageCoderTest, SniffsTheTypeFromTheFirstSixteenBytes) {
  // The head may be at most 16 bytes. The subtraction is unsigned, so a longer head would wrap to
  // a huge count and the string constructor would throw.
  auto pad = [](std::string head) { return head + std::string(16 - head.size(), 'x'); };
  struct Case {
    const char* name;
    std::string data;
    QivImageType type;
  };
  // Heads with zero bytes carry the s suffix, since a plain literal would be cut at its first zero
  // when turned into a std::string. The first case holds a valid GIF signature but is one byte
  // short of sixteen, and that alone makes it unknown.
  const Case cases[] = {
      {"15 bytes of GIF", "GIF89a" + std::string(9, 'x'), QivImageTypeUnknown},
      {"GIF 89a", pad("GIF89a"), QivImageTypeGIF},
      {"GIF 87a", pad("GIF87a"), QivImageTypeGIF},
      {"WebP in RIFF", pad("RIFF\x10\0\0\0WEBP"s), QivImageTypeWebP},
      {"RIFF of another kind", pad("RIFF\x10\0\0\0WAVE"s), QivImageTypeUnknown},
      {"JPEG", pad("\xff\xd8\xff\xe0"), QivImageTypeJPEG},
      {"PNG", pad("\x89PNG\r\n\x1a\n"), QivImageTypePNG},
      {"PNG start without its second part", pad("\x89PNGxxxx"), QivImageTypeUnknown},
      {"TIFF big-endian", pad("MM\0*"s), QivImageTypeTIFF},
      {"TIFF little-endian", pad("II*\0"s), QivImageTypeTIFF},
      {"Windows icon", pad("\0\0\1\0"s), QivImageTypeIcon},
      {"Windows cursor", pad("\0\0\2\0"s), QivImageTypeIcon},
      {"Apple icon", pad("icns"), QivImageTypeAppleIcon},
      {"bitmap", pad("BM"), QivImageTypeBMP},
      {"OS/2 bitmap array", pad("BA"), QivImageTypeBMP},
      {"JPEG 2000 codestream", pad("\xff\x4f\xff\x51"), QivImageTypeJPEG2000},
      {"JPEG 2000 file", pad("\0\0\0\x0cjP  \r"s), QivImageTypeJPEG2000},
      {"text", pad("hello world"), QivImageTypeUnknown},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(imageDataType(c.data), c.type) << c.name;
  }
}

TEST(QivImageCoderTest, ExifOrientationsMapToImageOrientations) {
  // The pairs are EXIF value, then image orientation. EXIF counts from 1 to 8; the values just
  // outside, 0 and 9, fall back to 0, the same answer as for EXIF 1.
  const std::pair<int, int> table[] = {{1, 0}, {2, 4}, {3, 1}, {4, 5}, {5, 6},
                                       {6, 3}, {7, 7}, {8, 2}, {0, 0}, {9, 0}};
  for (auto [exif, orientation] : table) {
    EXPECT_EQ(QivUIImageOrientationFromEXIFValue(exif), orientation) << exif;
  }
  // Through the decoder: a photo stored for a quarter turn.
  const std::string photo = fx::jpeg(fx::storedForExif(fx::quadrants(40, 30), 6), 90, false, 6);
  QivImageDecoder decoder;
  decoder.decoderWithData(photo, 1);
  auto frame = decoder.imageFrameAtIndex(0);
  ASSERT_NE(frame, nullptr);
  EXPECT_EQ(frame->imageOrientation, 3);
  // The frame's picture is as stored, marked upright; the orientation travels beside it.
  EXPECT_EQ(frame->image.orientation(), platform::ImageOrientation::Up);
  // The upright picture is 40 by 30, so its stored form is 30 wide and 40 high. The frame reports
  // the stored size; a caller that wants the upright size has to swap the sides itself.
  EXPECT_EQ(frame->width, 30);
  EXPECT_EQ(frame->height, 40);
}

TEST(QivImageCoderTest, ForcedDecodeMakesDrawablePixels) {
  QImage withAlpha(4, 4, QImage::Format_RGBA8888);
  withAlpha.fill(QColor(10, 20, 30, 128));
  QImage opaque(4, 4, QImage::Format_RGB888);
  opaque.fill(QColor(10, 20, 30));
  // With true the picture is redrawn into a 32-bit format chosen by its alpha: premultiplied ARGB
  // when it has some, RGB32 when it has none. With false it keeps its own format.
  EXPECT_EQ(QivCGImageCreateDecodedCopy(withAlpha, true).format(),
            QImage::Format_ARGB32_Premultiplied);
  const QImage drawn = QivCGImageCreateDecodedCopy(opaque, true);
  EXPECT_EQ(drawn.format(), QImage::Format_RGB32);
  EXPECT_EQ(drawn.pixelColor(1, 1), QColor(10, 20, 30));
  EXPECT_EQ(drawn.colorSpace(), QivCGColorSpaceGetDeviceRGB());
  const QImage copied = QivCGImageCreateDecodedCopy(opaque, false);
  EXPECT_EQ(copied.format(), QImage::Format_RGB888);
  EXPECT_EQ(copied.pixelColor(3, 3), QColor(10, 20, 30));
  // QImage shares pixels between plain copies, so only a different address shows that the copy
  // owns its memory.
  EXPECT_NE(copied.constBits(), opaque.constBits());
  // A null image goes in and comes out null in both modes, so callers can pass on a failed decode
  // unchecked.
  EXPECT_TRUE(QivCGImageCreateDecodedCopy(QImage(), true).isNull());
  EXPECT_TRUE(QivCGImageCreateDecodedCopy(QImage(), false).isNull());
}

// A frame over outside memory whose rows are padded far past their pixels: the copy takes
// each row's pixels and nothing of the padding (the whole buffer would overrun the copy).
TEST(QivImageCoderTest, ACopyOfPaddedRowsTakesEachRowsPixelsOnly) {
  // Three RGB888 pixels take 9 bytes of each 64-byte row, which leaves 55 bytes of padding. The
  // source buffer is 320 bytes, while QImage's own rows, aligned to 4 bytes, need 12 each, or 60
  // in all.
  constexpr int kWidth = 3, kHeight = 5;
  constexpr std::ptrdiff_t kStride = 64;
  // The filler reads as 238, a value no channel below uses, so padding that slipped into the copy
  // would show up as a wrong colour.
  std::vector<uchar> buffer(std::size_t{kStride} * kHeight, 0xEE);
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      uchar* px = buffer.data() + y * kStride + std::ptrdiff_t{x} * 3;
      // Red differs for every pixel, so a row or column that has shifted is caught as well. The
      // last pixel, x 2 and y 4, is 42, 104, 202.
      px[0] = uchar(10 * y + x);
      px[1] = uchar(100 + y);
      px[2] = uchar(200 + x);
    }
  }
  // This constructor borrows the buffer instead of copying it, so the vector must outlive the
  // image and must not be resized while the image is in use.
  const QImage padded(buffer.data(), kWidth, kHeight, kStride, QImage::Format_RGB888);
  ASSERT_EQ(padded.bytesPerLine(), kStride);
  const QImage copied = QivCGImageCreateDecodedCopy(padded, false);
  ASSERT_EQ(copied.size(), QSize(kWidth, kHeight));
  EXPECT_LT(copied.bytesPerLine(), kStride);
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      EXPECT_EQ(copied.pixelColor(x, y), QColor(10 * y + x, 100 + y, 200 + x)) << x << "," << y;
    }
  }
}

TEST(QivImageDecoderTest, GifFramesTakeTheirDelaysWithTheShortOnesAtATenth) {
  QivImageDecoder decoder;
  // The stored delays are 0.01, 0.05, 0.2 and 0.02 seconds. Only the first is replaced, so the
  // limit lies above 0.01 and no higher than 0.02.
  decoder.decoderWithData(fourFrameGif({1, 5, 20, 2}, 3), 2);
  EXPECT_EQ(decoder.imageType(), QivImageTypeGIF);
  EXPECT_EQ(decoder.frameCount(), 4);
  EXPECT_EQ(decoder.loopCount(), 3);
  EXPECT_DOUBLE_EQ(decoder.imageDurationAtIndex(0), 0.1);  // 0.01 s is too short
  EXPECT_DOUBLE_EQ(decoder.imageDurationAtIndex(1), 0.05);
  EXPECT_DOUBLE_EQ(decoder.imageDurationAtIndex(2), 0.2);
  EXPECT_DOUBLE_EQ(decoder.imageDurationAtIndex(3), 0.02);
  EXPECT_DOUBLE_EQ(decoder.imageDurationAtIndex(4), 0);  // past the end
  // The total adds up the delays after correction: 0.1 + 0.05 + 0.2 + 0.02. The stored values
  // would give 0.28.
  EXPECT_DOUBLE_EQ(decoder.totalTime(), 0.37);
  // The canvas is in pixels and ignores the scale of 2, unlike the size of a QivImage, which is in
  // points.
  EXPECT_EQ(decoder.canvasSize(), QSizeF(8, 8));
  auto frame = decoder.imageFrameAtIndex(2);
  ASSERT_NE(frame, nullptr);
  EXPECT_EQ(frame->index, 2u);
  EXPECT_EQ(frame->image.scale(), 2);
  EXPECT_EQ(frame->image.pixels().pixelColor(4, 4), QColor(Qt::blue));
  EXPECT_EQ(decoder.imageFrameAtIndex(4), nullptr);

  // Without a loop entry a GIF plays once.
  QivImageDecoder once;
  once.decoderWithData(fourFrameGif({10, 10, 10, 10}, std::nullopt), 1);
  EXPECT_EQ(once.loopCount(), 1);

  struct Case {
    std::optional<double> unclamped, clamped;
    double delay;
  };
  // A negative unclamped delay passes the choice on to the clamped one, and to a tenth when that
  // is missing too. An absent unclamped delay gives a tenth at once, even with a clamped value of
  // 0.5 at hand.
  for (const Case& c : {Case{0.01, std::nullopt, 0.1}, Case{0.05, std::nullopt, 0.05},
                        Case{-1.0, 0.2, 0.2}, Case{-1.0, std::nullopt, 0.1},
                        Case{std::nullopt, 0.5, 0.1}, Case{0.02, std::nullopt, 0.02}}) {
    EXPECT_DOUBLE_EQ(QivImageDecoder::frameDelay(c.unclamped, c.clamped), c.delay);
  }
}

TEST(QivImageDecoderTest, WebPIsKnownButNoFramesAreRead) {
  const std::string bytes = fx::webp(fx::quadrants(20, 20), true);
  QivImageDecoder decoder;
  decoder.decoderWithData(bytes, 1);
  EXPECT_EQ(decoder.imageType(), QivImageTypeWebP);
  // The encoded picture is 20 by 20, so this size does not come from the data; it is what the
  // decoder reports when it has read no frames.
  EXPECT_EQ(decoder.canvasSize(), QSizeF(100, 100));
  EXPECT_DOUBLE_EQ(decoder.imageDurationAtIndex(0), 0.1);
  EXPECT_EQ(decoder.loopCount(), 1);
  EXPECT_TRUE(decoder.imageAtIndex(0).isNull());
  auto frame = decoder.imageFrameAtIndex(0);
  // The frame object exists but its image is null. Callers must test the image and not just the
  // pointer.
  ASSERT_NE(frame, nullptr);
  EXPECT_TRUE(frame->image.isNull());
  EXPECT_TRUE(QivImage::imageWithData(bytes).isNull());
}

TEST(QivImageTest, ShowsFrameZeroAndAnswersForTheOthers) {
  const QivImage image = QivImage::imageWithData(fourFrameGif(), 2);
  ASSERT_FALSE(image.isNull());
  EXPECT_EQ(image.frameCount(), 4);
  EXPECT_EQ(image.imageType(), QivImageTypeGIF);
  EXPECT_EQ(image.scale(), 2);
  // Eight pixels at scale 2 make four points. The byte counts below use pixels: 8 rows of 8 pixels
  // at 4 bytes are 256 bytes a frame, and 1024 for all four.
  EXPECT_EQ(image.size(), QSizeF(4, 4));
  EXPECT_EQ(image.pixels().pixelColor(1, 1), QColor(Qt::red));
  EXPECT_EQ(image.imageFrameBytes(), 8u * 4 * 8);
  EXPECT_EQ(image.animatedImageMemorySize(), 4u * 8 * 4 * 8);
  EXPECT_EQ(image.imageAtIndex(1).pixels().pixelColor(1, 1), QColor(Qt::green));
  EXPECT_TRUE(image.imageAtIndex(4).isNull());
  EXPECT_EQ(image.imageFrameAtIndex(9), nullptr);
  EXPECT_DOUBLE_EQ(image.imageDurationAtIndex(9), 0);

  // A plain image made from it keeps the frames.
  const platform::Image plain = image;
  // The frames travel inside the plain image, and fromImage finds them again instead of decoding
  // anew. An image that never had frames gives a null QivImage, not a one-frame animation.
  const QivImage again = QivImage::fromImage(plain);
  EXPECT_TRUE(again.isSameImage(image));
  EXPECT_TRUE(QivImage::fromImage(platform::Image::filled(Qt::red)).isNull());

  QivImage preloaded = image;
  preloaded.setPreloadAllAnimatedImageFrames(true);
  EXPECT_TRUE(image.preloadAllAnimatedImageFrames());  // copies share their frames
  EXPECT_EQ(image.imageAtIndex(3).pixels().pixelColor(1, 1), QColor(Qt::white));
  // Switching preloading off must not lose frames: the last one still reads white, as it did while
  // preloading was on.
  preloaded.setPreloadAllAnimatedImageFrames(false);
  EXPECT_EQ(image.imageAtIndex(3).pixels().pixelColor(1, 1), QColor(Qt::white));
}

TEST(QivImageTest, DataTheMediaLayerRefusesGivesNoImage) {
  struct Case {
    const char* name;
    std::string data;
  };
  // Two cases are small files that claim large pictures: 16000 by 16000 is 256 million pixels, and
  // the JPEG's header says 60000 by 60000 over a real 16 by 16. The cut GIF gives no image at all,
  // not a partial one.
  const Case cases[] = {
      {"empty", ""},
      {"text", "this is not an image at all"},
      {"GIF whose canvas passes the pixel cap", fx::gifBomb(16000, 16000, 16000, 16000)},
      {"cut GIF", fx::firstHalf(fourFrameGif())},
      {"JPEG claiming a huge size",
       fx::withJpegSize(fx::jpeg(fx::quadrants(16, 16)), 60000, 60000)},
  };
  for (const Case& c : cases) {
    EXPECT_TRUE(QivImage::imageWithData(c.data).isNull()) << c.name;
  }
}

// A resource folder of the test's own, as the main resource folder.
class ResourceFolder {
 public:
  // The old value is copied into a string before setenv runs, because the pointer from getenv may
  // not survive a change of the environment. The variable belongs to the whole process, so tests
  // that use this class must not overlap.
  ResourceFolder() {
    const char* previous = std::getenv("OVRA_RESOURCE_DIR");
    previous_ = previous ? std::optional<std::string>(previous) : std::nullopt;
    setenv("OVRA_RESOURCE_DIR", dir_.path().toUtf8().constData(), 1);
  }
  ~ResourceFolder() {
    // An unset variable and an empty one are kept apart, so the environment ends exactly as it
    // began. This body runs before dir_ is destroyed, so the variable stops naming the folder
    // before the folder is removed.
    if (previous_) {
      setenv("OVRA_RESOURCE_DIR", previous_->c_str(), 1);
    } else {
      unsetenv("OVRA_RESOURCE_DIR");
    }
  }
  // The content is PNG whatever the name says, so a lookup that succeeds here has not relied on
  // the extension to tell the type.
  void add(const QString& name, QColor colour) {
    QImage p(6, 6, QImage::Format_ARGB32);
    p.fill(colour);
    // Opening a file does not create its parent folders, so a name with a slash needs them made
    // first.
    QDir(dir_.path()).mkpath(QFileInfo(dir_.filePath(name)).path());
    QFile f(dir_.filePath(name));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    const std::string bytes = fx::png(p);
    f.write(bytes.data(), qint64(bytes.size()));
  }

 private:
  QTemporaryDir dir_;
  std::optional<std::string> previous_;
};

TEST(QivImageTest, NamedImagesTryTheScaleSuffixesAndExtensionsInOrder) {
  // The screen's own scale leads the list of scales to try, which is why the order is pinned here
  // before any lookup.
  platform::ScreenProfile::main().configure(QSizeF(375, 812), 3, {});
  EXPECT_EQ(QivImage::preferredScales(), (std::vector<double>{3, 2, 1}));
  ResourceFolder folder;
  folder.add("Stickers.bundle/s@2x.gif", Qt::green);
  folder.add("Stickers.bundle/s.png", Qt::red);
  QivImage found = QivImage::imageNamed("Stickers.bundle/s");
  ASSERT_FALSE(found.isNull());
  EXPECT_EQ(found.scale(), 2);  // no @3x: the @2x file comes before the plain one
  EXPECT_EQ(found.pixels().pixelColor(0, 0), QColor(Qt::green));

  folder.add("Stickers.bundle/s@3x.webp", Qt::blue);  // PNG data under a WebP name
  folder.add("Stickers.bundle/s@3x.jpg", Qt::white);
  // The same name is looked up again and now finds the new files. An answer remembered from the
  // first lookup would still be the green one at scale 2.
  found = QivImage::imageNamed("Stickers.bundle/s");
  EXPECT_EQ(found.scale(), 3);
  EXPECT_EQ(found.pixels().pixelColor(0, 0), QColor(Qt::white));  // jpg comes before webp

  // The name alone comes first of the seven.
  folder.add("Stickers.bundle/t@3x", Qt::yellow);
  folder.add("Stickers.bundle/t@3x.png", Qt::red);
  EXPECT_EQ(QivImage::imageNamed("Stickers.bundle/t").pixels().pixelColor(0, 0),
            QColor(Qt::yellow));

  // A name with an extension tries that one only.
  found = QivImage::imageNamed("Stickers.bundle/s.png");
  // The @3x and @2x files of this name have other extensions, so they do not count, and the plain
  // file wins at scale 1.
  EXPECT_EQ(found.scale(), 1);
  EXPECT_EQ(found.pixels().pixelColor(0, 0), QColor(Qt::red));

  // The last name shows that a given extension is not swapped for another: s exists in several
  // forms, but not as tiff.
  for (const char* none :
       {"", "stickers/", "Stickers.bundle/missing", "../s", "Stickers.bundle/s.tiff"}) {
    EXPECT_TRUE(QivImage::imageNamed(QString::fromUtf8(none)).isNull()) << none;
  }
  platform::ScreenProfile::main().configure(QSizeF(375, 812), 1, {});
  EXPECT_EQ(QivImage::preferredScales(), (std::vector<double>{1, 2, 3}));
  // The screen profile is shared by the whole process, so it is put back for the tests that
  // follow.
  platform::ScreenProfile::main().resetToDefault();
  EXPECT_EQ(QivImage::preferredScales(), (std::vector<double>{2, 3, 1}));
}

}  // namespace
}  // namespace ovra
