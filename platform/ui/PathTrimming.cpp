/*
 * Cuts a path down to the stretch between two fractions of its length. The path is first broken
 * into line and cubic segments, each with a measured length. trimPath then walks them with a
 * running distance, converts the start and end distances into curve parameters, and emits the part
 * of each segment in between. pathLength sums the same segment lengths, so both agree on what a
 * fraction means.
 */
#include "platform/ui/PathTrimming.h"

#include <QLineF>
#include <algorithm>
#include <array>
#include <vector>

namespace ovra::platform {
namespace {

// Samples per cubic for its length table; plenty for rings and strokes a few hundred points long.
constexpr int kCurveSamples = 32;

// One drawn piece of a path: a line (p0, p3) or a cubic (p0, p1, p2, p3).
struct Segment {
  bool curve = false;
  bool startsSubpath = false;  // the segment follows a move
  std::array<QPointF, 4> p;
  double length = 0;
  std::array<double, kCurveSamples + 1> table{};  // arc length at t = i / kCurveSamples
};

QPointF pointAt(const std::array<QPointF, 4>& p, double t) {
  const double u = 1 - t;
  return u * u * u * p[0] + 3 * u * u * t * p[1] + 3 * u * t * t * p[2] + t * t * t * p[3];
}

void measure(Segment& s) {
  if (!s.curve) {
    s.length = QLineF(s.p[0], s.p[3]).length();
    return;
  }
  QPointF previous = s.p[0];
  for (int i = 1; i <= kCurveSamples; ++i) {
    const QPointF next = pointAt(s.p, double(i) / kCurveSamples);
    // Adds up chords between samples. Entry 0 stays 0 and no entry is below the one before it,
    // which the binary search in parameterAt() relies on.
    s.table[i] = s.table[i - 1] + QLineF(previous, next).length();
    previous = next;
  }
  s.length = s.table[kCurveSamples];
}

std::vector<Segment> segmentsOf(const QPainterPath& path) {
  std::vector<Segment> out;
  QPointF current;
  bool afterMove = true;
  for (int i = 0; i < path.elementCount(); ++i) {
    const QPainterPath::Element e = path.elementAt(i);
    if (e.isMoveTo()) {
      current = e;
      afterMove = true;
      continue;
    }
    Segment s;
    s.startsSubpath = afterMove;
    afterMove = false;
    if (e.isLineTo()) {
      s.p = {current, current, QPointF(e), QPointF(e)};
    } else if (e.isCurveTo() && i + 2 < path.elementCount()) {
      s.curve = true;
      s.p = {current, QPointF(e), QPointF(path.elementAt(i + 1)), QPointF(path.elementAt(i + 2))};
      // A cubic fills three path elements, the first control point and then two more points, so
      // the loop skips the two already read.
      i += 2;
    } else {
      continue;
    }
    current = s.p[3];
    measure(s);
    out.push_back(s);
  }
  return out;
}

// The curve parameter at which the segment has run distance.
double parameterAt(const Segment& s, double distance) {
  if (s.length <= 0) return 0;
  if (!s.curve) return std::clamp(distance / s.length, 0.0, 1.0);
  // Finds the first entry not below distance, then interpolates from the one before it. If entry 4
  // is 10 and entry 5 is 14, distance 11 gives i = 5, within = 0.25 and the parameter 4.25 / 32,
  // about 0.133.
  auto it = std::lower_bound(s.table.begin(), s.table.end(), distance);
  if (it == s.table.begin()) return 0;
  if (it == s.table.end()) return 1;
  const int i = int(it - s.table.begin());
  const double span = s.table[i] - s.table[i - 1];
  const double within = span > 0 ? (distance - s.table[i - 1]) / span : 0;
  return (i - 1 + within) / kCurveSamples;
}

// The cubic between parameters t0 < t1 (de Casteljau twice).
std::array<QPointF, 4> subCurve(const std::array<QPointF, 4>& p, double t0, double t1) {
  // Returns the part of the cubic from t to its end; splitBefore returns the part from its start
  // to t. Both build the same intermediate points and differ in which side they keep.
  auto splitAfter = [](const std::array<QPointF, 4>& c, double t) {
    const QPointF a = c[0] + (c[1] - c[0]) * t, b = c[1] + (c[2] - c[1]) * t,
                  d = c[2] + (c[3] - c[2]) * t;
    const QPointF ab = a + (b - a) * t, bd = b + (d - b) * t;
    const QPointF m = ab + (bd - ab) * t;
    return std::array<QPointF, 4>{m, bd, d, c[3]};
  };
  auto splitBefore = [](const std::array<QPointF, 4>& c, double t) {
    const QPointF a = c[0] + (c[1] - c[0]) * t, b = c[1] + (c[2] - c[1]) * t,
                  d = c[2] + (c[3] - c[2]) * t;
    const QPointF ab = a + (b - a) * t, bd = b + (d - b) * t;
    const QPointF m = ab + (bd - ab) * t;
    return std::array<QPointF, 4>{c[0], a, ab, m};
  };
  std::array<QPointF, 4> tail = t0 > 0 ? splitAfter(p, t0) : p;
  if (t1 >= 1) return tail;
  // t1 in the tail's own parameter.
  const double local = t0 < 1 ? (t1 - t0) / (1 - t0) : 1;
  // For t0 = 0.25 and t1 = 0.75 the tail spans 0.25 to 1, so it is cut at 0.5 / 0.75, about 0.667.
  return splitBefore(tail, local);
}

}  // namespace

double pathLength(const QPainterPath& path) {
  double total = 0;
  for (const Segment& s : segmentsOf(path)) total += s.length;
  return total;
}

QPainterPath trimPath(const QPainterPath& path, double start, double end) {
  start = std::clamp(start, 0.0, 1.0);
  end = std::clamp(end, 0.0, 1.0);
  if (start <= 0 && end >= 1) return path;
  QPainterPath out;
  if (end <= start) return out;
  const std::vector<Segment> segments = segmentsOf(path);
  double total = 0;
  for (const Segment& s : segments) total += s.length;
  if (total <= 0) return out;
  // Two joined lines of 10 points trimmed from 0.25 to 0.75 give from = 5 and to = 15: the second
  // half of the first line and the first half of the second.
  const double from = start * total, to = end * total;
  double at = 0;      // distance at the current segment's start
  bool open = false;  // the output has a piece the next segment may continue
  for (const Segment& s : segments) {
    const double segmentStart = at, segmentEnd = at + s.length;
    at = segmentEnd;
    // A new subpath needs its own moveTo, or its first piece would start where the previous
    // subpath's output ended.
    if (s.startsSubpath) open = false;
    if (segmentEnd < from || s.length <= 0) continue;
    if (segmentStart > to) break;
    const double t0 = parameterAt(s, std::max(0.0, from - segmentStart));
    const double t1 = parameterAt(s, std::min(s.length, to - segmentStart));
    if (t1 <= t0) continue;
    std::array<QPointF, 4> piece;
    if (s.curve) {
      piece = subCurve(s.p, t0, t1);
    } else {
      piece[0] = s.p[0] + (s.p[3] - s.p[0]) * t0;
      piece[3] = s.p[0] + (s.p[3] - s.p[0]) * t1;
    }
    const QPointF begin = piece[0];
    if (!open) out.moveTo(begin);
    if (s.curve) {
      out.cubicTo(piece[1], piece[2], piece[3]);
    } else {
      out.lineTo(piece[3]);
    }
    open = true;
  }
  if (!out.isEmpty()) out.setFillRule(path.fillRule());
  return out;
}

}  // namespace ovra::platform
