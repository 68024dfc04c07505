// Reads the one EXIF field the image layer needs, the orientation, from the places formats
// keep it: a TIFF block (PNG eXIf, WebP EXIF, HEIF Exif items) or a JPEG's APP1 segment.
// Every offset is checked against the data; malformed blocks give no value.
//
//   if (auto tag = jpegExifOrientation(bytes)) image = Image(pixels, 1, orientationFromExif(*tag));
#pragma once

#include <optional>
#include <string_view>

#include "platform/ui/Image.h"

namespace ovra::platform::media {

// The orientation tag (1-8 in valid files, other numbers passed on) of a TIFF-structured
// block ("II*\0" or "MM\0*" first); a block that starts with "Exif\0\0" is accepted too.
std::optional<int> exifOrientationFromTiff(std::string_view block);
// The orientation tag of a JPEG's first EXIF APP1 segment (markers before the first scan).
std::optional<int> jpegExifOrientation(std::string_view jpeg);
// EXIF value to the pixel orientation: 2 up mirrored, 3 down, 4 down mirrored, 5 left
// mirrored, 6 right, 7 right mirrored, 8 left; 1 and every other value up.
ImageOrientation orientationFromExif(int value);

}  // namespace ovra::platform::media
