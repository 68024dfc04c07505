// Hostile image files end in their MediaError, never in a crash or a huge allocation.
#include <gtest/gtest.h>

#include <string>

#include "platform/media/MediaLimits.h"
#include "platform/media/image/ImageSource.h"
#include "tests/support/media/ImageFixtures.h"

namespace ovra::platform::media {
namespace {

namespace fx = test::fixtures;
using namespace std::string_literals;

// The first error on the way from bytes to every decoded frame, or None.
MediaErrorKind firstError(const std::string& bytes) {
  auto source = ImageSource::fromData(bytes);
  if (!source) return source.error().kind;
  // Damage may show only in a later frame, so the frames are decoded in order until one fails.
  for (int i = 0; i < source->frameCount(); ++i) {
    auto frame = source->imageAtIndex(i);
    if (!frame) return frame.error().kind;
  }
  return MediaErrorKind::None;
}

fx::GifSpec twoFrameGif() {
  fx::GifSpec spec{32, 32, {QColor(0, 0, 0), QColor(255, 0, 0)}, {}, 0};
  spec.frames.push_back(fx::solidGifFrame(QRect(0, 0, 32, 32), 1));
  spec.frames.push_back(fx::solidGifFrame(QRect(0, 0, 32, 32), 0));
  return spec;
}

TEST(HostileImage, EveryFormatCutInHalfIsCorrupt) {
  const QImage picture = fx::quadrants(64, 64);
  struct Case {
    const char* name;
    std::string whole;
  };
  std::vector<Case> cases = {
      {"jpeg", fx::jpeg(picture)},
      {"progressive jpeg", fx::jpeg(picture, 90, true)},
      {"png", fx::png(picture)},
      {"gif", fx::gif(twoFrameGif())},
      {"webp", fx::webp(picture, false)},
      {"bmp", fx::qtEncoded(picture, "bmp")},
      {"tiff", fx::qtEncoded(picture, "tiff")},
      {"ico", fx::qtEncoded(picture, "ico")},
  };
  // The HEIF fixture is optional: without an encoder there is no such case, and the other formats
  // still run.
  if (auto heif = fx::heif(picture)) cases.push_back({"heif", *heif});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The whole file must decode first; otherwise a broken fixture would pass as a correctly
    // detected half.
    ASSERT_EQ(firstError(c.whole), MediaErrorKind::None);
    EXPECT_EQ(firstError(fx::firstHalf(c.whole)), MediaErrorKind::Corrupt);
  }
}

TEST(HostileImage, CapsHoldBeforeAnyPixelBuffer) {
  // 5000 frames of one pixel hold few pixels in total, so this case is about the number of frames.
  fx::GifSpec manyFrames{1, 1, {QColor(0, 0, 0), QColor(255, 255, 255)}, {}, 0};
  for (int i = 0; i < 5000; ++i)
    manyFrames.frames.push_back(fx::solidGifFrame(QRect(0, 0, 1, 1), 1));
  // Each stored frame is a single pixel, but each shown frame is a full canvas of 4000 x 4000 = 16
  // million pixels. Forty of them come to 640 million, so the stored frame sizes alone would not
  // reveal the cost.
  fx::GifSpec wideAnimation{4000, 4000, {QColor(0, 0, 0), QColor(255, 255, 255)}, {}, 0};
  for (int i = 0; i < 40; ++i)
    wideAnimation.frames.push_back(fx::solidGifFrame(QRect(0, 0, 1, 1), 1));
  // A valid 8 x 8 picture padded with zeros to one byte over the limit: its dimensions are
  // harmless, and only the file size is at fault.
  std::string oversized = fx::png(fx::quadrants(8, 8));
  oversized.resize(std::size_t(MediaLimits::kMaxImageFileBytes) + 1, '\0');
  struct Case {
    const char* name;
    std::string bytes;
    MediaErrorKind expected;
  };
  // Sizes are claimed in headers over tiny data, so a refusal has to come from the header: 10000 x
  // 10000 is already 100 million pixels. The frame on the 100 x 100 canvas shows that a frame's
  // own size counts, not just the canvas. The last rows separate two outcomes: a format that is
  // unknown or not decoded is Unsupported, while empty data or a known signature with nothing
  // usable after it is Corrupt.
  const Case cases[] = {
      {"JPEG claiming 65000 x 65000",
       fx::withJpegSize(fx::jpeg(fx::quadrants(16, 16)), 65000, 65000), MediaErrorKind::TooLarge},
      {"PNG claiming 65000 x 65000", fx::withPngSize(fx::png(fx::quadrants(16, 16)), 65000, 65000),
       MediaErrorKind::TooLarge},
      {"PNG claiming 10000 x 10000 (each side fine, too many pixels)",
       fx::withPngSize(fx::png(fx::quadrants(16, 16)), 10000, 10000), MediaErrorKind::TooLarge},
      {"GIF canvas 65535 x 65535", fx::gifBomb(65535, 65535, 1, 1), MediaErrorKind::TooLarge},
      {"LZW bomb: one 16000 x 16000 frame", fx::gifBomb(16000, 16000, 16000, 16000),
       MediaErrorKind::TooLarge},
      {"16000 x 16000 frame on a small canvas", fx::gifBomb(100, 100, 16000, 16000),
       MediaErrorKind::TooLarge},
      {"5000 GIF frames", fx::gif(manyFrames), MediaErrorKind::TooLarge},
      {"40 frames of 16 Mpx", fx::gif(wideAnimation), MediaErrorKind::TooLarge},
      {"WebP canvas 60000 x 60000", fx::webpHugeCanvas(60000, 60000), MediaErrorKind::TooLarge},
      {"file past 64 MiB", oversized, MediaErrorKind::TooLarge},
      {"JPEG 2000", "\0\0\0\x0CjP  \r\n\x87\n\0\0\0\x14"s, MediaErrorKind::Unsupported},
      {"text", "this is not an image at all", MediaErrorKind::Unsupported},
      {"empty", "", MediaErrorKind::Corrupt},
      {"PNG signature only", "\x89PNG\r\n\x1A\n\0\0\0\0\0\0\0\0"s, MediaErrorKind::Corrupt},
      {"GIF header only", "GIF89a\x10\0\x10\0\0\0\0\0\0\0\0\0"s, MediaErrorKind::Corrupt},
  };
  for (const Case& c : cases) EXPECT_EQ(firstError(c.bytes), c.expected) << c.name;
}

}  // namespace
}  // namespace ovra::platform::media
