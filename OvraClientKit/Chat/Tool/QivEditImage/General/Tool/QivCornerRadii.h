// The four corner radii of a rounded rectangle, as QivMethod's corner path takes them.
#pragma once

namespace ovra {

struct QivCornerRadii {
  double topLeft = 0;
  double topRight = 0;
  double bottomLeft = 0;
  double bottomRight = 0;
};

}  // namespace ovra
