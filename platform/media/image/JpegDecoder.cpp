// JPEG through TurboJPEG: headers first (size caps before any pixel buffer), DCT scaling for
// thumbnails, a bound on progressive scans, and the EXIF orientation from APP1.
#include <turbojpeg.h>

#include <QImage>
#include <QtEndian>
#include <cstring>
#include <limits>
#include <memory>

#include "platform/media/image/ExifReader.h"
#include "platform/media/image/ImageDecoder.h"
#include "platform/media/image/TurboJpegHandle.h"

namespace ovra::platform::media {
namespace {

// The smallest DCT scaling whose longer side still reaches minLongSide.
tjscalingfactor pickScale(int width, int height, int minLongSide) {
  tjscalingfactor best{1, 1};
  if (minLongSide <= 0) return best;
  int count = 0;
  const tjscalingfactor* factors = tjGetScalingFactors(&count);
  long long bestSide = std::max(width, height);
  for (int i = 0; factors && i < count; ++i) {
    const long long side = std::max(TJSCALED(width, factors[i]), TJSCALED(height, factors[i]));
    if (side >= minLongSide && side < bestSide) {
      bestSide = side;
      best = factors[i];
    }
  }
  return best;
}

// Adobe CMYK JPEGs store inverted ink values.
void cmykToRgb(const unsigned char* cmyk, QImage& out) {
  for (int y = 0; y < out.height(); ++y) {
    auto* row = reinterpret_cast<QRgb*>(out.scanLine(y));
    for (int x = 0; x < out.width(); ++x, cmyk += 4) {
      const int k = cmyk[3];
      row[x] = qRgb(cmyk[0] * k / 255, cmyk[1] * k / 255, cmyk[2] * k / 255);
    }
  }
}

class JpegDecoder : public ImageDecoder {
 public:
  JpegDecoder(SharedBytes bytes, TurboJpegHandle handle, ImageInfo info, int colorspace)
      : bytes_(std::move(bytes)),
        handle_(std::move(handle)),
        info_(info),
        colorspace_(colorspace) {}

  const ImageInfo& info() const override { return info_; }

  MediaExpected<QImage> decodeFrame(int index, int minLongSide) override {
    if (index != 0) return mediaError(MediaErrorKind::NotFound, "no such frame");
    const tjscalingfactor scale = pickScale(info_.pixelWidth, info_.pixelHeight, minLongSide);
    const int width = TJSCALED(info_.pixelWidth, scale);
    const int height = TJSCALED(info_.pixelHeight, scale);
    const bool cmyk = colorspace_ == TJCS_CMYK || colorspace_ == TJCS_YCCK;
    QImage out(width, height, QImage::Format_RGB32);
    if (out.isNull()) return mediaError(MediaErrorKind::TooLarge, "out of memory for JPEG");
    std::unique_ptr<unsigned char[]> cmykPixels;
    unsigned char* target = out.bits();
    int pitch = static_cast<int>(out.bytesPerLine());
    int pixelFormat = Q_BYTE_ORDER == Q_LITTLE_ENDIAN ? TJPF_BGRX : TJPF_XRGB;
    if (cmyk) {
      cmykPixels.reset(new (std::nothrow) unsigned char[std::size_t(width) * height * 4]);
      if (!cmykPixels) return mediaError(MediaErrorKind::TooLarge, "out of memory for JPEG");
      target = cmykPixels.get();
      pitch = width * 4;
      pixelFormat = TJPF_CMYK;
    }
    const auto* data = reinterpret_cast<const unsigned char*>(bytes_->data());
    if (tjDecompress2(handle_.get(), data, bytes_->size(), target, width, pitch, height,
                      pixelFormat, TJFLAG_LIMITSCANS) != 0) {
      const bool warning = tjGetErrorCode(handle_.get()) == TJERR_WARNING;
      const char* text = tjGetErrorStr2(handle_.get());
      // Warnings cover harmless oddities too; a cut file is the one we refuse.
      if (!warning || (text && std::strstr(text, "Premature end"))) {
        return mediaError(MediaErrorKind::Corrupt, std::string("JPEG: ") + (text ? text : "?"));
      }
    }
    if (cmyk) cmykToRgb(cmykPixels.get(), out);
    return out;
  }

 private:
  SharedBytes bytes_;
  TurboJpegHandle handle_;
  ImageInfo info_;
  int colorspace_;
};

}  // namespace

MediaExpected<std::unique_ptr<ImageDecoder>> openJpegDecoder(SharedBytes bytes) {
  TurboJpegHandle handle(tjInitDecompress());
  if (!handle) return mediaError(MediaErrorKind::Io, "TurboJPEG unavailable");
  if (bytes->size() > std::numeric_limits<unsigned long>::max()) {
    return mediaError(MediaErrorKind::TooLarge, "JPEG too large");
  }
  int width = 0, height = 0, subsampling = 0, colorspace = 0;
  const auto* data = reinterpret_cast<const unsigned char*>(bytes->data());
  if (tjDecompressHeader3(handle.get(), data, bytes->size(), &width, &height, &subsampling,
                          &colorspace) != 0) {
    return mediaError(MediaErrorKind::Corrupt,
                      std::string("JPEG header: ") + tjGetErrorStr2(handle.get()));
  }
  if (auto size = checkImageSize(width, height); !size) return size.error();
  ImageInfo info;
  info.format = ImageFormat::JPEG;
  info.pixelWidth = width;
  info.pixelHeight = height;
  info.frameCount = 1;
  if (auto tag = jpegExifOrientation(*bytes)) info.orientation = orientationFromExif(*tag);
  return std::unique_ptr<ImageDecoder>(
      std::make_unique<JpegDecoder>(std::move(bytes), std::move(handle), info, colorspace));
}

}  // namespace ovra::platform::media
