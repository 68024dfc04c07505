// One decoded frame of an animated image: its index, pixel size, display time, orientation
// and picture. Shared between the decoder's worker and the view that shows it.
#pragma once

#include <cstdint>

#include "platform/ui/Image.h"

namespace ovra {

struct QivImageFrame {
  std::uint64_t index = 0;
  double width = 0;
  double height = 0;
  // Never set by the decoder.
  std::uint64_t offsetX = 0;
  std::uint64_t offsetY = 0;
  double duration = 0;
  // The image orientation's number mapped from the frame's EXIF orientation (0 up).
  std::int64_t imageOrientation = 0;
  platform::Image image;
};

}  // namespace ovra
