// Angles of the mosaic brush's geometry: of a vector against the x axis, and between two
// lines.
#pragma once

namespace ovra {

// Radians from (100, 0) to (x2 - x1, y2 - y1), negative when y2 < y1; from -pi to pi.
double koxAngleBetweenPoints(double x1, double y1, double x2, double y2);
// Degrees between (bx - ax, by - ay) and (dx - cx, dy - cy); from 0 to 180.
double koxAngleBetweenLines(double ax, double ay, double bx, double by, double cx, double cy,
                            double dx, double dy);

}  // namespace ovra
