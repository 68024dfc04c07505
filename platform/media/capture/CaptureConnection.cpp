#include "platform/media/capture/CaptureConnection.h"

namespace ovra::platform::media {

AffineTransform CaptureConnection::transformFor(double width, double height) const {
  switch (orientation_) {
    case CaptureVideoOrientation::Portrait:
      return AffineTransform::rotation(90, width, height);
    case CaptureVideoOrientation::LandscapeLeft:
      return AffineTransform::rotation(180, width, height);
    case CaptureVideoOrientation::PortraitUpsideDown:
      return AffineTransform::rotation(270, width, height);
    case CaptureVideoOrientation::LandscapeRight:
      break;
  }
  return {};
}

VideoFrame CaptureConnection::apply(const VideoFrame& frame) const {
  VideoFrame out = frame;
  if (mirrored_) out.image = frame.image.mirrored(true, false);
  out.transform = transformFor(frame.image.width(), frame.image.height());
  return out;
}

}  // namespace ovra::platform::media
