// What the synthetic camera shows, also used to make test clips: a picture of
// four coloured quadrants with the frame number in the middle (one set of colours per camera
// position, so a flip shows). Known pixels make orientation, cropping and flips checkable
// after encoding.
#pragma once

#include <QColor>
#include <QImage>
#include <QSize>
#include <array>
#include <cstdint>

#include "platform/media/video/VideoTypes.h"

namespace ovra::platform::media {

struct SyntheticPalette {
  // Top left, top right, bottom left, bottom right.
  std::array<QColor, 4> quadrants;
  static SyntheticPalette back();
  static SyntheticPalette front();
};

// size × BGRA quadrants; frameNumber drawn in a white box at the centre (a fifth of the height).
QImage syntheticQuadrants(QSize size, std::int64_t frameNumber, const SyntheticPalette& palette);

}  // namespace ovra::platform::media
