// TIFF, BMP, ICO and ICNS through Qt's image readers, with Qt's allocation limit set to our
// pixel cap and the header's size checked before reading. Icon files hold several pictures:
// the largest one within the caps is shown.
#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QImageReader>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "platform/media/MediaLimits.h"
#include "platform/media/image/ImageDecoder.h"

namespace ovra::platform::media {
namespace {

void setAllocationLimit() {
  static std::once_flag once;
  std::call_once(once, [] {
    constexpr long long kBytes = MediaLimits::kMaxImagePixels * 4;
    QImageReader::setAllocationLimit(static_cast<int>((kBytes + (1 << 20) - 1) >> 20));
  });
}

std::uint32_t le32(const std::string& b, std::size_t at) {
  if (b.size() < at + 4) return 0;
  return std::uint32_t(std::uint8_t(b[at])) | std::uint32_t(std::uint8_t(b[at + 1])) << 8 |
         std::uint32_t(std::uint8_t(b[at + 2])) << 16 |
         std::uint32_t(std::uint8_t(b[at + 3])) << 24;
}

// Qt's reader fills the rows of a cut uncompressed bitmap with black instead of failing.
bool bitmapIsCut(const std::string& bytes, QSize size) {
  constexpr std::size_t kInfoHeader = 14;
  if (bytes.size() < kInfoHeader + 20 || bytes.compare(0, 2, "BM") != 0) return false;
  const std::uint32_t pixelOffset = le32(bytes, 10);
  const unsigned bitsPerPixel = std::uint8_t(bytes[28]) | std::uint8_t(bytes[29]) << 8;
  const std::uint32_t compression = le32(bytes, 30);
  if (le32(bytes, kInfoHeader) < 40 || (compression != 0 && compression != 3)) return false;
  const std::uint64_t stride = (std::uint64_t(size.width()) * bitsPerPixel + 31) / 32 * 4;
  return bytes.size() < pixelOffset + stride * std::uint64_t(size.height());
}

const char* qtFormat(ImageFormat format) {
  switch (format) {
    case ImageFormat::TIFF:
      return "tiff";
    case ImageFormat::BMP:
      return "bmp";
    case ImageFormat::ICO:
      return "ico";
    case ImageFormat::ICNS:
      return "icns";
    default:
      return "";
  }
}

class QtImageDecoder : public ImageDecoder {
 public:
  QtImageDecoder(SharedBytes bytes, ImageFormat format, ImageInfo info, int imageNumber)
      : bytes_(std::move(bytes)), format_(format), info_(info), imageNumber_(imageNumber) {}

  const ImageInfo& info() const override { return info_; }

  MediaExpected<QImage> decodeFrame(int index, int) override {
    if (index != 0) return mediaError(MediaErrorKind::NotFound, "no such frame");
    const QByteArray data = QByteArray::fromRawData(bytes_->data(), qsizetype(bytes_->size()));
    QBuffer buffer;
    buffer.setData(data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, qtFormat(format_));
    reader.setAutoTransform(false);
    if (imageNumber_ > 0 && !reader.jumpToImage(imageNumber_)) {
      return mediaError(MediaErrorKind::Corrupt, std::string(formatName(format_)) + " unreadable");
    }
    if (format_ == ImageFormat::BMP &&
        bitmapIsCut(*bytes_, QSize(info_.pixelWidth, info_.pixelHeight))) {
      return mediaError(MediaErrorKind::Corrupt, "BMP: pixel data cut short");
    }
    QImage image = reader.read();
    if (image.isNull() || image.width() != info_.pixelWidth ||
        image.height() != info_.pixelHeight) {
      return mediaError(MediaErrorKind::Corrupt, std::string(formatName(format_)) + ": " +
                                                     reader.errorString().toStdString());
    }
    return image.convertToFormat(image.hasAlphaChannel() ? QImage::Format_ARGB32
                                                         : QImage::Format_RGB32);
  }

 private:
  SharedBytes bytes_;
  ImageFormat format_;
  ImageInfo info_;
  int imageNumber_;
};

}  // namespace

MediaExpected<std::unique_ptr<ImageDecoder>> openQtImageDecoder(SharedBytes bytes,
                                                                ImageFormat format) {
  setAllocationLimit();
  const QByteArray data = QByteArray::fromRawData(bytes->data(), qsizetype(bytes->size()));
  QBuffer buffer;
  buffer.setData(data);
  buffer.open(QIODevice::ReadOnly);
  QImageReader reader(&buffer, qtFormat(format));
  if (!reader.canRead()) {
    return mediaError(MediaErrorKind::Corrupt, std::string(formatName(format)) + " unreadable");
  }
  // Icons: the largest picture inside the caps; other formats: the first.
  const int count = format == ImageFormat::ICO || format == ImageFormat::ICNS
                        ? std::max(1, reader.imageCount())
                        : 1;
  int best = -1;
  QSize bestSize;
  MediaStatus firstError;
  for (int i = 0; i < count; ++i) {
    if (i > 0 && !reader.jumpToImage(i)) break;
    const QSize size = reader.size();
    if (auto ok = checkImageSize(size.width(), size.height()); !ok) {
      if (firstError.ok()) firstError = ok;
      continue;
    }
    if (best < 0 || size.width() * size.height() > bestSize.width() * bestSize.height()) {
      best = i;
      bestSize = size;
    }
  }
  if (best < 0) {
    if (!firstError.ok()) return firstError.error();
    return mediaError(MediaErrorKind::Corrupt, std::string(formatName(format)) + " unreadable");
  }
  ImageInfo info;
  info.format = format;
  info.pixelWidth = bestSize.width();
  info.pixelHeight = bestSize.height();
  info.frameCount = 1;
  return std::unique_ptr<ImageDecoder>(
      std::make_unique<QtImageDecoder>(std::move(bytes), format, info, best));
}

}  // namespace ovra::platform::media
