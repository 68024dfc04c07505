/*
 * Softens pixels by running three rounds of box averages over the rows and then the columns.
 * boxRadii turns sigma into one radius per round, and blurImage carries the pixels through two
 * packed buffers, with boxLine doing one row or column at a time. The image is read before the
 * rounds and written back only after the last one.
 */
#include "platform/ui/ImageBlur.h"

#include <QImage>
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <vector>

namespace ovra::platform {
namespace {

constexpr int kPasses = 3;

// Radii of kPasses box blurs whose sum approximates a Gaussian of sigma.
std::array<int, kPasses> boxRadii(double sigma) {
  // For sigma 2 this is sqrt(17), about 4.12, so lower drops to the odd 3 and upper is 5. m comes
  // to 1.5 and rounds to 2, giving radii 1, 1 and 2.
  const double ideal = std::sqrt(12 * sigma * sigma / kPasses + 1);
  int lower = int(std::floor(ideal));
  if (lower % 2 == 0) --lower;
  const int upper = lower + 2;
  const double m =
      (12 * sigma * sigma - kPasses * lower * lower - 4.0 * kPasses * lower - 3.0 * kPasses) /
      (-4.0 * lower - 4);
  const int smaller = int(std::lround(m));
  std::array<int, kPasses> radii{};
  for (int i = 0; i < kPasses; ++i) radii[i] = ((i < smaller ? lower : upper) - 1) / 2;
  return radii;
}

// One box pass over count pixels spaced stride apart, from src into dst (edges repeat).
void boxLine(const uint32_t* src, uint32_t* dst, int count, int stride, int radius) {
  // A zero radius must still copy, because the following pass reads dst.
  if (radius <= 0 || count <= 0) {
    for (int i = 0; i < count; ++i) dst[i * stride] = src[i * stride];
    return;
  }
  const int window = 2 * radius + 1;
  std::array<int64_t, 4> sum{};
  auto at = [&](int i) { return src[std::clamp(i, 0, count - 1) * stride]; };
  auto add = [&](uint32_t px, int sign) {
    for (int c = 0; c < 4; ++c) sum[c] += sign * int64_t((px >> (8 * c)) & 0xFF);
  };
  // Primes the sums around pixel 0; clamping counts the edge pixel radius + 1 times.
  for (int i = -radius; i <= radius; ++i) add(at(i), 1);
  for (int i = 0; i < count; ++i) {
    uint32_t out = 0;
    // Adding half the window rounds to nearest, and the mean of bytes cannot exceed 255 and spill
    // into the next channel.
    for (int c = 0; c < 4; ++c) out |= uint32_t((sum[c] + window / 2) / window) << (8 * c);
    dst[i * stride] = out;
    add(at(i + radius + 1), 1);
    add(at(i - radius), -1);
  }
}

}  // namespace

void blurImage(QImage& image, double sigma) {
  if (sigma < 0.5 || image.isNull()) return;
  if (image.format() != QImage::Format_ARGB32_Premultiplied) {
    image = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
  }
  const int w = image.width(), h = image.height();
  // The image's rows may be padded: work on a packed copy.
  std::vector<uint32_t> a(size_t(w) * h), b(a.size());
  for (int y = 0; y < h; ++y) {
    const auto* row = reinterpret_cast<const uint32_t*>(image.constScanLine(y));
    std::copy(row, row + w, a.begin() + size_t(y) * w);
  }
  for (int radius : boxRadii(sigma)) {
    for (int y = 0; y < h; ++y) boxLine(&a[size_t(y) * w], &b[size_t(y) * w], w, 1, radius);
    // Columns go from b back to a, so each round starts and ends in a.
    for (int x = 0; x < w; ++x) boxLine(&b[x], &a[x], h, w, radius);
  }
  for (int y = 0; y < h; ++y) {
    auto* row = reinterpret_cast<uint32_t*>(image.scanLine(y));
    std::copy(a.begin() + size_t(y) * w, a.begin() + size_t(y + 1) * w, row);
  }
}

}  // namespace ovra::platform
