// How the visitor holds the device while the camera is live, read from the accelerometer once
// a second: 1 portrait, 2 upside down, 3 landscape left, 4 landscape right, 0 before the first
// reading. It gives the quarter turns that show the camera's picture upright, for photos, the
// recording's transform and its thumbnail. Owned by the camera screen; main queue only.
#pragma once

#include <memory>

#include "platform/ui/Image.h"

namespace ovra::platform::media {
class MotionManager;
}  // namespace ovra::platform::media

namespace ovra {

class KoxFekShootingOrientation {
 public:
  KoxFekShootingOrientation();
  ~KoxFekShootingOrientation();
  KoxFekShootingOrientation(const KoxFekShootingOrientation&) = delete;
  KoxFekShootingOrientation& operator=(const KoxFekShootingOrientation&) = delete;

  // Starts the readings when the device has an accelerometer and they are not running.
  void start();
  void stop();
  int shootingOrientation() const { return shootingOrientation_; }
  // Degrees clockwise that show the camera's picture upright as the device is held.
  int pictureTurn() const;
  // The image orientation of a picture turned by degrees clockwise (0, 90, 180, 270).
  static platform::ImageOrientation orientationForTurn(int degrees);

 private:
  std::unique_ptr<platform::media::MotionManager> motionManager_;
  int shootingOrientation_ = 0;
};

}  // namespace ovra
