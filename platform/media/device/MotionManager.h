// Accelerometer readings for the camera's orientation. A desktop has no accelerometer, so
// isAccelerometerAvailable() is false and updates never start, unless a FakeAccelerometer
// is installed: then readings come from it on the main queue's clock.
//
//   MotionManager motion;
//   if (motion.isAccelerometerAvailable()) {
//     motion.setAccelerometerUpdateInterval(std::chrono::seconds(1));
//     motion.startAccelerometerUpdates([](std::optional<Acceleration> a) { ... });
//   }
#pragma once

#include <functional>
#include <optional>

#include "platform/foundation/MainQueue.h"

namespace ovra::platform::media {

// In units of gravity, device axes.
struct Acceleration {
  double x = 0;
  double y = 0;
  double z = 0;
};

class MotionManager {
 public:
  // A missing reading comes as nullopt.
  using Handler = std::function<void(std::optional<Acceleration>)>;

  MotionManager() = default;
  ~MotionManager();
  MotionManager(const MotionManager&) = delete;
  MotionManager& operator=(const MotionManager&) = delete;

  bool isAccelerometerAvailable() const;
  void setAccelerometerUpdateInterval(Duration interval);
  Duration accelerometerUpdateInterval() const { return interval_; }
  // Readings every interval on the main queue; nothing when no accelerometer exists.
  void startAccelerometerUpdates(Handler handler);
  void stopAccelerometerUpdates();
  bool isAccelerometerActive() const { return timer_.isActive(); }
  // The latest reading.
  std::optional<Acceleration> accelerometerData() const { return latest_; }

 private:
  Duration interval_ = std::chrono::milliseconds(100);
  Handler handler_;
  Timer timer_;
  std::optional<Acceleration> latest_;
};

}  // namespace ovra::platform::media
