/*
 * Checks that the leading bytes alone decide an image's format, and that formats map to file
 * extensions. The table pairs real signatures with near misses that share a start but must stay
 * Unknown, and short inputs test the minimum length.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/media/image/ImageFormat.h"

namespace ovra::platform::media {
namespace {

using namespace std::string_literals;

// Sniffing needs 16 bytes, so short signatures are filled up to that length. The filler is 1
// rather than 0, so it adds no zero bytes of its own.
std::string padded(std::string head) {
  head.resize(16, '\x01');
  return head;
}

TEST(ImageFormat, SignaturesPickTheFormat) {
  struct Case {
    std::string bytes;
    ImageFormat expected;
  };
  // The ftyp literals are split after \x18 because f is a hex digit and would otherwise be read as
  // part of the escape.
  const Case cases[] = {
      {padded("\xFF\xD8\xFF\xE0"s), ImageFormat::JPEG},
      {padded("\x89PNG\r\n\x1A\n"s), ImageFormat::PNG},
      {padded("\x89PNG\r\n\x1A\x00"s), ImageFormat::Unknown},  // PNG start, bad second test
      {padded("GIF89a"), ImageFormat::GIF},
      {padded("GIF87a"), ImageFormat::GIF},
      {padded("RIFF\x10\0\0\0WEBPVP8 "s), ImageFormat::WebP},
      {padded("RIFF\x10\0\0\0WAVEfmt "s), ImageFormat::Unknown},  // RIFF but not WebP
      {padded("\0\0\0\x18"
              "ftypheic"s),
       ImageFormat::HEIF},
      {padded("\0\0\0\x18"
              "ftypmif1"s),
       ImageFormat::HEIF},
      {padded("\0\0\0\x18"
              "ftypmp42"s),
       ImageFormat::Unknown},  // a video, not HEIF
      {padded("MM\0*"s), ImageFormat::TIFF},
      {padded("II*\0"s), ImageFormat::TIFF},
      {padded("BM"), ImageFormat::BMP},
      {padded("CI"), ImageFormat::BMP},
      {padded("\0\0\1\0"s), ImageFormat::ICO},
      {padded("\0\0\2\0"s), ImageFormat::ICO},  // cursor
      {padded("icns"), ImageFormat::ICNS},
      {padded("\xFF\x4F\xFF\x51"s), ImageFormat::JPEG2000},    // codestream
      {padded("\0\0\0\x0CjP  \r\n"s), ImageFormat::JPEG2000},  // JP2 box
      {padded("hello"), ImageFormat::Unknown},
  };
  for (const Case& c : cases) {
    // A failure prints the expected format's name, which tells the unnamed rows apart.
    EXPECT_EQ(sniffImageFormat(c.bytes), c.expected) << formatName(c.expected);
  }
}

// The signature is complete in both GIF cases, so the single extra byte alone changes the answer.
TEST(ImageFormat, FewerThanSixteenBytesAreUnknown) {
  EXPECT_EQ(sniffImageFormat("GIF89a\0\0\0\0\0\0\0\0\0"s), ImageFormat::Unknown);  // 15 bytes
  EXPECT_EQ(sniffImageFormat("GIF89a\0\0\0\0\0\0\0\0\0\0"s), ImageFormat::GIF);    // 16 bytes
  EXPECT_EQ(sniffImageFormat(""), ImageFormat::Unknown);
}

TEST(ImageFormat, EachFormatHasItsExtension) {
  EXPECT_EQ(preferredExtension(ImageFormat::JPEG), ".jpg");
  EXPECT_EQ(preferredExtension(ImageFormat::HEIF), ".heic");
  EXPECT_EQ(preferredExtension(ImageFormat::ICNS), ".icns");
  // An unknown format gives an empty extension, so a name built with it gets no suffix.
  EXPECT_EQ(preferredExtension(ImageFormat::Unknown), "");
}

}  // namespace
}  // namespace ovra::platform::media
