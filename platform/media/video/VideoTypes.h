// Value types shared by the video and capture classes: a track's display transform, a decoded
// or captured picture with its time, how a picture fills a view, and media time on the clock.
//
//   AffineTransform t = AffineTransform::rotation(90, 160, 120);   // portrait recording
//   frame.orientation()       // ImageOrientation::Right for that transform
#pragma once

#include <QImage>
#include <QSizeF>
#include <cstdint>

#include "platform/foundation/MainQueue.h"
#include "platform/ui/Image.h"

class QTransform;

namespace ovra::platform::media {

// A 2-D affine transform in the container's order: a point (x, y) of the stored picture is
// shown at (a·x + c·y + tx, b·x + d·y + ty), y pointing down. A portrait phone recording has
// (0, 1, -1, 0, height, 0): the stored landscape picture turned a quarter clockwise.
struct AffineTransform {
  double a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;

  // A quarter-turn rotation (0, 90, 180, 270 degrees clockwise as shown) of a width × height
  // picture, translated so that the result starts at the origin.
  static AffineTransform rotation(int degreesClockwise, double width, double height);
  bool isIdentity() const;
  // Clockwise quarter turns as shown (0, 90, 180, 270), mirroring ignored; 0 when the linear
  // part is not a quarter turn.
  int rotationDegrees() const;
  // The size a width × height picture is shown at (absolute values).
  QSizeF appliedTo(const QSizeF& size) const;
  // The orientation an Image needs for its stored pixels to show as this transform shows them.
  ImageOrientation orientation() const;
  QTransform toQTransform() const;
  bool operator==(const AffineTransform&) const = default;
};

// How a picture is fitted into a view (its video gravity).
enum class VideoGravity {
  ResizeAspect,      // whole picture, letterboxed
  ResizeAspectFill,  // fills the view, cropped at the edges
  Resize,            // stretched to the view
};

// The rectangle a picture of size content takes inside bounds under gravity.
QRectF videoRect(VideoGravity gravity, const QSizeF& content, const QRectF& bounds);

// One picture of a video track or a camera.
struct VideoFrame {
  // BGRA in memory (QImage::Format_ARGB32_Premultiplied on little-endian), as stored: the
  // transform is not applied unless the reader was asked to.
  QImage image;
  double time = 0;      // presentation time in seconds
  double duration = 0;  // until the next frame, or the nominal frame duration
  AffineTransform transform;
  std::int64_t frameNumber = 0;  // 0-based, counted by the source

  ImageOrientation orientation() const { return transform.orientation(); }
  // The picture as a ui Image carrying orientation(), e.g. for an ImageView.
  Image toImage(double scale = 1.0) const { return Image(image, scale, orientation()); }
  // The picture with the transform applied.
  QImage uprightImage() const;
};

// Media times are seconds on the main queue's clock (capture) or of a file's timeline.
double clockSeconds(TimePoint time);
TimePoint clockTime(double seconds);

}  // namespace ovra::platform::media
