#include "OvraClientKit/Chat/Tool/QivEditImage/AVFoundation/SmallVideo/View/QivMosaicAngles.h"

#include <algorithm>
#include <cmath>

namespace ovra {
namespace {

// acos of the cosine between two vectors, kept inside acos's domain against rounding.
double angleOf(double ux, double uy, double vx, double vy) {
  const double lengths = std::hypot(ux, uy) * std::hypot(vx, vy);
  return std::acos(std::clamp((ux * vx + uy * vy) / lengths, -1.0, 1.0));
}

}  // namespace

double koxAngleBetweenPoints(double x1, double y1, double x2, double y2) {
  const double a = angleOf(100, 0, x2 - x1, y2 - y1);
  return y2 < y1 ? -a : a;
}

double koxAngleBetweenLines(double ax, double ay, double bx, double by, double cx, double cy,
                            double dx, double dy) {
  const double pi = std::acos(-1.0);
  return angleOf(bx - ax, by - ay, dx - cx, dy - cy) * 180 / pi;
}

}  // namespace ovra
