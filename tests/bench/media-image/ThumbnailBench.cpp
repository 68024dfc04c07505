// A 320-px thumbnail of a 4000 x 3000 JPEG, two ways: through the Thumbnailer (decoded at a
// reduced DCT scale on a worker, result on the main queue) and by a full decode followed by
// the same scaler. Prints the median of each and their ratio; the full run exits 1 below 2x.
//   media_image_thumbnail_bench [--smoke]
#include <QImage>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/ManualMainQueue.h"
#include "platform/media/image/ImageScaler.h"
#include "platform/media/image/ImageSource.h"
#include "platform/media/image/Thumbnailer.h"
#include "tests/support/media/ImageFixtures.h"

using namespace ovra::platform;
using namespace ovra::platform::media;
using Clock = std::chrono::steady_clock;

namespace {

constexpr int kWidth = 4000, kHeight = 3000, kThumb = 320;
constexpr double kRequiredRatio = 2.0;

// A photo-like picture: smooth gradients with fine texture, so the JPEG has real detail.
QImage photoLike() {
  QImage image(kWidth, kHeight, QImage::Format_RGB32);
  for (int y = 0; y < kHeight; ++y) {
    auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
    for (int x = 0; x < kWidth; ++x) {
      const int grain = ((x * 7919 + y * 104729) >> 5) & 7;
      row[x] = qRgb((x * 255 / kWidth + grain) & 255, (y * 255 / kHeight + grain) & 255,
                    ((x + y) / 31 + grain) & 255);
    }
  }
  return image;
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

double viaThumbnailer(ManualMainQueue& queue, Thumbnailer& thumbnailer, const std::string& jpeg) {
  const auto start = Clock::now();
  std::optional<QSize> size;
  thumbnailer.thumbnail(jpeg, kThumb, 1.0,
                        [&](MediaExpected<Image> r) { size = r ? r->pixels().size() : QSize(); });
  while (!size) {
    queue.waitForPosts(std::chrono::seconds(5));
    queue.drain();
  }
  if (size->isEmpty()) std::fprintf(stderr, "thumbnail failed\n");
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

double viaFullDecode(const std::string& jpeg) {
  const auto start = Clock::now();
  auto source = ImageSource::fromData(jpeg);
  auto image = source ? source->imageAtIndex(0) : MediaExpected<Image>(source.error());
  const QImage thumb = image ? scaledToFit(image->uprightPixels(), kThumb) : QImage();
  if (thumb.isNull()) std::fprintf(stderr, "full decode failed\n");
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

}  // namespace

int main(int argc, char** argv) {
  const bool smoke = argc > 1 && std::strcmp(argv[1], "--smoke") == 0;
  const int runs = smoke ? 3 : 15;
  const std::string jpeg = ovra::test::fixtures::jpeg(photoLike(), 90);
  ManualMainQueue queue;
  ScopedMainQueue scope(queue);
  Thumbnailer thumbnailer;
  viaThumbnailer(queue, thumbnailer, jpeg);  // warm-up: pool threads, caches
  viaFullDecode(jpeg);
  std::vector<double> fast, full;
  for (int i = 0; i < runs; ++i) {
    fast.push_back(viaThumbnailer(queue, thumbnailer, jpeg));
    full.push_back(viaFullDecode(jpeg));
  }
  const double ratio = median(full) / median(fast);
  std::printf(
      "12-Mpx JPEG (%zu bytes) to %d px, median of %d: thumbnailer %.1f ms, full decode "
      "+ scaler %.1f ms, ratio %.1fx (required %.1fx)\n",
      jpeg.size(), kThumb, runs, median(fast), median(full), ratio, kRequiredRatio);
  // A short pass on a loaded CI machine says nothing about the ratio: the smoke pass only
  // proves the benchmark runs; the full run holds it to the bound.
  if (smoke) return 0;
  return ratio >= kRequiredRatio ? 0 : 1;
}
