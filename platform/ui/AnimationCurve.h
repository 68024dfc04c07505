// Timing function of a view animation: maps the elapsed fraction of the duration to the
// fraction of the change shown, as the platform's cubic Bézier curves
// (ease-in-out, ease-in, ease-out) or a straight line. A value type; ViewAnimator keeps one
// per running animation.
#pragma once

namespace ovra::platform {

class AnimationCurve {
 public:
  static AnimationCurve linear() { return AnimationCurve(0, 0, 1, 1, true); }
  static AnimationCurve easeInOut() { return AnimationCurve(0.42, 0, 0.58, 1); }
  static AnimationCurve easeIn() { return AnimationCurve(0.42, 0, 1, 1); }
  static AnimationCurve easeOut() { return AnimationCurve(0, 0, 0.58, 1); }
  // The curve named by the curve bits (16 and 17) of an animation options value.
  static AnimationCurve fromOptions(unsigned options);

  // progress in [0, 1] (clamped) → fraction of the change; 0 → 0 and 1 → 1 exactly.
  double valueAt(double progress) const;

 private:
  AnimationCurve(double x1, double y1, double x2, double y2, bool isLinear = false);
  double sampleX(double t) const { return ((ax_ * t + bx_) * t + cx_) * t; }
  double sampleY(double t) const { return ((ay_ * t + by_) * t + cy_) * t; }
  double sampleSlopeX(double t) const { return (3 * ax_ * t + 2 * bx_) * t + cx_; }
  double solveT(double x) const;

  double ax_, bx_, cx_, ay_, by_, cy_;
  bool linear_;
};

}  // namespace ovra::platform
