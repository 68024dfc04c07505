/*
 * Finds the orientation number in EXIF data and turns it into an ImageOrientation.
 * jpegExifOrientation walks a JPEG's segments to the EXIF one and hands its body to
 * exifOrientationFromTiff, which reads the byte order, follows the offset to the first directory
 * and searches its entries through TiffView. Broken data ends either search with no value;
 * orientationFromExif maps a number that was found.
 */
#include "platform/media/image/ExifReader.h"

#include <cstdint>

namespace ovra::platform::media {
namespace {

constexpr std::uint16_t kOrientationTag = 0x0112;
constexpr std::uint16_t kShortType = 3;
// An IFD lists its entries up front; more than this is not a real EXIF block.
constexpr std::uint32_t kMaxEntries = 1024;

class TiffView {
 public:
  TiffView(std::string_view data, bool bigEndian) : data_(data), bigEndian_(bigEndian) {}

  std::optional<std::uint16_t> u16(std::size_t at) const {
    // Subtracts from the size rather than adding to the offset, so a huge offset taken from the
    // file can't wrap around and pass.
    if (at > data_.size() || data_.size() - at < 2) return std::nullopt;
    const auto b0 = static_cast<std::uint8_t>(data_[at]);
    const auto b1 = static_cast<std::uint8_t>(data_[at + 1]);
    return static_cast<std::uint16_t>(bigEndian_ ? (b0 << 8) | b1 : (b1 << 8) | b0);
  }
  // Two u16 reads that differ in which half comes first: 00 00 00 08 big-endian and 08 00 00 00
  // little-endian both give 8.
  std::optional<std::uint32_t> u32(std::size_t at) const {
    auto hi = u16(bigEndian_ ? at : at + 2);
    auto lo = u16(bigEndian_ ? at + 2 : at);
    if (!hi || !lo) return std::nullopt;
    return (static_cast<std::uint32_t>(*hi) << 16) | *lo;
  }

 private:
  std::string_view data_;
  bool bigEndian_;
};

}  // namespace

std::optional<int> exifOrientationFromTiff(std::string_view block) {
  using namespace std::string_view_literals;
  // Offsets inside the block count from the byte order mark, so the prefix must go before any are
  // used.
  if (block.substr(0, 6) == "Exif\0\0"sv) block.remove_prefix(6);
  if (block.size() < 8) return std::nullopt;
  bool bigEndian = false;
  if (block.substr(0, 4) == "MM\0*"sv) {
    bigEndian = true;
  } else if (block.substr(0, 4) != "II*\0"sv) {
    return std::nullopt;
  }
  const TiffView tiff(block, bigEndian);
  const auto ifd = tiff.u32(4);
  if (!ifd) return std::nullopt;
  const auto count = tiff.u16(*ifd);
  if (!count || *count > kMaxEntries) return std::nullopt;
  for (std::uint32_t i = 0; i < *count; ++i) {
    // Entries of 12 bytes follow the 2-byte count: with the directory at 8, entry 0 starts at 10
    // and entry 1 at 22.
    const std::size_t entry = static_cast<std::size_t>(*ifd) + 2 + i * 12;
    const auto tag = tiff.u16(entry);
    if (!tag) return std::nullopt;
    if (*tag != kOrientationTag) continue;
    const auto type = tiff.u16(entry + 2);
    const auto value = tiff.u16(entry + 8);
    if (!type || *type != kShortType || !value) return std::nullopt;
    return *value;
  }
  return std::nullopt;
}

std::optional<int> jpegExifOrientation(std::string_view jpeg) {
  using namespace std::string_view_literals;
  if (jpeg.size() < 4 || jpeg.substr(0, 2) != "\xff\xd8"sv) return std::nullopt;
  std::size_t at = 2;
  while (at + 4 <= jpeg.size()) {
    if (static_cast<std::uint8_t>(jpeg[at]) != 0xFF) return std::nullopt;
    const auto marker = static_cast<std::uint8_t>(jpeg[at + 1]);
    if (marker == 0xFF) {  // fill byte
      ++at;
      continue;
    }
    if (marker == 0xDA || marker == 0xD9) return std::nullopt;  // scan data or the end
    const std::size_t length =
        (static_cast<std::uint8_t>(jpeg[at + 2]) << 8) | static_cast<std::uint8_t>(jpeg[at + 3]);
    // The length counts its own two bytes, so less than 2 would wrap length - 2 below. At offset 2
    // with length 16, the body is the 14 bytes from 6 and the next segment starts at 20.
    if (length < 2 || at + 2 + length > jpeg.size()) return std::nullopt;
    const std::string_view body = jpeg.substr(at + 4, length - 2);
    // APP1 also carries other data such as XMP, so a segment without the EXIF prefix is passed
    // over.
    if (marker == 0xE1 && body.substr(0, 6) == "Exif\0\0"sv) return exifOrientationFromTiff(body);
    at += 2 + length;
  }
  return std::nullopt;
}

ImageOrientation orientationFromExif(int value) {
  switch (value) {
    case 2:
      return ImageOrientation::UpMirrored;
    case 3:
      return ImageOrientation::Down;
    case 4:
      return ImageOrientation::DownMirrored;
    case 5:
      return ImageOrientation::LeftMirrored;
    case 6:
      return ImageOrientation::Right;
    case 7:
      return ImageOrientation::RightMirrored;
    case 8:
      return ImageOrientation::Left;
    default:
      return ImageOrientation::Up;
  }
}

}  // namespace ovra::platform::media
