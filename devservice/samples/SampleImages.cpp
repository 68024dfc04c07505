// JPEG through libturbojpeg, GIF through giflib.
#include <gif_lib.h>
#include <turbojpeg.h>

#include <cmath>
#include <cstdio>
#include <memory>

#include "devservice/samples/SampleScene.h"
#include "devservice/samples/Samples.h"

namespace devservice::samples {

// Renders drawScene pictures to disk as one still JPEG and one animated GIF. The JPEG goes from
// pixels to a library-allocated buffer and then to stdio. The GIF is streamed frame by frame, and
// since its pixels are palette indices, nearest must compute the same index order in which
// cubePalette fills the map. Both writers report problems as text, and an empty string means
// success.
std::string writeJpeg(const std::string& path) {
  const Rgb scene = drawScene(1024, 768, 0.7);
  std::unique_ptr<void, int (*)(tjhandle)> tj(tjInitCompress(), tjDestroy);
  if (!tj) return "tjInitCompress failed";
  unsigned char* jpeg = nullptr;
  unsigned long size = 0;
  if (tjCompress2(tj.get(), scene.pixels.data(), scene.width, 0, scene.height, TJPF_RGB, &jpeg,
                  &size, TJSAMP_420, 85, TJFLAG_ACCURATEDCT) != 0) {
    return std::string("tjCompress2: ") + tjGetErrorStr2(tj.get());
  }
  std::unique_ptr<unsigned char, void (*)(unsigned char*)> owned(jpeg, tjFree);
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return "cannot write " + path;
  const bool ok = std::fwrite(jpeg, 1, size, f) == size;
  return std::fclose(f) == 0 && ok ? std::string() : "short write " + path;
}

namespace {

// A 6x7x6 colour cube (252 entries) and four greys.
ColorMapObject* cubePalette() {
  ColorMapObject* map = GifMakeMapObject(256, nullptr);
  int i = 0;
  for (int r = 0; r < 6; ++r)
    for (int g = 0; g < 7; ++g)
      for (int b = 0; b < 6; ++b)
        map->Colors[i++] =
            GifColorType{static_cast<GifByteType>(r * 51), static_cast<GifByteType>(g * 42),
                         static_cast<GifByteType>(b * 51)};
  // The cube ends at index 251, so this fills 252 to 255 with 64, 112, 160 and 208. The pixel
  // mapping never picks them.
  for (int k = 0; i < 256; ++i, ++k) {
    const auto v = static_cast<GifByteType>(64 + k * 48);
    map->Colors[i] = GifColorType{v, v, v};
  }
  return map;
}

// Rounds a channel to its closest cube level by adding half a step before dividing. For (200, 100,
// 50) the levels are 4, 2 and 1, giving index 4 * 42 + 2 * 6 + 1 = 181, which holds (204, 84, 51).
// White gives 251, the highest result.
GifByteType nearest(const std::uint8_t* p) {
  const int r = (p[0] + 25) / 51, g = (p[1] + 21) / 42, b = (p[2] + 25) / 51;
  return static_cast<GifByteType>(r * 42 + g * 6 + b);
}

}  // namespace

std::string writeGif(const std::string& path) {
  int error = 0;
  GifFileType* gif = EGifOpenFileName(path.c_str(), false, &error);
  if (!gif) return std::string("EGifOpenFileName: ") + GifErrorString(error);
  constexpr int kWidth = 160, kHeight = 120, kFrames = 12;
  ColorMapObject* palette = cubePalette();
  auto fail = [&](const char* what) {
    GifFreeMapObject(palette);
    EGifCloseFile(gif, &error);
    return std::string(what) + ": " + GifErrorString(gif ? gif->Error : error);
  };
  // The extensions below need GIF89, and the version goes out with the screen descriptor, so it is
  // set first.
  EGifSetGifVersion(gif, true);
  if (EGifPutScreenDesc(gif, kWidth, kHeight, 8, 0, palette) == GIF_ERROR) return fail("screen");
  // Sub-block id 1, then a 16-bit little-endian repeat count, where 0 means repeat forever.
  const unsigned char loop[] = {1, 0, 0};
  if (EGifPutExtensionLeader(gif, APPLICATION_EXT_FUNC_CODE) == GIF_ERROR ||
      EGifPutExtensionBlock(gif, 11, "NETSCAPE2.0") == GIF_ERROR ||
      EGifPutExtensionBlock(gif, 3, loop) == GIF_ERROR || EGifPutExtensionTrailer(gif) == GIF_ERROR)
    return fail("loop");
  std::vector<GifByteType> line(kWidth);
  for (int f = 0; f < kFrames; ++f) {
    GraphicsControlBlock gcb{};
    gcb.DelayTime = 8;  // hundredths of a second
    gcb.TransparentColor = NO_TRANSPARENT_COLOR;
    GifByteType ext[4];
    const std::size_t n = EGifGCBToExtension(&gcb, ext);
    if (EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, static_cast<int>(n), ext) == GIF_ERROR)
      return fail("delay");
    if (EGifPutImageDesc(gif, 0, 0, kWidth, kHeight, false, nullptr) == GIF_ERROR)
      return fail("image");
    // The twelve frames span four scene seconds, one full sun cycle, so the sun's path joins up
    // when the animation repeats.
    const Rgb scene = drawScene(kWidth, kHeight, f * 4.0 / kFrames);
    for (int y = 0; y < kHeight; ++y) {
      for (int x = 0; x < kWidth; ++x) line[x] = nearest(&scene.pixels[(y * kWidth + x) * 3]);
      if (EGifPutLine(gif, line.data(), kWidth) == GIF_ERROR) return fail("line");
    }
  }
  GifFreeMapObject(palette);
  if (EGifCloseFile(gif, &error) == GIF_ERROR)
    return std::string("close: ") + GifErrorString(error);
  return {};
}

}  // namespace devservice::samples
