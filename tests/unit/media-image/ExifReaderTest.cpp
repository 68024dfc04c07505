/*
 * Checks reading the orientation entry from a bare TIFF block and from a whole JPEG, and turning
 * its number into an ImageOrientation. The tests share one handmade block, taken whole for the
 * good case and spliced with damaged prefixes for the bad ones.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/media/image/ExifReader.h"
#include "tests/support/media/ImageFixtures.h"

namespace ovra::platform::media {
namespace {

using namespace std::string_literals;

// A big-endian TIFF block with one orientation entry.
std::string bigEndianBlock(int value) {
  // The s suffix keeps the embedded zero bytes. The value is a two-byte SHORT at the front of a
  // four-byte field, so two padding bytes and a zero next-IFD offset follow it: 26 bytes in all.
  return "MM\0*\0\0\0\x08\0\x01\x01\x12\0\x03\0\0\0\x01"s + char(0) + char(value) + "\0\0\0\0\0\0"s;
}

TEST(ExifReader, ReadsTheOrientationOfBothByteOrders) {
  EXPECT_EQ(exifOrientationFromTiff(bigEndianBlock(6)), 6);
  const std::string jpeg = test::fixtures::jpeg(test::fixtures::quadrants(16, 16), 90, false, 8);
  EXPECT_EQ(jpegExifOrientation(jpeg), 8);
  EXPECT_EQ(jpegExifOrientation(test::fixtures::jpeg(test::fixtures::quadrants(16, 16))),
            std::nullopt);
}

TEST(ExifReader, MalformedBlocksGiveNothing) {
  const std::string good = bigEndianBlock(3);
  // A damaged prefix replaces the same number of good bytes: 14 changed bytes are followed by
  // good.substr(14), which keeps later offsets in place.
  const std::string cases[] = {
      "",
      "MM\0*"s,
      good.substr(0, 12),                                        // entry cut off
      "MM\0*\xFF\xFF\xFF\xF0"s + good.substr(8),                 // IFD offset past the end
      "MM\0*\0\0\0\x08\xFF\xFF"s + good.substr(10),              // 65535 entries
      "MM\0*\0\0\0\x08\0\x01\x01\x12\0\x04"s + good.substr(14),  // LONG, not SHORT
      "XX\0*"s + good.substr(4),                                 // no byte order
  };
  for (const std::string& block : cases) EXPECT_EQ(exifOrientationFromTiff(block), std::nullopt);
  // A JPEG whose segment length runs past the data.
  EXPECT_EQ(jpegExifOrientation("\xFF\xD8\xFF\xE1\xFF\xFF"
                                "Exif\0\0"s),
            std::nullopt);
}

TEST(ExifReader, ValuesMapToOrientations) {
  // The index is the Exif value. 0 and 9 lie outside 1 to 8 and fall back to Up.
  const ImageOrientation expected[] = {
      ImageOrientation::Up,           ImageOrientation::Up,
      ImageOrientation::UpMirrored,   ImageOrientation::Down,
      ImageOrientation::DownMirrored, ImageOrientation::LeftMirrored,
      ImageOrientation::Right,        ImageOrientation::RightMirrored,
      ImageOrientation::Left,         ImageOrientation::Up};
  for (int value = 0; value <= 9; ++value) {
    EXPECT_EQ(orientationFromExif(value), expected[value]) << value;
  }
}

}  // namespace
}  // namespace ovra::platform::media
