/*
 * Makes encoded images in memory as byte strings. Library encoders (TurboJPEG, Qt, libwebp,
 * libheif, giflib) turn a QImage or a GifSpec into bytes, and hand-written byte code adds or
 * alters the headers around them. The little-endian put helpers append to a growing string, while
 * put32be overwrites bytes already there. Failures caught by check surface as std::runtime_error;
 * heif answers nullopt instead, so a caller can go on without that encoder.
 */
#include "tests/support/media/ImageFixtures.h"

#include <gif_lib.h>
#include <libheif/heif.h>
#include <turbojpeg.h>
#include <webp/encode.h>
#include <webp/mux_types.h>

#include <QBuffer>
#include <QImageWriter>
#include <QTransform>
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <memory>
#include <stdexcept>

namespace ovra::test::fixtures {
namespace {

void put16le(std::string& out, unsigned v) {
  out.push_back(char(v & 0xFF));
  out.push_back(char((v >> 8) & 0xFF));
}
void put24le(std::string& out, unsigned v) {
  put16le(out, v & 0xFFFF);
  out.push_back(char((v >> 16) & 0xFF));
}
// Low half first: 0x01020304 is appended as 04 03 02 01.
void put32le(std::string& out, std::uint32_t v) {
  put16le(out, v & 0xFFFF);
  put16le(out, v >> 16);
}
// Overwrites four bytes in place, so out must already hold at least at + 4 bytes.
void put32be(std::string& out, std::size_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) out[at + i] = char((v >> (24 - 8 * i)) & 0xFF);
}

// The CRC that PNG chunks carry, over length bytes starting at from; the range must lie inside
// data. The table is built on the first call and reused.
std::uint32_t crc32(const std::string& data, std::size_t from, std::size_t length) {
  static const auto table = [] {
    std::array<std::uint32_t, 256> t{};
    for (std::uint32_t n = 0; n < 256; ++n) {
      std::uint32_t c = n;
      // Eight shifts, one per bit of the index, are folded into each entry, so the loop below can
      // take a whole byte at a time.
      for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      t[n] = c;
    }
    return t;
  }();
  std::uint32_t c = 0xFFFFFFFFu;
  for (std::size_t i = from; i < from + length; ++i) {
    c = table[(c ^ static_cast<std::uint8_t>(data[i])) & 0xFF] ^ (c >> 8);
  }
  return c ^ 0xFFFFFFFFu;
}

// Builds an APP1 segment holding one IFD entry. The string literals are given explicit lengths
// because they contain zero bytes that would otherwise end them early.
std::string exifSegment(int orientation) {
  std::string tiff = std::string("Exif\0\0", 6) + std::string("II*\0", 4);
  // Offsets count from the "II" byte order mark, not from "Exif": four bytes of mark and magic
  // plus this four-byte offset give 8.
  put32le(tiff, 8);       // first IFD
  put16le(tiff, 1);       // one entry
  put16le(tiff, 0x0112);  // orientation
  put16le(tiff, 3);       // SHORT
  put32le(tiff, 1);
  // A SHORT fills only the first half of the four-byte value field; the two zero bytes after it
  // pad the rest.
  put16le(tiff, unsigned(orientation));
  put16le(tiff, 0);
  put32le(tiff, 0);  // no next IFD
  std::string segment("\xFF\xE1", 2);
  // A JPEG segment length includes its own two bytes but not the marker: 32 bytes of content give
  // 34, written as 00 22. It is big-endian even though the TIFF part is little-endian.
  const std::size_t length = tiff.size() + 2;
  segment.push_back(char(length >> 8));
  segment.push_back(char(length & 0xFF));
  return segment + tiff;
}

// Output callback for giflib: UserData is the string gif() passed to EGifOpen. Returning count
// reports that everything was written.
int gifWrite(GifFileType* gif, const GifByteType* data, int count) {
  static_cast<std::string*>(gif->UserData)->append(reinterpret_cast<const char*>(data), count);
  return count;
}

// Picture rows in the order an interlaced GIF stores them. Height 10 gives 0, 8, then 4, then 2,
// 6, then 1, 3, 5, 7, 9; passes that start beyond a small height add nothing.
std::vector<int> interlacedOrder(int height) {
  std::vector<int> rows;
  static constexpr int kStart[4] = {0, 4, 2, 1};
  static constexpr int kStep[4] = {8, 8, 4, 2};
  for (int pass = 0; pass < 4; ++pass) {
    for (int y = kStart[pass]; y < height; y += kStep[pass]) rows.push_back(y);
  }
  return rows;
}

void check(bool ok, const char* what) {
  if (!ok) throw std::runtime_error(std::string("fixture: ") + what);
}

}  // namespace

QImage quadrants(int width, int height) {
  QImage image(width, height, QImage::Format_RGB32);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      // Integer halves: with an odd size the extra column or row goes right or down, so width 5
      // has columns 0 and 1 on the left and 2 to 4 on the right.
      const bool right = x >= width / 2, bottom = y >= height / 2;
      const char* corner = bottom ? (right ? "br" : "bl") : (right ? "tr" : "tl");
      image.setPixelColor(x, y, quadrantColor(corner));
    }
  }
  return image;
}

QColor quadrantColor(const char* corner) {
  const std::string c = corner;
  if (c == "tl") return QColor(255, 0, 0);
  if (c == "tr") return QColor(0, 255, 0);
  if (c == "bl") return QColor(0, 0, 255);
  // "br" lands here, and so does any unknown corner name.
  return QColor(255, 255, 255);
}

// Applies the inverse of what a viewer does for the tag. Orientation 6 is shown by turning
// clockwise, so its pixels are stored turned counter-clockwise, and 8 the other way round; the
// other cases are their own inverse. Cases 5 to 8 swap width and height. 1 and unknown values
// return the picture unchanged.
QImage storedForExif(const QImage& upright, int exif) {
  QTransform cw;
  cw.rotate(90);
  QTransform ccw;
  ccw.rotate(-90);
  QTransform half;
  half.rotate(180);
  switch (exif) {
    case 2:
      return upright.mirrored(true, false);
    case 3:
      return upright.transformed(half);
    case 4:
      return upright.mirrored(false, true);
    case 5:
      return upright.transformed(cw).mirrored(true, false);  // transpose
    case 6:
      return upright.transformed(ccw);
    case 7:
      return upright.transformed(cw).mirrored(false, true);  // transverse
    case 8:
      return upright.transformed(cw);
    default:
      return upright;
  }
}

bool near(QColor a, QColor b, int tolerance) {
  return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance &&
         std::abs(a.blue() - b.blue()) <= tolerance && std::abs(a.alpha() - b.alpha()) <= tolerance;
}

std::string jpeg(const QImage& image, int quality, bool progressive, int exifOrientation) {
  // RGB32 lies in memory as B, G, R, unused on a little-endian machine, which is what TJPF_BGRX
  // below expects.
  const QImage pixels = image.convertToFormat(QImage::Format_RGB32);
  tjhandle handle = tjInitCompress();
  // Null and zero make TurboJPEG allocate the output, which is why it is released with tjFree.
  // 4:4:4 sampling keeps colour at full resolution, so quadrant edges do not bleed through chroma
  // subsampling.
  unsigned char* out = nullptr;
  unsigned long size = 0;
  const int rc = tjCompress2(handle, pixels.constBits(), pixels.width(), int(pixels.bytesPerLine()),
                             pixels.height(), TJPF_BGRX, &out, &size, TJSAMP_444, quality,
                             progressive ? TJFLAG_PROGRESSIVE : 0);
  tjDestroy(handle);
  check(rc == 0, "jpeg");
  std::string bytes(reinterpret_cast<const char*>(out), size);
  tjFree(out);
  // Offset 2 is just past the SOI marker, so the EXIF segment comes before all others.
  if (exifOrientation > 0) bytes.insert(2, exifSegment(exifOrientation));
  return bytes;
}

std::string png(const QImage& image) { return qtEncoded(image, "png"); }

std::string qtEncoded(const QImage& image, const char* format) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  QImageWriter writer(&buffer, format);
  check(writer.write(image), format);
  return bytes.toStdString();
}

std::string webp(const QImage& image, bool lossless, int quality) {
  // ARGB32 has straight, not premultiplied, alpha, as libwebp expects, and is B, G, R, A in
  // little-endian memory. quality has no effect on the lossless path.
  const QImage pixels = image.convertToFormat(QImage::Format_ARGB32);
  uint8_t* out = nullptr;
  const int stride = int(pixels.bytesPerLine());
  const size_t size = lossless ? WebPEncodeLosslessBGRA(pixels.constBits(), pixels.width(),
                                                        pixels.height(), stride, &out)
                               : WebPEncodeBGRA(pixels.constBits(), pixels.width(), pixels.height(),
                                                stride, float(quality), &out);
  // The encoders report failure as size 0. On success the buffer belongs to libwebp's allocator,
  // hence WebPFree after the copy.
  check(size > 0, "webp");
  std::string bytes(reinterpret_cast<const char*>(out), size);
  WebPFree(out);
  return bytes;
}

std::optional<std::string> heif(const QImage& image) {
  if (!heif_have_encoder_for_format(heif_compression_HEVC)) return std::nullopt;
  std::unique_ptr<heif_context, decltype(&heif_context_free)> context(heif_context_alloc(),
                                                                      &heif_context_free);
  heif_encoder* encoder = nullptr;
  if (heif_context_get_encoder_for_format(context.get(), heif_compression_HEVC, &encoder).code !=
      heif_error_Ok) {
    return std::nullopt;
  }
  heif_encoder_set_lossy_quality(encoder, 90);
  heif_image* raw = nullptr;
  heif_image_create(image.width(), image.height(), heif_colorspace_RGB,
                    heif_chroma_interleaved_RGBA, &raw);
  std::unique_ptr<heif_image, decltype(&heif_image_release)> picture(raw, &heif_image_release);
  heif_image_add_plane(raw, heif_channel_interleaved, image.width(), image.height(), 8);
  int stride = 0;
  uint8_t* plane = heif_image_get_plane(raw, heif_channel_interleaved, &stride);
  // RGBA8888 has a fixed byte order that matches the interleaved plane. Rows are copied one by one
  // because libheif's stride may be wider than width * 4.
  const QImage rgba = image.convertToFormat(QImage::Format_RGBA8888);
  for (int y = 0; y < image.height(); ++y) {
    std::memcpy(plane + y * stride, rgba.constScanLine(y), std::size_t(image.width()) * 4);
  }
  const heif_error e = heif_context_encode_image(context.get(), raw, encoder, nullptr, nullptr);
  // Released before the result is looked at, so the failure return below needs no cleanup of its
  // own.
  heif_encoder_release(encoder);
  if (e.code != heif_error_Ok) return std::nullopt;
  std::string out;
  heif_writer writer{};
  writer.writer_api_version = 1;
  // libheif hands back the last argument of heif_context_write as user, here &out, and the bytes
  // are appended to it.
  writer.write = [](heif_context*, const void* data, size_t size, void* user) {
    static_cast<std::string*>(user)->append(static_cast<const char*>(data), size);
    return heif_error{heif_error_Ok, heif_suberror_Unspecified, "ok"};
  };
  if (heif_context_write(context.get(), &writer, &out).code != heif_error_Ok) return std::nullopt;
  return out;
}

GifFrameSpec solidGifFrame(const QRect& rect, unsigned char index, int delayCs) {
  GifFrameSpec frame;
  frame.rect = rect;
  frame.indices.assign(std::size_t(rect.width()) * rect.height(), index);
  frame.delayCs = delayCs;
  return frame;
}

std::string gif(const GifSpec& spec) {
  std::string out;
  int error = 0;
  // giflib keeps &out as UserData and writes through it until EGifCloseFile, so out must stay in
  // place until then.
  GifFileType* file = EGifOpen(&out, gifWrite, &error);
  check(file, "gif open");
  EGifSetGifVersion(file, true);
  // giflib takes only colour maps whose size is a power of two. Three palette colours give a map
  // of 4 with black in the spare entry; an empty palette gives two blacks.
  int colors = 2;
  while (colors < int(spec.palette.size())) colors *= 2;
  ColorMapObject* map = GifMakeMapObject(colors, nullptr);
  for (int i = 0; i < colors; ++i) {
    const QColor c = i < int(spec.palette.size()) ? spec.palette[i] : QColor(0, 0, 0);
    map->Colors[i] =
        GifColorType{GifByteType(c.red()), GifByteType(c.green()), GifByteType(c.blue())};
  }
  check(EGifPutScreenDesc(file, spec.width, spec.height, 8, 0, map) == GIF_OK, "gif screen");
  GifFreeMapObject(map);
  if (spec.loopCount) {
    // Sub-block id 1, then the count low byte first: 300 becomes 2C 01. The extension goes out
    // before the first frame.
    const unsigned char loop[3] = {1, GifByteType(*spec.loopCount & 0xFF),
                                   GifByteType(*spec.loopCount >> 8)};
    EGifPutExtensionLeader(file, APPLICATION_EXT_FUNC_CODE);
    EGifPutExtensionBlock(file, 11, "NETSCAPE2.0");
    EGifPutExtensionBlock(file, 3, loop);
    EGifPutExtensionTrailer(file);
  }
  for (const GifFrameSpec& frame : spec.frames) {
    // A graphics control extension applies to the image that follows it, so it must precede the
    // image descriptor.
    GraphicsControlBlock gcb{};
    gcb.DisposalMode = frame.disposal;
    gcb.DelayTime = frame.delayCs;
    gcb.TransparentColor = frame.transparent;
    GifByteType extension[4];
    EGifGCBToExtension(&gcb, extension);
    EGifPutExtension(file, GRAPHICS_EXT_FUNC_CODE, 4, extension);
    const QRect& r = frame.rect;
    check(EGifPutImageDesc(file, r.x(), r.y(), r.width(), r.height(), frame.interlaced, nullptr) ==
              GIF_OK,
          "gif frame");
    // giflib stores lines in the order they are handed over, even with the interlace flag set, so
    // the reordering has to happen here.
    std::vector<int> rows;
    if (frame.interlaced) {
      rows = interlacedOrder(r.height());
    } else {
      for (int y = 0; y < r.height(); ++y) rows.push_back(y);
    }
    for (int y : rows) {
      // y is the picture row, whatever the writing order, so indices always run top to bottom.
      // They must hold width * height entries.
      auto* line = const_cast<GifPixelType*>(frame.indices.data() + std::size_t(y) * r.width());
      check(EGifPutLine(file, line, r.width()) == GIF_OK, "gif line");
    }
  }
  // Closing writes the GIF trailer, so out is complete only after this.
  check(EGifCloseFile(file, &error) == GIF_OK, "gif close");
  return out;
}

// Looks past the SOI for the first baseline (C0) or progressive (C2) frame header. After the
// marker come two length bytes and one precision byte, so height sits at +5 and width at +7, both
// big-endian. Values above 65535 lose their upper bits.
std::string withJpegSize(std::string bytes, int width, int height) {
  for (std::size_t i = 2; i + 9 < bytes.size(); ++i) {
    const auto m = static_cast<std::uint8_t>(bytes[i + 1]);
    if (static_cast<std::uint8_t>(bytes[i]) == 0xFF && (m == 0xC0 || m == 0xC2)) {
      bytes[i + 5] = char(height >> 8);
      bytes[i + 6] = char(height & 0xFF);
      bytes[i + 7] = char(width >> 8);
      bytes[i + 8] = char(width & 0xFF);
      return bytes;
    }
  }
  throw std::runtime_error("fixture: no SOF marker");
}

// IHDR is the first chunk: type at 12, width at 16, height at 20, CRC at 29. The CRC covers the
// type and 13 data bytes, 17 in all, and must be computed after both sizes are patched or decoders
// reject the chunk.
std::string withPngSize(std::string bytes, int width, int height) {
  put32be(bytes, 16, std::uint32_t(width));
  put32be(bytes, 20, std::uint32_t(height));
  put32be(bytes, 29, crc32(bytes, 12, 17));
  return bytes;
}

std::string gifBomb(int canvasWidth, int canvasHeight, int frameWidth, int frameHeight) {
  std::string out = "GIF89a";
  put16le(out, unsigned(canvasWidth));
  put16le(out, unsigned(canvasHeight));
  // The flags announce a global table of two colours, which the next six bytes supply as black and
  // white.
  out += std::string("\xF0\x00\x00", 3);
  out += std::string("\x00\x00\x00\xFF\xFF\xFF", 6);
  out.push_back(',');
  put16le(out, 0);
  put16le(out, 0);
  put16le(out, unsigned(frameWidth));
  put16le(out, unsigned(frameHeight));
  out.push_back('\0');
  out.push_back('\x02');  // LZW minimum code size
  // Sixteen full sub-blocks, each a length byte and 255 zeros. The output is 4128 bytes whatever
  // sizes the headers claim.
  for (int block = 0; block < 16; ++block) {
    out.push_back(char(255));
    out += std::string(255, '\0');
  }
  out.push_back('\0');
  out.push_back(';');
  return out;
}

std::string webpHugeCanvas(int width, int height) {
  const std::string still = webp(quadrants(4, 4), true);
  // Drops the RIFF tag, the file size and "WEBP", 12 bytes together, so the chunk can be wrapped
  // in an ANMF frame.
  const std::string frameChunks = still.substr(12);  // the VP8L chunk of the still
  std::string body = "WEBP";
  body += "VP8X";
  put32le(body, 10);
  body.push_back(char(ANIMATION_FLAG));
  body += std::string(3, '\0');
  // Canvas sizes are stored minus one in 24 bits: 16384 is written as 16383.
  put24le(body, unsigned(width - 1));
  put24le(body, unsigned(height - 1));
  body += "ANIM";
  put32le(body, 6);
  put32le(body, 0);
  put16le(body, 0);
  body += "ANMF";
  // The payload is 16 bytes of frame header (five 24-bit fields and a flag byte) plus the still's
  // chunk.
  put32le(body, std::uint32_t(16 + frameChunks.size()));
  put24le(body, 0);
  put24le(body, 0);
  // Width and height minus one again; these must match the 4 x 4 still.
  put24le(body, 3);
  put24le(body, 3);
  put24le(body, 100);
  body.push_back('\0');
  body += frameChunks;
  std::string out = "RIFF";
  // The RIFF size counts everything after itself, "WEBP" included, so the body is built first.
  put32le(out, std::uint32_t(body.size()));
  return out + body;
}

std::string firstHalf(const std::string& bytes) { return bytes.substr(0, bytes.size() / 2); }

}  // namespace ovra::test::fixtures
