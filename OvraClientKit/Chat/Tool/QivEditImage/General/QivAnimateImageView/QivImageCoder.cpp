/*
 * Helpers for image data and pixels that keep no state between calls: telling a format from its
 * leading bytes, mapping EXIF orientations, and copying an image into memory of its own. The copy
 * either keeps the pixel format or redraws the image in a 32-bit format for display.
 */
#include "OvraClientKit/Chat/Tool/QivEditImage/General/QivAnimateImageView/QivImageCoder.h"

#include <QColorSpace>
#include <QPainter>
#include <algorithm>
#include <array>
#include <cstring>

namespace ovra {
namespace {

// The size is checked first, as substr throws when the offset lies past the end.
bool startsWith(std::string_view data, std::size_t at, std::string_view bytes) {
  return data.size() >= at + bytes.size() && data.substr(at, bytes.size()) == bytes;
}

}  // namespace

QivImageType imageDataType(std::string_view data) {
  if (data.size() < 16) return QivImageTypeUnknown;
  using namespace std::string_view_literals;
  // The sv suffix keeps the length of the literal; as plain C strings, signatures with a zero byte
  // would be cut short at it.
  if (startsWith(data, 0, "MM\0*"sv) || startsWith(data, 0, "II*\0"sv)) return QivImageTypeTIFF;
  if (startsWith(data, 0, "\0\0\1\0"sv) || startsWith(data, 0, "\0\0\2\0"sv))
    return QivImageTypeIcon;
  if (startsWith(data, 0, "icns"sv)) return QivImageTypeAppleIcon;
  if (startsWith(data, 0, "GIF8"sv)) return QivImageTypeGIF;
  if (startsWith(data, 0, "\x89PNG"sv) && startsWith(data, 4, "\r\n\x1a\n"sv))
    return QivImageTypePNG;
  if (startsWith(data, 0, "RIFF"sv) && startsWith(data, 8, "WEBP"sv)) return QivImageTypeWebP;
  // The bitmap family and JPEG 2000 are told by their first two bytes.
  static constexpr std::array<std::string_view, 6> kBitmap = {"BA"sv, "BM"sv, "IC"sv,
                                                              "PI"sv, "CI"sv, "CP"sv};
  // Two bytes are a weak test: any data that begins with one of these pairs counts as a bitmap.
  for (std::string_view sig : kBitmap) {
    if (startsWith(data, 0, sig)) return QivImageTypeBMP;
  }
  if (startsWith(data, 0, "\xff\x4f"sv)) return QivImageTypeJPEG2000;
  if (startsWith(data, 0, "\xff\xd8\xff"sv)) return QivImageTypeJPEG;
  if (startsWith(data, 4, "jP  \r"sv)) return QivImageTypeJPEG2000;
  return QivImageTypeUnknown;
}

const QColorSpace& QivCGColorSpaceGetDeviceRGB() {
  static const QColorSpace space(QColorSpace::SRgb);
  return space;
}

// Maps EXIF orientation 1 to 8 to the raw values of UIImageOrientation, so 6 becomes 3 (right). 1
// and values out of range give 0 (up).
std::int64_t QivUIImageOrientationFromEXIFValue(std::int64_t value) {
  switch (value) {
    case 2:
      return 4;
    case 3:
      return 1;
    case 4:
      return 5;
    case 5:
      return 6;
    case 6:
      return 3;
    case 7:
      return 7;
    case 8:
      return 2;
    default:
      return 0;
  }
}

// Returns a null image for empty input or when memory for the copy can't be had.
QImage QivCGImageCreateDecodedCopy(const QImage& image, bool decodeForDisplay) {
  if (image.isNull() || image.width() == 0 || image.height() == 0) return QImage();
  if (!decodeForDisplay) {
    if (image.bytesPerLine() == 0) return QImage();
    QImage copy(image.width(), image.height(), image.format());
    if (copy.isNull()) return QImage();
    // Row by row: the source's rows may be padded (an image over outside memory), the copy's
    // are Qt's own; each side is read and written with its own stride.
    const auto rowBytes =
        static_cast<std::size_t>(std::min(image.bytesPerLine(), copy.bytesPerLine()));
    for (int y = 0; y < image.height(); ++y) {
      std::memcpy(copy.scanLine(y), image.constScanLine(y), rowBytes);
    }
    // Indexed formats hold only indexes in their pixels, so the colours would be lost without the
    // table.
    copy.setColorTable(image.colorTable());
    copy.setColorSpace(image.colorSpace());
    return copy;
  }
  const bool alpha = image.hasAlphaChannel();
  QImage context(image.width(), image.height(),
                 alpha ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32);
  if (context.isNull()) return QImage();
  context.fill(Qt::transparent);
  {
    // The inner scope ends the painter before the image it paints on is changed and returned.
    QPainter painter(&context);
    // Source mode replaces the pixels, alpha included, instead of blending them.
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.drawImage(QPointF(0, 0), image);
  }
  // This labels the pixels as sRGB; it converts no values.
  context.setColorSpace(QivCGColorSpaceGetDeviceRGB());
  return context;
}

}  // namespace ovra
