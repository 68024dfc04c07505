// PNG through libpng with user limits on size and chunk memory, so a header that claims a
// huge picture or chunks that claim huge allocations fail before they cost memory. A reduced
// decode of a non-interlaced picture reads it row by row into a box-filtered smaller one, so
// a 49-Mpx photo's thumbnail never holds the full picture.
#include <png.h>

#include <QImage>
#include <algorithm>
#include <csetjmp>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "platform/media/MediaLimits.h"
#include "platform/media/image/ExifReader.h"
#include "platform/media/image/ImageDecoder.h"

namespace ovra::platform::media {
namespace {

constexpr png_alloc_size_t kMaxChunkBytes = 8 * 1024 * 1024;
constexpr png_uint_32 kMaxCachedChunks = 1000;

// Everything a decode touches lives here, made before setjmp, so a longjmp out of libpng
// leaves no half-built automatic variable behind.
struct PngJob {
  const unsigned char* data = nullptr;
  std::size_t size = 0;
  std::size_t position = 0;
  std::string error;
  std::string warning;  // libpng warns of a broken limit, then fails with a general error
  bool headerOnly = false;
  int minLongSide = 0;  // > 0: a picture whose longer side is at least this will do
  ImageInfo info;
  QImage image;
  std::vector<png_bytep> rows;
  std::vector<unsigned char> row;   // one source row (reduced decode)
  std::vector<std::uint64_t> sums;  // per output pixel: alpha-weighted B, G, R and alpha
};

void readBytes(png_structp png, png_bytep out, png_size_t count) {
  auto* job = static_cast<PngJob*>(png_get_io_ptr(png));
  if (job->size - job->position < count) png_error(png, "unexpected end of PNG data");
  std::memcpy(out, job->data + job->position, count);
  job->position += count;
}

void onError(png_structp png, png_const_charp message) {
  auto* job = static_cast<PngJob*>(png_get_error_ptr(png));
  job->error = message ? message : "PNG error";
  png_longjmp(png, 1);
}

void onWarning(png_structp png, png_const_charp message) {
  auto* job = static_cast<PngJob*>(png_get_error_ptr(png));
  if (message && job->warning.empty()) job->warning = message;
}

class PngReader {
 public:
  PngReader() {
    png_ = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (png_) info_ = png_create_info_struct(png_);
  }
  ~PngReader() { png_destroy_read_struct(&png_, info_ ? &info_ : nullptr, nullptr); }
  PngReader(const PngReader&) = delete;
  PngReader& operator=(const PngReader&) = delete;

  bool ok() const { return png_ && info_; }
  png_structp png() const { return png_; }
  png_infop info() const { return info_; }

 private:
  png_structp png_ = nullptr;
  png_infop info_ = nullptr;
};

void readHeader(png_structp png, png_infop info, PngJob& job) {
  png_set_user_limits(png, MediaLimits::kMaxImageSide, MediaLimits::kMaxImageSide);
  png_set_chunk_malloc_max(png, kMaxChunkBytes);
  png_set_chunk_cache_max(png, kMaxCachedChunks);
  png_read_info(png, info);
  job.info.format = ImageFormat::PNG;
  job.info.pixelWidth = static_cast<int>(png_get_image_width(png, info));
  job.info.pixelHeight = static_cast<int>(png_get_image_height(png, info));
  job.info.frameCount = 1;
  png_uint_32 exifLength = 0;
  png_bytep exif = nullptr;
  if (png_get_eXIf_1(png, info, &exifLength, &exif) && exif) {
    std::string_view block(reinterpret_cast<const char*>(exif), exifLength);
    if (auto tag = exifOrientationFromTiff(block)) job.info.orientation = orientationFromExif(*tag);
  }
}

// Writes output row oy from the sums of the source rows that fell into it.
void flushReduced(PngJob& job, int factor, int oy, int rowsIn) {
  auto* out = reinterpret_cast<std::uint32_t*>(job.image.scanLine(oy));
  const int width = job.info.pixelWidth;
  for (int ox = 0; ox < job.image.width(); ++ox) {
    const int colsIn = std::min(factor, width - ox * factor);
    const std::uint64_t* s = &job.sums[std::size_t(ox) * 4];
    const std::uint64_t count = std::uint64_t(colsIn) * std::uint64_t(rowsIn);
    const std::uint64_t alpha = s[3];
    std::uint32_t b = 0, g = 0, r = 0;
    if (alpha > 0) {  // colours weighted by alpha, so transparent pixels lend no colour
      b = std::uint32_t(s[0] / alpha);
      g = std::uint32_t(s[1] / alpha);
      r = std::uint32_t(s[2] / alpha);
    }
    const auto a = std::uint32_t(alpha / count);
    out[ox] = (a << 24) | (r << 16) | (g << 8) | b;
  }
  std::fill(job.sums.begin(), job.sums.end(), 0);
}

// Rows come in as B, G, R, A bytes (little-endian ARGB32); each factor x factor block of
// source pixels becomes one output pixel.
void readReduced(png_structp png, PngJob& job, int factor) {
  const int width = job.info.pixelWidth;
  const int height = job.info.pixelHeight;
  job.image =
      QImage((width + factor - 1) / factor, (height + factor - 1) / factor, QImage::Format_ARGB32);
  if (job.image.isNull()) png_error(png, "out of memory for PNG");
  job.row.assign(std::size_t(width) * 4, 0);
  job.sums.assign(std::size_t(job.image.width()) * 4, 0);
  int rowsIn = 0;
  for (int y = 0; y < height; ++y) {
    png_read_row(png, job.row.data(), nullptr);
    for (int x = 0; x < width; ++x) {
      const unsigned char* p = &job.row[std::size_t(x) * 4];
      std::uint64_t* s = &job.sums[std::size_t(x / factor) * 4];
      const std::uint64_t alpha = Q_BYTE_ORDER == Q_LITTLE_ENDIAN ? p[3] : p[0];
      const int c0 = Q_BYTE_ORDER == Q_LITTLE_ENDIAN ? 0 : 3;  // blue
      const int step = Q_BYTE_ORDER == Q_LITTLE_ENDIAN ? 1 : -1;
      s[0] += p[c0] * alpha;
      s[1] += p[c0 + step] * alpha;
      s[2] += p[c0 + 2 * step] * alpha;
      s[3] += alpha;
    }
    if (++rowsIn == factor || y == height - 1) {
      flushReduced(job, factor, y / factor, rowsIn);
      rowsIn = 0;
    }
  }
}

void readPixels(png_structp png, png_infop info, PngJob& job) {
  png_set_expand(png);
  png_set_strip_16(png);
  png_set_gray_to_rgb(png);
  if (Q_BYTE_ORDER == Q_LITTLE_ENDIAN) {
    png_set_bgr(png);
    png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
  } else {
    png_set_swap_alpha(png);
    png_set_filler(png, 0xFF, PNG_FILLER_BEFORE);
  }
  const int passes = png_set_interlace_handling(png);
  png_read_update_info(png, info);
  if (png_get_rowbytes(png, info) != std::size_t(job.info.pixelWidth) * 4) {
    png_error(png, "unexpected PNG row layout");
  }
  const int longSide = std::max(job.info.pixelWidth, job.info.pixelHeight);
  if (passes == 1 && job.minLongSide > 0 && longSide / job.minLongSide >= 2) {
    readReduced(png, job, longSide / job.minLongSide);
    png_read_end(png, nullptr);
    return;
  }
  job.image = QImage(job.info.pixelWidth, job.info.pixelHeight, QImage::Format_ARGB32);
  if (job.image.isNull()) png_error(png, "out of memory for PNG");
  job.rows.resize(job.info.pixelHeight);
  for (int y = 0; y < job.info.pixelHeight; ++y) job.rows[y] = job.image.scanLine(y);
  png_read_image(png, job.rows.data());
  png_read_end(png, nullptr);
}

MediaStatus runPng(PngJob& job) {
  PngReader reader;
  if (!reader.ok()) return mediaError(MediaErrorKind::Io, "libpng unavailable");
  png_set_error_fn(reader.png(), &job, onError, onWarning);
  png_set_read_fn(reader.png(), &job, readBytes);
  if (setjmp(png_jmpbuf(reader.png()))) {
    const bool tooLarge = job.error.find("limit") != std::string::npos ||
                          job.warning.find("limit") != std::string::npos ||
                          job.error.find("out of memory") != std::string::npos;
    return mediaError(tooLarge ? MediaErrorKind::TooLarge : MediaErrorKind::Corrupt,
                      "PNG: " + job.error);
  }
  readHeader(reader.png(), reader.info(), job);
  if (job.headerOnly) return {};
  if (auto size = checkImageSize(job.info.pixelWidth, job.info.pixelHeight); !size) return size;
  readPixels(reader.png(), reader.info(), job);
  return {};
}

class PngDecoder : public ImageDecoder {
 public:
  PngDecoder(SharedBytes bytes, ImageInfo info) : bytes_(std::move(bytes)), info_(info) {}

  const ImageInfo& info() const override { return info_; }

  MediaExpected<QImage> decodeFrame(int index, int minLongSide) override {
    if (index != 0) return mediaError(MediaErrorKind::NotFound, "no such frame");
    PngJob job;
    job.minLongSide = minLongSide;
    job.data = reinterpret_cast<const unsigned char*>(bytes_->data());
    job.size = bytes_->size();
    if (auto status = runPng(job); !status) return status.error();
    return std::move(job.image);
  }

 private:
  SharedBytes bytes_;
  ImageInfo info_;
};

}  // namespace

MediaExpected<std::unique_ptr<ImageDecoder>> openPngDecoder(SharedBytes bytes) {
  PngJob job;
  job.data = reinterpret_cast<const unsigned char*>(bytes->data());
  job.size = bytes->size();
  job.headerOnly = true;
  if (auto status = runPng(job); !status) return status.error();
  if (auto size = checkImageSize(job.info.pixelWidth, job.info.pixelHeight); !size) {
    return size.error();
  }
  return std::unique_ptr<ImageDecoder>(std::make_unique<PngDecoder>(std::move(bytes), job.info));
}

}  // namespace ovra::platform::media
