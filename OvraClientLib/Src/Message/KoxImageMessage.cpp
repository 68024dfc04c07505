/*
 * Builds image messages and finds a picture's pixel size from its encoded header. A URI is first
 * sorted into remote or local; a local file is read, offered to one header reader per format, and
 * kept with its size if one of them recognises it. The readers index the bytes directly, so each
 * checks the length before it reads. The longer factory skips all measuring and trusts the
 * caller's numbers.
 */
#include "OvraClientLib/Src/Message/KoxImageMessage.h"

#include <cstddef>
#include <optional>
#include <utility>

#include "OvraClientLib/Common/Utils/KoxLibUtils.h"
#include "platform/foundation/Paths.h"

namespace ovra {

namespace {

// Stands in for both sides of a remote picture, which is not fetched here and so cannot be
// measured.
constexpr int kRemoteSide = 150;
// Local pictures larger than this are not read into memory.
constexpr std::size_t kMaxImageFileBytes = std::size_t{64} << 20;

struct PixelSize {
  std::int64_t width = 0;
  std::int64_t height = 0;
};

// The cast stops sign extension: where char is signed, 0xFF would otherwise become 0xFFFFFFFF and
// spoil the shifts and ORs built on it. There is no bounds check; callers make sure i is inside b.
std::uint32_t byteAt(std::string_view b, std::size_t i) { return static_cast<unsigned char>(b[i]); }
std::uint32_t be16(std::string_view b, std::size_t i) {
  return byteAt(b, i) << 8 | byteAt(b, i + 1);
}
std::uint32_t le16(std::string_view b, std::size_t i) {
  return byteAt(b, i + 1) << 8 | byteAt(b, i);
}
std::uint32_t be32(std::string_view b, std::size_t i) { return be16(b, i) << 16 | be16(b, i + 2); }
std::uint32_t le32(std::string_view b, std::size_t i) { return le16(b, i + 2) << 16 | le16(b, i); }

std::optional<PixelSize> pngSize(std::string_view b) {
  // 24 bytes cover the signature, the IHDR chunk head and both sides, the last read being bytes 20
  // to 23.
  if (b.size() < 24 || b.substr(0, 8) != "\x89PNG\r\n\x1a\n" || b.substr(12, 4) != "IHDR") {
    return std::nullopt;
  }
  return PixelSize{be32(b, 16), be32(b, 20)};
}

std::optional<PixelSize> gifSize(std::string_view b) {
  if (b.size() < 10 || (b.substr(0, 6) != "GIF87a" && b.substr(0, 6) != "GIF89a")) {
    return std::nullopt;
  }
  return PixelSize{le16(b, 6), le16(b, 8)};
}

std::optional<PixelSize> bmpSize(std::string_view b) {
  if (b.size() < 26 || b.substr(0, 2) != "BM") return std::nullopt;
  // The sides are signed in this format. A negative width passes through here and is turned down
  // by imageFromData.
  const auto w = static_cast<std::int32_t>(le32(b, 18));
  const auto h = static_cast<std::int32_t>(le32(b, 22));
  // A negative height marks rows stored top down, so -480 means 480 rows. Widening before the
  // negation keeps -2147483648 from overflowing.
  return PixelSize{w, h < 0 ? -static_cast<std::int64_t>(h) : h};
}

std::optional<PixelSize> webpSize(std::string_view b) {
  // 30 bytes serve all three chunk layouts, whose furthest read is byte 29.
  if (b.size() < 30 || b.substr(0, 4) != "RIFF" || b.substr(8, 4) != "WEBP") return std::nullopt;
  const std::string_view chunk = b.substr(12, 4);
  if (chunk == "VP8 " && b.substr(23, 3) == "\x9d\x01\x2a") {
    // The low 14 bits are the side; the top two hold a scaling hint and are masked off.
    return PixelSize{le16(b, 26) & 0x3FFF, le16(b, 28) & 0x3FFF};
  }
  if (chunk == "VP8L" && byteAt(b, 20) == 0x2F) {
    // Both sides are packed as 14-bit values less one: a width of 100 is stored as 99 in bits 0 to
    // 13, the height in bits 14 to 27.
    const std::uint32_t bits = le32(b, 21);
    return PixelSize{(bits & 0x3FFF) + 1, ((bits >> 14) & 0x3FFF) + 1};
  }
  if (chunk == "VP8X") {
    // Little-endian 24-bit values, also stored less one.
    const std::uint32_t w = byteAt(b, 24) | byteAt(b, 25) << 8 | byteAt(b, 26) << 16;
    const std::uint32_t h = byteAt(b, 27) | byteAt(b, 28) << 8 | byteAt(b, 29) << 16;
    return PixelSize{w + 1, h + 1};
  }
  return std::nullopt;
}

// Walks the JPEG markers up to the first start-of-frame.
std::optional<PixelSize> jpegSize(std::string_view b) {
  if (b.size() < 4 || byteAt(b, 0) != 0xFF || byteAt(b, 1) != 0xD8) return std::nullopt;
  std::size_t i = 2;
  // Four bytes are a marker and its length, so the reads up to i + 3 stay inside b.
  while (i + 4 <= b.size()) {
    if (byteAt(b, i) != 0xFF) return std::nullopt;
    const std::uint32_t marker = byteAt(b, i + 1);
    if (marker == 0xFF) {  // fill byte
      // Moves by one byte only, since the second 0xFF may itself begin the real marker.
      ++i;
      continue;
    }
    // These markers stand alone with no length field; reading one would take the next marker's
    // bytes for a length.
    if (marker == 0xD8 || marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) {
      i += 2;
      continue;
    }
    const std::uint32_t length = be16(b, i + 2);
    // The length counts its own two bytes, so a smaller value is malformed.
    if (length < 2) return std::nullopt;
    // C4, C8 and CC lie in the frame range but are not frame headers, so they are skipped like
    // other segments.
    const bool frame =
        marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
    if (frame) {
      if (i + 9 > b.size()) return std::nullopt;
      // Height comes before width in the segment: after FF C0 00 11 08, the bytes 00 F0 01 40 mean
      // 240 high and 320 wide.
      return PixelSize{be16(b, i + 7), be16(b, i + 5)};
    }
    if (marker == 0xD9 || marker == 0xDA) return std::nullopt;  // no frame before the scan
    // Adds the marker's two bytes to the length: a segment at 2 with length 16 leads to 20. A
    // length past the end simply ends the loop.
    i += 2 + length;
  }
  return std::nullopt;
}

std::optional<PixelSize> pixelSizeOf(std::string_view b) {
  // The first reader that knows the signature decides. The readers need identical signatures for
  // this list to compile.
  for (auto reader : {pngSize, jpegSize, gifSize, bmpSize, webpSize}) {
    if (auto size = reader(b)) return size;
  }
  return std::nullopt;
}

// PNG sides are read as unsigned 32-bit values and can exceed int; they are capped at 2147483647
// instead of wrapping negative.
int clampSide(std::int64_t side) { return side > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<int>(side); }

}  // namespace

bool isRemoteMediaUri(std::string_view uri) {
  return !KoxLibUtils::isBlankString(uri) && uri.size() >= 5 && uri.substr(0, 4) == "http";
}

std::shared_ptr<const KoxImageMessage::ImageData> KoxImageMessage::imageFromData(
    std::string bytes) {
  auto size = pixelSizeOf(bytes);
  if (!size || size->width <= 0 || size->height <= 0) return nullptr;
  auto image = std::make_shared<ImageData>();
  image->width = clampSide(size->width);
  image->height = clampSide(size->height);
  // Moved last, after the measuring that needs the bytes.
  image->bytes = std::move(bytes);
  return image;
}

std::shared_ptr<KoxImageMessage> KoxImageMessage::initMessageWithImageURI(std::string_view uri,
                                                                          std::string extra) {
  auto out = std::make_shared<KoxImageMessage>();
  if (isRemoteMediaUri(uri)) {
    out->thumbnailImageURL = std::string(uri);
    out->imageWidth = kRemoteSide;
    out->imageHeight = kRemoteSide;
  } else {
    out->localImageURL = std::string(uri);
    auto bytes = platform::readFile(std::string(uri), kMaxImageFileBytes);
    if (bytes) {
      // A file that was read but not recognised leaves image null and the sizes at 0, yet the
      // message still keeps its local path.
      out->image = imageFromData(std::move(*bytes));
      if (out->image) {
        out->imageWidth = out->image->width;
        out->imageHeight = out->image->height;
        out->imageSize = static_cast<std::int64_t>(out->image->bytes.size());
      }
    }
  }
  out->extra = std::move(extra);
  return out;
}

std::shared_ptr<KoxImageMessage> KoxImageMessage::initMessageWithImageURI(
    std::string_view uri, std::shared_ptr<const ImageData> image, int width, int height,
    std::int64_t size, std::string originUrl, std::string content, std::string extra) {
  auto out = std::make_shared<KoxImageMessage>();
  if (isRemoteMediaUri(uri)) {
    out->thumbnailImageURL = std::string(uri);
  } else {
    out->localImageURL = std::string(uri);
  }
  // May be null; width, height and size are stored as given and not compared with the image.
  out->image = std::move(image);
  out->imageWidth = width;
  out->imageHeight = height;
  out->imageSize = size;
  out->originImageURL = std::move(originUrl);
  out->content = std::move(content);
  out->extra = std::move(extra);
  return out;
}

const platform::FieldTable<KoxImageMessage>& KoxImageMessage::fields() {
  using M = KoxImageMessage;
  // image has no entry, so decoding restores the URLs and sizes but not the picture.
  static const auto table = platform::FieldTable<M>(KoxMessageContent::fields())
                                .field("originImageURL", &M::originImageURL)
                                .field("thumbnailImageURL", &M::thumbnailImageURL)
                                .field("localImageURL", &M::localImageURL)
                                .field("imageWidth", &M::imageWidth)
                                .field("imageHeight", &M::imageHeight)
                                .field("imageSize", &M::imageSize)
                                .field("content", &M::content)
                                .field("extra", &M::extra);
  return table;
}

}  // namespace ovra
