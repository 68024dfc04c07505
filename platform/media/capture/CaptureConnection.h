// The link between a session's input of one media type and one output: enabled or not,
// mirroring and the video orientation the output applies (a movie file stores it as the
// track's transform; data outputs hand it on with each frame).
#pragma once

#include "platform/media/device/MediaAuthorization.h"
#include "platform/media/video/VideoTypes.h"

namespace ovra::platform::media {

// The platform's values. A camera's own picture here is upright for a screen held portrait
// (desktop and synthetic cameras give upright pictures, where a phone's sensor lies landscape
// right); held otherwise, the picture is turned to show upright.
enum class CaptureVideoOrientation {
  Portrait = 1,
  PortraitUpsideDown = 2,
  LandscapeRight = 3,
  LandscapeLeft = 4,
};

class CaptureConnection {
 public:
  explicit CaptureConnection(MediaType type) : type_(type) {}

  MediaType mediaType() const { return type_; }
  bool isEnabled() const { return enabled_; }
  void setEnabled(bool enabled) { enabled_ = enabled; }

  bool isVideoMirroringSupported() const { return type_ == MediaType::Video; }
  bool isVideoMirrored() const { return mirrored_; }
  void setVideoMirrored(bool mirrored) { mirrored_ = mirrored && isVideoMirroringSupported(); }

  // Degrees clockwise (0, 90, 180, 270) that show a camera's picture upright on a screen held
  // in orientation: 0 for portrait.
  static int rotationFor(CaptureVideoOrientation orientation);

  bool isVideoOrientationSupported() const { return type_ == MediaType::Video; }
  CaptureVideoOrientation videoOrientation() const { return orientation_; }
  void setVideoOrientation(CaptureVideoOrientation o) { orientation_ = o; }
  // The display transform of a width × height camera picture held in this orientation.
  AffineTransform transformFor(double width, double height) const;

  // frame as this connection hands it on: mirrored when asked, with the orientation's
  // transform.
  VideoFrame apply(const VideoFrame& frame) const;

 private:
  MediaType type_;
  bool enabled_ = true;
  bool mirrored_ = false;
  CaptureVideoOrientation orientation_ = CaptureVideoOrientation::Portrait;
};

}  // namespace ovra::platform::media
