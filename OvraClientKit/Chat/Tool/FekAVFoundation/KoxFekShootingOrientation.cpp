/*
 * Turns accelerometer readings into a code for how the device is held, and that code into a
 * rotation for pictures. start() subscribes, each reading overwrites shootingOrientation_, and
 * pictureTurn() maps the latest code through heldOrientation(). stop() leaves the code in place,
 * so a turn can still be asked for afterwards.
 */
#include "OvraClientKit/Chat/Tool/FekAVFoundation/KoxFekShootingOrientation.h"

#include <chrono>
#include <cmath>
#include <optional>

#include "OvraClientKit/Chat/Tool/kitUtils.h"
#include "platform/media/capture/CaptureConnection.h"
#include "platform/media/device/MotionManager.h"

namespace ovra {

namespace media = platform::media;
using namespace std::chrono_literals;

namespace {

// Widened from a float, so the value is about 0.1000000015, slightly above the double 0.1.
const double kOrientationThreshold = static_cast<double>(0.1f);

// Codes 3 and 4 cross over: a device turned to its left needs the video orientation
// LandscapeRight. Code 0, before a reading, counts as portrait.
media::CaptureVideoOrientation heldOrientation(int shootingOrientation) {
  switch (shootingOrientation) {
    case 2:
      return media::CaptureVideoOrientation::PortraitUpsideDown;
    case 3:
      return media::CaptureVideoOrientation::LandscapeRight;
    case 4:
      return media::CaptureVideoOrientation::LandscapeLeft;
    default:
      return media::CaptureVideoOrientation::Portrait;
  }
}

}  // namespace

KoxFekShootingOrientation::KoxFekShootingOrientation() = default;

KoxFekShootingOrientation::~KoxFekShootingOrientation() = default;

void KoxFekShootingOrientation::start() {
  if (!motionManager_) motionManager_ = std::make_unique<media::MotionManager>();
  // The second test keeps a repeated start() from subscribing twice.
  if (!motionManager_->isAccelerometerAvailable() || motionManager_->isAccelerometerActive()) {
    return;
  }
  motionManager_->setAccelerometerUpdateInterval(1s);
  // The manager is this object's own: its updates end with it.
  motionManager_->startAccelerometerUpdates([this](std::optional<media::Acceleration> a) {
    // A missing reading counts as 0, 0, which comes out as 1, portrait.
    const double x = a ? a->x : 0;
    const double y = a ? a->y : 0;
    // The threshold favours the upright codes when both axes are close: x 0.7, y -0.65 gives 0.75
    // >= 0.7, so 1. With x -0.95, y 0.1 the sum 0.2 is too small and the sign of x gives 3.
    if (std::fabs(y) + kOrientationThreshold >= std::fabs(x)) {
      shootingOrientation_ = y >= kOrientationThreshold ? 2 : 1;
    } else {
      shootingOrientation_ = x >= kOrientationThreshold ? 4 : 3;
    }
    static constexpr const char* kWords[] = {"", "Portrait", "Down", "Left", "Right"};
    kitUtils::customLogWithFunction("startUpdateAccelerometer", __LINE__,
                                    kWords[shootingOrientation_]);
  });
}

void KoxFekShootingOrientation::stop() {
  if (!motionManager_ || !motionManager_->isAccelerometerActive()) return;
  motionManager_->stopAccelerometerUpdates();
  // The next start() makes a new manager.
  motionManager_.reset();
}

int KoxFekShootingOrientation::pictureTurn() const {
  return media::CaptureConnection::rotationFor(heldOrientation(shootingOrientation_));
}

platform::ImageOrientation KoxFekShootingOrientation::orientationForTurn(int degrees) {
  using O = platform::ImageOrientation;
  // Other values, 360 and negative turns included, come out as Up.
  switch (degrees) {
    case 90:
      return O::Right;
    case 180:
      return O::Down;
    case 270:
      return O::Left;
    default:
      return O::Up;
  }
}

}  // namespace ovra
