// What an ImageSource tells about encoded image data before (and without) decoding pixels:
// the whole file's ImageInfo and one ImageFrameInfo per frame.
#pragma once

#include "platform/media/image/ImageFormat.h"
#include "platform/ui/Image.h"

namespace ovra::platform::media {

struct ImageInfo {
  ImageFormat format = ImageFormat::Unknown;
  // Stored pixel size (of the canvas, for animations), before the orientation is applied.
  int pixelWidth = 0;
  int pixelHeight = 0;
  int frameCount = 0;
  // Times the animation plays: 0 forever; 1 for stills and animations without a loop entry.
  int loopCount = 1;
  // From the EXIF orientation where the format carries one.
  ImageOrientation orientation = ImageOrientation::Up;
};

struct ImageFrameInfo {
  int pixelWidth = 0;
  int pixelHeight = 0;
  // Display time as stored, in seconds (0 for stills).
  double delay = 0;
  // As players show it: a stored GIF delay of 1 cs or less lasts 0.1 s.
  double clampedDelay = 0;
};

}  // namespace ovra::platform::media
