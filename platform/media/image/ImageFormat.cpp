/*
 * Names the format of encoded bytes by comparing their start with fixed signatures, and maps that
 * format to an extension or a display name. The signature tests run in order and the first match
 * wins. Nothing beyond the signature is looked at, so a match does not promise that the data
 * decodes. The returned texts are views of string literals and stay valid for the whole run.
 */
#include "platform/media/image/ImageFormat.h"

#include <array>
#include <cstdint>

namespace ovra::platform::media {
namespace {

constexpr std::size_t kSniffBytes = 16;

// The size test comes first because substr throws when at lies past the end.
bool startsWith(std::string_view bytes, std::string_view prefix, std::size_t at = 0) {
  return bytes.size() >= at + prefix.size() && bytes.substr(at, prefix.size()) == prefix;
}

// ISO base media files of the HEIF family name their brand right after "ftyp".
bool isHeifBrand(std::string_view brand) {
  static constexpr std::array<std::string_view, 10> kBrands = {
      "heic", "heix", "hevc", "hevx", "heim", "heis", "hevm", "hevs", "mif1", "msf1"};
  for (std::string_view b : kBrands) {
    if (brand == b) return true;
  }
  return false;
}

bool isBitmapFamily(std::string_view two) {
  static constexpr std::array<std::string_view, 6> kSignatures = {"BA", "BM", "IC",
                                                                  "PI", "CI", "CP"};
  for (std::string_view s : kSignatures) {
    if (two == s) return true;
  }
  return false;
}

}  // namespace

ImageFormat sniffImageFormat(std::string_view bytes) {
  using namespace std::string_view_literals;
  if (bytes.size() < kSniffBytes) return ImageFormat::Unknown;
  if (startsWith(bytes, "MM\0*"sv) || startsWith(bytes, "II*\0"sv)) return ImageFormat::TIFF;
  // The sv suffix keeps the zero bytes. As a plain C string this signature would end at its first
  // zero, become empty and match all input.
  if (startsWith(bytes, "\0\0\1\0"sv) || startsWith(bytes, "\0\0\2\0"sv)) return ImageFormat::ICO;
  if (startsWith(bytes, "icns")) return ImageFormat::ICNS;
  if (startsWith(bytes, "GIF8")) return ImageFormat::GIF;
  if (startsWith(bytes, "\x89PNG\r\n\x1a\n"sv)) return ImageFormat::PNG;
  // Bytes 4 to 7 hold the RIFF size and are skipped; other RIFF files, such as WAV, fail the
  // second test.
  if (startsWith(bytes, "RIFF") && startsWith(bytes, "WEBP", 8)) return ImageFormat::WebP;
  // Two letters are a weak signature: text of 16 bytes or more that begins with "PI" is reported
  // as BMP too.
  if (isBitmapFamily(bytes.substr(0, 2))) return ImageFormat::BMP;
  // This is a bare JPEG 2000 codestream; the boxed file form is matched below, after its four-byte
  // box length.
  if (startsWith(bytes, "\xff\x4f"sv)) return ImageFormat::JPEG2000;
  if (startsWith(bytes, "\xff\xd8\xff"sv)) return ImageFormat::JPEG;
  // Only the major brand is compared, so a file that lists a HEIF brand merely among its
  // compatible ones is not matched.
  if (startsWith(bytes, "ftyp", 4) && isHeifBrand(bytes.substr(8, 4))) return ImageFormat::HEIF;
  if (startsWith(bytes, "jP  \r"sv, 4)) return ImageFormat::JPEG2000;
  return ImageFormat::Unknown;
}

std::string_view preferredExtension(ImageFormat format) {
  switch (format) {
    case ImageFormat::JPEG:
      return ".jpg";
    case ImageFormat::PNG:
      return ".png";
    case ImageFormat::GIF:
      return ".gif";
    case ImageFormat::WebP:
      return ".webp";
    case ImageFormat::HEIF:
      return ".heic";
    case ImageFormat::TIFF:
      return ".tiff";
    case ImageFormat::BMP:
      return ".bmp";
    case ImageFormat::ICO:
      return ".ico";
    case ImageFormat::ICNS:
      return ".icns";
    case ImageFormat::JPEG2000:
      return ".jp2";
    // With no default label, compilers that warn about unhandled enum values can point out a
    // format added without an extension.
    case ImageFormat::Unknown:
      break;
  }
  return "";
}

std::string_view formatName(ImageFormat format) {
  switch (format) {
    case ImageFormat::JPEG:
      return "JPEG";
    case ImageFormat::PNG:
      return "PNG";
    case ImageFormat::GIF:
      return "GIF";
    case ImageFormat::WebP:
      return "WebP";
    case ImageFormat::HEIF:
      return "HEIF";
    case ImageFormat::TIFF:
      return "TIFF";
    case ImageFormat::BMP:
      return "BMP";
    case ImageFormat::ICO:
      return "ICO";
    case ImageFormat::ICNS:
      return "ICNS";
    case ImageFormat::JPEG2000:
      return "JPEG 2000";
    case ImageFormat::Unknown:
      break;
  }
  // Unlike the extension, the name is never empty, so a message built from it still reads.
  return "unknown";
}

}  // namespace ovra::platform::media
