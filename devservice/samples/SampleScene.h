#pragma once
// The picture every sample is made from: a landscape with a moving sun and a bouncing ball,
// drawn into 8-bit RGB so that stills look like a photo and video frames visibly move.

#include <cstdint>
#include <vector>

namespace devservice::samples {

struct Rgb {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> pixels;  // width * height * 3, rows top to bottom
};

// The scene at time t seconds (t = 0 for stills).
Rgb drawScene(int width, int height, double t);

}  // namespace devservice::samples
