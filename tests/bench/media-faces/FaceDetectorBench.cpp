// The face detector's time per 640 x 480 camera picture: the sample portrait filled into the
// picture as the synthetic camera shows it, detected and measured (box, roll, yaw). Prints the
// median and the fastest of the runs; nothing is asserted.
//   media_faces_bench [--smoke]
#include <QGuiApplication>
#include <QImage>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <vector>

#include "platform/media/capture/FaceDetector.h"

using ovra::platform::media::FaceDetector;
using Clock = std::chrono::steady_clock;

int main(int argc, char** argv) {
  QGuiApplication app(argc, argv);
  const bool smoke = argc > 1 && std::strcmp(argv[1], "--smoke") == 0;
  const QImage portrait(QStringLiteral(OVRA_TEST_PHOTOS "/astronaut.png"));
  if (portrait.isNull()) {
    std::fprintf(stderr, "no sample portrait in %s (scripts/install-deps)\n", OVRA_TEST_PHOTOS);
    return 1;
  }
  const QImage frame = portrait.scaled(640, 640, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                           .copy(0, 80, 640, 480);
  FaceDetector detector;
  const auto loadStart = Clock::now();
  auto first = detector.detect(frame);  // reads the landmark model
  if (!first) {
    std::fprintf(stderr, "%s\n", first.error().message.c_str());
    return 1;
  }
  const double loadMs = std::chrono::duration<double, std::milli>(Clock::now() - loadStart).count();
  const int runs = smoke ? 3 : 30;
  std::vector<double> ms;
  size_t faces = 0;
  for (int i = 0; i < runs; ++i) {
    const auto start = Clock::now();
    auto found = detector.detect(frame);
    ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
    faces = found ? found->size() : 0;
  }
  std::sort(ms.begin(), ms.end());
  std::printf(
      "face detector, 640x480 frame: median %.1f ms, fastest %.1f ms over %d runs "
      "(%zu face(s)); first call with the model read %.0f ms\n",
      ms[ms.size() / 2], ms.front(), runs, faces, loadMs);
  return 0;
}
