/*
 * Computes a landscape pixel by pixel from its position and a time, with no state kept between
 * calls, so equal arguments give equal pictures. Each pixel is first sky, hill or ground, then
 * possibly covered by the ball, and last gets grain and is clamped to bytes. Colours stay in
 * floating point on a 0 to 255 scale until that final step.
 */
#include "devservice/samples/SampleScene.h"

#include <algorithm>
#include <cmath>

namespace devservice::samples {
namespace {

struct Colour {
  double r, g, b;
};

// Gives a at f = 0 and b at f = 1. f is not clamped.
Colour mix(Colour a, Colour b, double f) {
  return {a.r + (b.r - a.r) * f, a.g + (b.g - a.g) * f, a.b + (b.b - a.b) * f};
}

// Cheap deterministic grain, so flat areas compress like a photo rather than a drawing.
double grain(int x, int y) {
  // Unsigned arithmetic wraps by definition, so the hash is the same everywhere. It ignores time,
  // so the grain stands still between video frames.
  std::uint32_t h =
      static_cast<std::uint32_t>(x) * 374761393u + static_cast<std::uint32_t>(y) * 668265263u;
  h = (h ^ (h >> 13)) * 1274126177u;
  return static_cast<double>(h & 0xff) / 255.0 - 0.5;
}

}  // namespace

Rgb drawScene(int width, int height, double t) {
  Rgb out{width, height, std::vector<std::uint8_t>(static_cast<std::size_t>(width) * height * 3)};
  const double horizon = height * 0.58;
  // Moves from 0.2 to 0.8 of the width in four seconds, then jumps back.
  const double sunX = width * (0.2 + 0.6 * std::fmod(t / 4.0, 1.0));
  const double sunY = height * 0.25;
  const double sunR = height * 0.09;
  const double ballX = width * (0.15 + 0.7 * (0.5 + 0.5 * std::sin(t * 1.7)));
  // The absolute sine makes sharp rebounds at the lowest point and round tops, about one bounce a
  // second.
  const double ballY =
      horizon + (height - horizon) * 0.75 - std::abs(std::sin(t * 3.1)) * height * 0.35;
  const double ballR = height * 0.06;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      Colour c;
      const double hill = horizon - height * 0.08 * (1 + std::sin(x * 6.0 / width + 1.3)) -
                          height * 0.04 * std::sin(x * 17.0 / width);
      if (y < hill) {
        c = mix({70, 130, 210}, {200, 225, 245}, y / horizon);
        const double d = std::hypot(x - sunX, y - sunY);
        if (d < sunR)
          c = {255, 220, 90};
        else if (d < sunR * 2.2)
          c = mix({255, 235, 170}, c, (d - sunR) / (sunR * 1.2));
      } else if (y < horizon) {
        // The divisor is at least one pixel, so a hill barely above the horizon cannot blow up the
        // blend.
        c = mix({60, 120, 70}, {40, 90, 50}, (y - hill) / std::max(1.0, horizon - hill));
      } else {
        c = mix({90, 160, 80}, {50, 110, 40}, (y - horizon) / (height - horizon));
        if (((x / 12) + (y / 9)) % 7 == 0) c = mix(c, {120, 180, 90}, 0.4);
      }
      const double db = std::hypot(x - ballX, y - ballY);
      if (db < ballR) {
        // Brightest at a point up and left of the centre, falling to about 0.47 at the opposite
        // rim.
        const double light =
            1.0 -
            0.6 * std::hypot(x - ballX + ballR * 0.3, y - ballY + ballR * 0.3) / (ballR * 1.6);
        c = {230 * light + 20, 60 * light, 50 * light};
      }
      const double n = grain(x, y) * 10;
      auto* p = &out.pixels[(static_cast<std::size_t>(y) * width + x) * 3];
      // Clamped first because converting an out-of-range double to a byte is undefined.
      p[0] = static_cast<std::uint8_t>(std::clamp(c.r + n, 0.0, 255.0));
      p[1] = static_cast<std::uint8_t>(std::clamp(c.g + n, 0.0, 255.0));
      p[2] = static_cast<std::uint8_t>(std::clamp(c.b + n, 0.0, 255.0));
    }
  }
  return out;
}

}  // namespace devservice::samples
