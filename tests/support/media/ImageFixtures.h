// Encoded images made in the test, from pixels the test chose: every format platform/media
// reads, the variants that exercise its decoders (EXIF orientations, progressive JPEG,
// palette and 16-bit PNG, GIF timing, disposal and interlacing, animated WebP) and the
// hostile forms (lying headers, bombs, cut files). Shared by unit tests, fuzz seeds and
// benchmarks.
#pragma once

#include <QColor>
#include <QImage>
#include <QRect>
#include <optional>
#include <string>
#include <vector>

namespace ovra::test::fixtures {

// Four solid quadrants: top left red, top right green, bottom left blue, bottom right
// white; tells every rotation and mirroring apart.
QImage quadrants(int width, int height);
// The colour a quadrant should have in an upright picture ("tl", "tr", "bl", "br").
QColor quadrantColor(const char* corner);
// The stored pixels a camera writes for an upright picture under an EXIF orientation.
QImage storedForExif(const QImage& upright, int exifOrientation);
// True when every channel of a and b differ by at most tolerance.
bool near(QColor a, QColor b, int tolerance = 24);

// JPEG through TurboJPEG; exifOrientation > 0 adds an EXIF APP1 segment with that tag.
std::string jpeg(const QImage& image, int quality = 90, bool progressive = false,
                 int exifOrientation = 0);
// PNG through Qt's writer (Indexed8 writes a palette, RGBA64 16-bit samples).
std::string png(const QImage& image);
// BMP, TIFF or ICO through Qt's writers ("bmp", "tiff", "ico").
std::string qtEncoded(const QImage& image, const char* format);
// WebP still through libwebp.
std::string webp(const QImage& image, bool lossless, int quality = 90);
// HEIF through libheif; nullopt when libheif has no encoder here.
std::optional<std::string> heif(const QImage& image);

// One GIF frame: rect on the canvas, palette indices row by row (rect size), timing.
struct GifFrameSpec {
  QRect rect;
  std::vector<unsigned char> indices;
  int delayCs = 0;
  int disposal = 0;  // 0 unspecified, 1 keep, 2 background, 3 previous
  int transparent = -1;
  bool interlaced = false;
};
struct GifSpec {
  int width = 0;
  int height = 0;
  std::vector<QColor> palette;  // global colour table, up to 256
  std::vector<GifFrameSpec> frames;
  std::optional<int> loopCount;  // NETSCAPE2.0 entry when set
};
std::string gif(const GifSpec& spec);
// A frame filling rect with one palette index.
GifFrameSpec solidGifFrame(const QRect& rect, unsigned char index, int delayCs = 10);

// Hostile forms.
std::string withJpegSize(std::string jpegBytes, int width, int height);  // SOF patched
std::string withPngSize(std::string pngBytes, int width, int height);    // IHDR + CRC
// Header, a canvas and one frame of the given sizes, then a few bytes of LZW codes.
std::string gifBomb(int canvasWidth, int canvasHeight, int frameWidth, int frameHeight);
// An animated WebP whose canvas claims width x height around one small frame.
std::string webpHugeCanvas(int width, int height);
std::string firstHalf(const std::string& bytes);

}  // namespace ovra::test::fixtures
