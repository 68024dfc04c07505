/*
 * Turns decoded pictures into JPEG, PNG or WebP bytes held in memory. Each encoder refuses a null
 * picture, takes its upright pixels, and copies the finished output into a std::string before the
 * buffer behind it goes. JPEG and WebP first convert to the pixel layout their library is told to
 * expect. An animation is fed to one encoder frame by frame with rising timestamps, then closed by
 * an end mark. The thumbnail path decodes and scales first and then goes through jpeg(). No state
 * is kept between calls.
 */
#include "platform/media/image/ImageEncoder.h"

#include <turbojpeg.h>
#include <webp/encode.h>
#include <webp/mux.h>

#include <QBuffer>
#include <QImage>
#include <algorithm>
#include <cmath>
#include <memory>

#include "platform/media/image/AnimatedImage.h"
#include "platform/media/image/ImageScaler.h"
#include "platform/media/image/ImageSource.h"
#include "platform/media/image/TurboJpegHandle.h"

namespace ovra::platform::media {
namespace {

// Format_RGB32 is a 32-bit word with blue in its lowest byte, so memory reads B, G, R, X on a
// little-endian machine and X, R, G, B on a big-endian one. The wrong choice would swap colour
// channels.
constexpr int kTjPixelFormat = Q_BYTE_ORDER == Q_LITTLE_ENDIAN ? TJPF_BGRX : TJPF_XRGB;

MediaError nullImage() { return mediaError(MediaErrorKind::Refused, "no image to encode"); }

// Both libraries count quality up to 100: 0.85 becomes 85, and 1.7 is cut to 100.
float percent(double quality) { return static_cast<float>(std::clamp(quality, 0.0, 1.0) * 100); }

// Format_ARGB32 carries straight alpha, as libwebp takes it; premultiplied pixels would come out
// too dark where they are translucent.
QImage uprightArgb(const Image& image) {
  return image.uprightPixels().convertToFormat(QImage::Format_ARGB32);
}

struct AnimEncoderCloser {
  void operator()(WebPAnimEncoder* e) const { WebPAnimEncoderDelete(e); }
};

MediaStatus addWebpFrame(WebPAnimEncoder* encoder, const QImage& pixels, int timestampMs,
                         const WebPConfig& config) {
  WebPPicture picture;
  if (!WebPPictureInit(&picture)) return mediaError(MediaErrorKind::Io, "libwebp mismatch");
  // Must be set before the import, which otherwise converts to YUV with reduced colour resolution
  // and would spoil lossless frames.
  picture.use_argb = 1;
  picture.width = pixels.width();
  picture.height = pixels.height();
  const bool imported =
      WebPPictureImportBGRA(&picture, pixels.constBits(), int(pixels.bytesPerLine()));
  const bool added = imported && WebPAnimEncoderAdd(encoder, &picture, timestampMs, &config);
  // Reached whether or not the import and the add worked, so the picture's buffer is released on
  // both paths.
  WebPPictureFree(&picture);
  if (!added) return mediaError(MediaErrorKind::Io, "WebP frame not encoded");
  return {};
}

}  // namespace

MediaExpected<std::string> ImageEncoder::jpeg(const Image& image, double quality) {
  if (image.isNull()) return nullImage();
  const QImage pixels = image.uprightPixels().convertToFormat(QImage::Format_RGB32);
  TurboJpegHandle handle(tjInitCompress());
  if (!handle) return mediaError(MediaErrorKind::Io, "TurboJPEG unavailable");
  unsigned char* out = nullptr;
  unsigned long size = 0;
  // TurboJPEG takes 1 to 100, so a quality of 0.004, which rounds to 0, is raised to 1.
  const int q = std::clamp(int(std::lround(percent(quality))), 1, 100);
  const int rc =
      tjCompress2(handle.get(), pixels.constBits(), pixels.width(), int(pixels.bytesPerLine()),
                  pixels.height(), kTjPixelFormat, &out, &size, TJSAMP_420, q, 0);
  // TurboJPEG allocates the buffer because out starts as null. It is owned before the result is
  // checked, so the error return frees it too.
  std::unique_ptr<unsigned char, decltype(&tjFree)> owned(out, &tjFree);
  if (rc != 0 || !out) {
    return mediaError(MediaErrorKind::Io, std::string("JPEG: ") + tjGetErrorStr2(handle.get()));
  }
  return std::string(reinterpret_cast<const char*>(out), size);
}

MediaExpected<std::string> ImageEncoder::png(const Image& image) {
  if (image.isNull()) return nullImage();
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  if (!image.uprightPixels().save(&buffer, "PNG")) {
    return mediaError(MediaErrorKind::Io, "PNG not encoded");
  }
  return bytes.toStdString();
}

MediaExpected<std::string> ImageEncoder::webp(const Image& image, double quality, bool lossless) {
  if (image.isNull()) return nullImage();
  const QImage pixels = uprightArgb(image);
  uint8_t* out = nullptr;
  const int stride = int(pixels.bytesPerLine());
  // Both calls report failure as size 0. The lossless one takes no quality, so that argument has
  // no effect there.
  const size_t size = lossless ? WebPEncodeLosslessBGRA(pixels.constBits(), pixels.width(),
                                                        pixels.height(), stride, &out)
                               : WebPEncodeBGRA(pixels.constBits(), pixels.width(), pixels.height(),
                                                stride, percent(quality), &out);
  std::unique_ptr<uint8_t, decltype(&WebPFree)> owned(out, &WebPFree);
  if (size == 0 || !out) return mediaError(MediaErrorKind::Io, "WebP not encoded");
  return std::string(reinterpret_cast<const char*>(out), size);
}

MediaExpected<std::string> ImageEncoder::animatedWebp(const AnimatedImage& image, double quality,
                                                      bool lossless) {
  if (image.isNull()) return nullImage();
  const QImage first = uprightArgb(image.firstFrame());
  WebPAnimEncoderOptions options;
  WebPConfig config;
  if (!WebPAnimEncoderOptionsInit(&options) || !WebPConfigInit(&config)) {
    return mediaError(MediaErrorKind::Io, "libwebp mismatch");
  }
  options.anim_params.loop_count = image.loopCount();
  config.lossless = lossless ? 1 : 0;
  // With lossless set, libwebp reads this as compression effort rather than picture quality.
  config.quality = percent(quality);
  std::unique_ptr<WebPAnimEncoder, AnimEncoderCloser> encoder(
      WebPAnimEncoderNew(first.width(), first.height(), &options));
  if (!encoder) return mediaError(MediaErrorKind::Io, "WebP animation not started");
  // Seconds are summed and only the sum is rounded, so rounding errors do not pile up: three
  // frames of 0.0333 s start at 0, 33 and 67 ms, and the animation ends at 100 ms.
  double elapsed = 0;
  for (int i = 0; i < image.frameCount(); ++i) {
    QImage pixels = i == 0 ? first : uprightArgb(image.frame(i));
    // The encoder's canvas is fixed by the first frame, and it rejects a frame of another size.
    if (pixels.size() != first.size()) pixels = scaledTo(pixels, first.width(), first.height());
    const int timestamp = int(std::lround(elapsed * 1000));
    if (auto status = addWebpFrame(encoder.get(), pixels, timestamp, config); !status) {
      return status.error();
    }
    elapsed += image.duration(i);
  }
  WebPData data;
  WebPDataInit(&data);
  // A timestamp marks where a frame starts, so the null frame is what gives the last one its
  // duration. It must come after every real frame and before the assembly.
  const bool done =
      WebPAnimEncoderAdd(encoder.get(), nullptr, int(std::lround(elapsed * 1000)), nullptr) &&
      WebPAnimEncoderAssemble(encoder.get(), &data);
  // Copied before WebPDataClear frees the bytes; an empty string stands for failure below.
  std::string out = done ? std::string(reinterpret_cast<const char*>(data.bytes), data.size) : "";
  WebPDataClear(&data);
  if (out.empty()) return mediaError(MediaErrorKind::Io, "WebP animation not encoded");
  return out;
}

std::optional<std::string> ImageEncoder::thumbnailJpeg(std::string_view bytes, int width,
                                                       int height, double quality) {
  if (width <= 0 || height <= 0) return std::nullopt;
  auto source = ImageSource::fromData(std::string(bytes));
  if (!source) return std::nullopt;
  // The longer side asked for bounds the decode: 198 x 264 asks for 264.
  auto upright = source->thumbnail(std::max(width, height));
  if (!upright) return std::nullopt;
  const QSizeF shown = upright->size();
  // An upright picture of 264 x 198 asked for as 198 x 264 is wide where the request is tall, so
  // the request becomes 264 x 198. A square on either side has no direction to compare and is left
  // alone.
  const bool transposed = (shown.width() > shown.height()) != (width > height) &&
                          shown.width() != shown.height() && width != height;
  if (transposed) std::swap(width, height);
  auto encoded = jpeg(Image(scaledTo(upright->pixels(), width, height)), quality);
  if (!encoded) return std::nullopt;
  return std::move(*encoded);
}

}  // namespace ovra::platform::media
