// A display frame (origin and size in points) that the kit's row layout writes into the
// online rich-text and robot models. Plain data; not part of their coding.
#pragma once

namespace ovra {

struct OnlineRect {
  double x = 0;
  double y = 0;
  double width = 0;
  double height = 0;

  friend bool operator==(const OnlineRect&, const OnlineRect&) = default;
};

}  // namespace ovra
