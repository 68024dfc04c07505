// The encoded image formats platform/media knows, told apart by their first bytes (never by a
// file name), each with the extension a file of that format should carry.
//
//   ImageFormat f = sniffImageFormat(bytes);
//   if (f == ImageFormat::Unknown) return;            // not an image we recognise
//   path += preferredExtension(f);                    // ".jpg", ".png", ...
#pragma once

#include <string_view>

namespace ovra::platform::media {

enum class ImageFormat {
  Unknown,
  JPEG,
  PNG,
  GIF,
  WebP,
  HEIF,
  TIFF,
  BMP,
  ICO,  // Windows icons and cursors
  ICNS,
  JPEG2000,
};

// The format of encoded data by its signature; Unknown for fewer than 16 bytes.
ImageFormat sniffImageFormat(std::string_view bytes);
// ".jpg", ".png", ".gif", ".webp", ".heic", ".tiff", ".bmp", ".ico", ".icns", ".jp2"; "" for
// Unknown.
std::string_view preferredExtension(ImageFormat format);
// A short name for error texts and dumps ("JPEG", "PNG", ...).
std::string_view formatName(ImageFormat format);

}  // namespace ovra::platform::media
