/*
 * Turns a connection's mirroring and orientation settings into changes on a frame: pixels are
 * flipped at once, while rotation is only recorded as a transform.
 */
#include "platform/media/capture/CaptureConnection.h"

namespace ovra::platform::media {

int CaptureConnection::rotationFor(CaptureVideoOrientation orientation) {
  switch (orientation) {
    case CaptureVideoOrientation::Portrait:
      return 0;
    case CaptureVideoOrientation::LandscapeLeft:
      return 90;
    case CaptureVideoOrientation::PortraitUpsideDown:
      return 180;
    case CaptureVideoOrientation::LandscapeRight:
      return 270;
  }
  // Reached only for a value outside the enum, which counts as portrait.
  return 0;
}

AffineTransform CaptureConnection::transformFor(double width, double height) const {
  const int degrees = rotationFor(orientation_);
  return degrees == 0 ? AffineTransform() : AffineTransform::rotation(degrees, width, height);
}

VideoFrame CaptureConnection::apply(const VideoFrame& frame) const {
  VideoFrame out = frame;
  if (mirrored_) out.image = frame.image.mirrored(true, false);
  // Replaces any transform the frame came with; the size is that of the unrotated picture.
  out.transform = transformFor(frame.image.width(), frame.image.height());
  return out;
}

}  // namespace ovra::platform::media
