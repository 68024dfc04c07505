/*
 * Evaluates a cubic timing curve by finding the parameter t whose x equals the elapsed fraction,
 * then reading y at that t. The constructor reduces the control points to coefficients that the
 * samplers share. valueAt settles both ends and straight lines first, so solveT is left with
 * fractions in between.
 */
#include "platform/ui/AnimationCurve.h"

#include <algorithm>
#include <cmath>

namespace ovra::platform {
namespace {
constexpr double kEpsilon = 1e-7;
constexpr int kNewtonSteps = 8;
constexpr int kBisectionSteps = 40;
}  // namespace

AnimationCurve::AnimationCurve(double x1, double y1, double x2, double y2, bool isLinear)
    : linear_(isLinear) {
  // Polynomial coefficients of the curve through (0,0) and (1,1) with the two control points.
  cx_ = 3 * x1;
  // For easeInOut cx_ is 1.26, bx_ -0.78 and ax_ 0.52; they add up to 1, so x(1) is 1.
  bx_ = 3 * (x2 - x1) - cx_;
  ax_ = 1 - cx_ - bx_;
  cy_ = 3 * y1;
  by_ = 3 * (y2 - y1) - cy_;
  ay_ = 1 - cy_ - by_;
}

AnimationCurve AnimationCurve::fromOptions(unsigned options) {
  switch ((options >> 16) & 3u) {
    case 1:
      return easeIn();
    case 2:
      return easeOut();
    case 3:
      return linear();
    default:
      return easeInOut();
  }
}

double AnimationCurve::solveT(double x) const {
  double t = x;
  for (int i = 0; i < kNewtonSteps; ++i) {
    const double error = sampleX(t) - x;
    if (std::fabs(error) < kEpsilon) return t;
    const double slope = sampleSlopeX(t);
    // Dividing by a slope near zero would throw t far off, so bisection takes over.
    if (std::fabs(slope) < 1e-6) break;
    t -= error / slope;
  }
  // Newton can stall on flat stretches; x(t) is monotonic, so bisection always converges.
  double lo = 0, hi = 1;
  t = x;
  for (int i = 0; i < kBisectionSteps; ++i) {
    const double value = sampleX(t);
    if (std::fabs(value - x) < kEpsilon) break;
    (value < x ? lo : hi) = t;
    t = (lo + hi) / 2;
  }
  return t;
}

double AnimationCurve::valueAt(double progress) const {
  if (progress <= 0) return 0;
  if (progress >= 1) return 1;
  if (linear_) return progress;
  return std::clamp(sampleY(solveT(progress)), 0.0, 1.0);
}

}  // namespace ovra::platform
