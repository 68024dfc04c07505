// The plain helpers of the animated image: the image type told by the first bytes, the shared
// colour space, the EXIF orientation mapping and the forced decode that makes a frame ready
// to draw without a second decode on the main queue.
//
//   if (imageDataType(bytes) == QivImageTypeGIF) ...
//   QImage ready = QivCGImageCreateDecodedCopy(frame, true);   // null when it cannot be made
#pragma once

#include <QImage>
#include <cstdint>
#include <string_view>

class QColorSpace;

namespace ovra {

enum QivImageType : std::uint64_t {
  QivImageTypeUnknown = 0,
  QivImageTypeJPEG = 1,
  QivImageTypeJPEG2000 = 2,
  QivImageTypeTIFF = 3,
  QivImageTypeBMP = 4,
  QivImageTypeIcon = 5,  // Windows icons and cursors
  QivImageTypeAppleIcon = 6,
  QivImageTypeGIF = 7,
  QivImageTypePNG = 8,
  QivImageTypeWebP = 9,
};

// The type by the first 16 bytes; fewer than 16 give QivImageTypeUnknown.
QivImageType imageDataType(std::string_view data);
// The device RGB colour space, made once per process (safe under concurrent first calls).
const QColorSpace& QivCGColorSpaceGetDeviceRGB();
// EXIF orientation to the image orientation's number (0 up, 1 down, 2 left, 3 right, 4-7
// mirrored); 1 and every unknown value give up.
std::int64_t QivUIImageOrientationFromEXIFValue(std::int64_t value);
// A decoded copy of image: for display, redrawn into 32-bit premultiplied ARGB (alpha) or
// RGB (no alpha) in the device colour space; otherwise a copy of its pixel data in its own
// format. Null for a null or empty image.
QImage QivCGImageCreateDecodedCopy(const QImage& image, bool decodeForDisplay);

}  // namespace ovra
