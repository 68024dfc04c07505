// A stand-in accelerometer for hosts and tests: while one is alive, every MotionManager has
// an accelerometer that reads its current value. Main queue only; one at a time.
//
//   FakeAccelerometer fake;   fake.set({0, -1, 0});   // upright portrait
#pragma once

#include <optional>

#include "platform/media/device/MotionManager.h"

namespace ovra::platform::media {

class FakeAccelerometer {
 public:
  FakeAccelerometer();
  ~FakeAccelerometer();
  FakeAccelerometer(const FakeAccelerometer&) = delete;
  FakeAccelerometer& operator=(const FakeAccelerometer&) = delete;

  // The value readings give from now on; nullopt makes readings missing.
  void set(std::optional<Acceleration> value) { value_ = value; }
  std::optional<Acceleration> read() const { return value_; }

  // The installed fake, or nullptr.
  static FakeAccelerometer* current();

 private:
  std::optional<Acceleration> value_ = Acceleration{0, -1, 0};
  FakeAccelerometer* previous_ = nullptr;
};

}  // namespace ovra::platform::media
