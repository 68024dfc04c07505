/*
 * Encodes equally sized images as one looping GIF. The frames are checked and converted first,
 * then a single palette is quantised from the first of them, and the file is written in the order
 * the format needs: screen descriptor with the palette, loop extension, then a control block,
 * descriptor and pixel rows per frame. indicesOf maps later frames to the nearest entry of that
 * same palette, so colours missing from the first frame come out approximated.
 */
#include "GifWriter.h"

#include <gif_lib.h>

#include <memory>
#include <string>

namespace ovra::bundle {
namespace {

// Palette entry 255 is kept for transparency, which leaves entries 0 to 254 for opaque colours.
// The two constants have to change together.
constexpr int kTransparentIndex = 255;
constexpr int kOpaqueColours = 255;

// Closes the file on the early error returns of writeGif. The close result is dropped here because
// an earlier error is already being reported.
struct GifCloser {
  void operator()(GifFileType* gif) const {
    int error = 0;
    if (gif) EGifCloseFile(gif, &error);
  }
};

platform::Status gifError(const char* step, int code) {
  return platform::makeError(std::string(step) + ": " + GifErrorString(code));
}

// Indices of the frame's pixels in map (nearest colour), transparent where alpha < 128.
std::vector<GifByteType> indicesOf(const QImage& frame, const ColorMapObject& map) {
  std::vector<GifByteType> out(std::size_t(frame.width()) * std::size_t(frame.height()));
  for (int y = 0; y < frame.height(); ++y) {
    const auto* row = reinterpret_cast<const QRgb*>(frame.constScanLine(y));
    for (int x = 0; x < frame.width(); ++x) {
      const QRgb px = row[x];
      GifByteType& slot = out[std::size_t(y) * std::size_t(frame.width()) + std::size_t(x)];
      // GIF has no partial opacity, so alpha 127 becomes fully transparent and 128 fully opaque.
      if (qAlpha(px) < 128) {
        slot = kTransparentIndex;
        continue;
      }
      // The start value exceeds the largest possible distance, 3 * 255 * 255 = 195075, so the
      // first entry is accepted. On a tie the lower index stays.
      int best = 0, bestDistance = 1 << 30;
      for (int i = 0; i < kOpaqueColours; ++i) {
        const GifColorType& c = map.Colors[i];
        const int dr = c.Red - qRed(px), dg = c.Green - qGreen(px), db = c.Blue - qBlue(px);
        const int d = dr * dr + dg * dg + db * db;
        if (d < bestDistance) {
          bestDistance = d;
          best = i;
        }
      }
      slot = GifByteType(best);
    }
  }
  return out;
}

}  // namespace

platform::Status writeGif(const QString& path, const std::vector<QImage>& frames, int delayCs) {
  if (frames.empty()) return platform::makeError("no frames");
  const int w = frames.front().width(), h = frames.front().height();
  std::vector<QImage> rgba;
  for (const QImage& f : frames) {
    if (f.size() != frames.front().size()) return platform::makeError("frames differ in size");
    // indicesOf and the palette loop read scan lines as QRgb, which needs this 32-bit layout with
    // colours not multiplied by alpha.
    rgba.push_back(f.convertToFormat(QImage::Format_ARGB32));
  }
  // The palette: 255 colours quantised from the first frame; entry 255 is transparent.
  const std::size_t n = std::size_t(w) * std::size_t(h);
  std::vector<GifByteType> red(n), green(n), blue(n), scratch(n);
  for (int y = 0; y < h; ++y) {
    const auto* row = reinterpret_cast<const QRgb*>(rgba.front().constScanLine(y));
    for (int x = 0; x < w; ++x) {
      const std::size_t i = std::size_t(y) * std::size_t(w) + std::size_t(x);
      red[i] = GifByteType(qRed(row[x]));
      green[i] = GifByteType(qGreen(row[x]));
      blue[i] = GifByteType(qBlue(row[x]));
    }
  }
  std::unique_ptr<ColorMapObject, void (*)(ColorMapObject*)> map(GifMakeMapObject(256, nullptr),
                                                                 GifFreeMapObject);
  if (!map) return platform::makeError("no colour map");
  // Goes in as the number of colours wanted and comes back as the number produced, which can be
  // smaller.
  int colours = kOpaqueColours;
  if (GifQuantizeBuffer(unsigned(w), unsigned(h), &colours, red.data(), green.data(), blue.data(),
                        scratch.data(), map->Colors) == GIF_ERROR) {
    return platform::makeError("colour quantisation failed");
  }
  // Gives the unused entries and the transparent one a defined value: with 200 colours produced,
  // entries 200 to 255 become white.
  for (int i = colours; i < 256; ++i) map->Colors[i] = GifColorType{255, 255, 255};

  int error = 0;
  std::unique_ptr<GifFileType, GifCloser> gif(
      EGifOpenFileName(path.toLocal8Bit().constData(), false, &error));
  if (!gif) return gifError("open", error);
  // Selects GIF89a, the version that has the extensions used below. It must come before the screen
  // descriptor, which writes the version into the file.
  EGifSetGifVersion(gif.get(), true);
  if (EGifPutScreenDesc(gif.get(), w, h, 8, 0, map.get()) == GIF_ERROR) {
    return gifError("screen", gif->Error);
  }
  // Loop forever (the NETSCAPE2.0 application block).
  const GifByteType loopId[] = {'N', 'E', 'T', 'S', 'C', 'A', 'P', 'E', '2', '.', '0'};
  // Sub-block id 1, then a 16-bit repeat count of 0, which stands for endless.
  const GifByteType loop[] = {1, 0, 0};
  if (EGifPutExtensionLeader(gif.get(), APPLICATION_EXT_FUNC_CODE) == GIF_ERROR ||
      EGifPutExtensionBlock(gif.get(), sizeof loopId, loopId) == GIF_ERROR ||
      EGifPutExtensionBlock(gif.get(), sizeof loop, loop) == GIF_ERROR ||
      EGifPutExtensionTrailer(gif.get()) == GIF_ERROR) {
    return gifError("loop", gif->Error);
  }
  for (const QImage& frame : rgba) {
    GraphicsControlBlock control{};
    // Clears the frame's area before the next one, so that earlier pixels don't show through its
    // transparent parts.
    control.DisposalMode = DISPOSE_BACKGROUND;
    control.DelayTime = delayCs;
    control.TransparentColor = kTransparentIndex;
    GifByteType block[4];
    const size_t length = EGifGCBToExtension(&control, block);
    // A graphics control block applies to the image that follows, so it goes first. The null
    // colour map makes the image use the shared palette.
    if (EGifPutExtension(gif.get(), GRAPHICS_EXT_FUNC_CODE, int(length), block) == GIF_ERROR ||
        EGifPutImageDesc(gif.get(), 0, 0, w, h, false, nullptr) == GIF_ERROR) {
      return gifError("frame", gif->Error);
    }
    std::vector<GifByteType> indices = indicesOf(frame, *map);
    for (int y = 0; y < h; ++y) {
      if (EGifPutLine(gif.get(), indices.data() + std::size_t(y) * std::size_t(w), w) ==
          GIF_ERROR) {
        return gifError("pixels", gif->Error);
      }
    }
  }
  // Ownership leaves the pointer before the explicit close, so the file isn't closed twice and a
  // failure while finishing it can still be reported.
  GifFileType* raw = gif.release();
  if (EGifCloseFile(raw, &error) == GIF_ERROR) return gifError("close", error);
  return platform::okStatus();
}

}  // namespace ovra::bundle
