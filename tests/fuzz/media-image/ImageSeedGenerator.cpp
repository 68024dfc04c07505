// Writes the seed corpora of the image and EXIF fuzz targets from the test fixtures: small
// valid files of every format and variant, and hostile forms (lying headers, bombs, cut
// files), so fuzzing starts deep inside each decoder.
//   media_image_seed_generator <image seed folder> <exif seed folder>
#include <QColor>
#include <QImage>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "tests/support/media/ImageFixtures.h"

namespace fx = ovra::test::fixtures;

namespace {

// Binary mode matters where text mode rewrites line ends: a 0x0A byte inside an image would grow
// to two bytes. An old seed of the same name is replaced.
void write(const std::filesystem::path& folder, const std::string& name, const std::string& bytes) {
  std::ofstream out(folder / name, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), std::streamsize(bytes.size()));
}

fx::GifSpec animation() {
  fx::GifSpec spec{6, 6, {QColor(0, 0, 0), QColor(255, 0, 0), QColor(0, 255, 0)}, {}, 3};
  fx::GifFrameSpec a = fx::solidGifFrame(QRect(0, 0, 6, 6), 1, 1);
  // In GIF, disposal 2 clears the frame's area to the background and 3 puts back what was there
  // before, so each of the first two frames leaves different work for the next.
  a.disposal = 2;
  // Starting at 2,2 with a size of 6 by 6, this frame reaches 8 and hangs two pixels over the 6 by
  // 6 canvas, so decoders have to clip it.
  fx::GifFrameSpec b = fx::solidGifFrame(QRect(2, 2, 6, 6), 2, 5);
  b.disposal = 3;
  b.transparent = 0;
  // Index 0 was just made transparent, so this one pixel lets the earlier picture show through.
  b.indices[0] = 0;
  fx::GifFrameSpec c = fx::solidGifFrame(QRect(0, 0, 3, 5), 1, 20);
  // Five rows are enough for all four GIF interlace passes: row 0, row 4, row 2, then rows 1 and
  // 3.
  c.interlaced = true;
  spec.frames = {a, b, c};
  return spec;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: media_image_seed_generator IMAGE_SEEDS EXIF_SEEDS\n";
    return 2;
  }
  const std::filesystem::path images = argv[1], exif = argv[2];
  std::filesystem::create_directories(images);
  std::filesystem::create_directories(exif);

  const QImage small = fx::quadrants(16, 12);
  QImage alpha(8, 8, QImage::Format_ARGB32);
  alpha.fill(QColor(10, 20, 30, 128));
  QImage palette(8, 8, QImage::Format_Indexed8);
  palette.setColorTable({qRgb(255, 0, 0), qRgb(0, 0, 255)});
  palette.fill(1);
  QImage deep(8, 8, QImage::Format_RGBA64);
  deep.fill(QColor(200, 100, 50));
  const std::string jpeg = fx::jpeg(small, 80, false, 6);
  const std::string gif = fx::gif(animation());
  std::vector<std::pair<std::string, std::string>> seeds = {
      {"jpeg-exif6.jpg", jpeg},
      {"jpeg-progressive.jpg", fx::jpeg(small, 80, true)},
      {"png-alpha.png", fx::png(alpha)},
      {"png-palette.png", fx::png(palette)},
      {"png-16bit.png", fx::png(deep)},
      {"gif-animated.gif", gif},
      {"webp-lossy.webp", fx::webp(small, false, 60)},
      {"webp-lossless.webp", fx::webp(alpha, true)},
      {"bmp.bmp", fx::qtEncoded(small, "bmp")},
      {"tiff.tiff", fx::qtEncoded(small, "tiff")},
      {"ico.ico", fx::qtEncoded(small, "ico")},
      {"jpeg-claims-65000.jpg", fx::withJpegSize(jpeg, 65000, 65000)},
      {"png-claims-65000.png", fx::withPngSize(fx::png(small), 65000, 65000)},
      {"gif-lzw-bomb.gif", fx::gifBomb(100, 100, 16000, 16000)},
      {"webp-huge-canvas.webp", fx::webpHugeCanvas(60000, 60000)},
      {"jpeg-cut.jpg", fx::firstHalf(jpeg)},
      {"gif-cut.gif", fx::firstHalf(gif)},
  };
  // Added only when the fixture returns a HEIF file, so the count printed at the end is 17 or 18.
  if (auto heif = fx::heif(small)) seeds.emplace_back("heif.heic", *heif);
  for (const auto& [name, bytes] : seeds) write(images, name, bytes);

  // EXIF: the APP1-carrying JPEG head and the bare TIFF block of each byte order.
  write(exif, "jpeg-head.bin", jpeg.substr(0, 64));
  // Without an "Exif" marker find gives npos and substr throws, so the JPEG above has to carry its
  // EXIF block.
  const std::string app1 = jpeg.substr(jpeg.find("Exif"), 40);
  write(exif, "tiff-le.bin", app1);
  // The length is given because the literal holds zero bytes: built from the pointer alone, the
  // string would end after "MM".
  write(exif, "tiff-be.bin",
        std::string("MM\0*\0\0\0\x08\0\x01\x01\x12\0\x03\0\0\0\x01\0\x08\0\0\0\0\0\0", 26));
  std::cout << "wrote " << seeds.size() << " image seeds and 3 EXIF seeds\n";
  return 0;
}
