/*
 * Polls the installed fake from a repeating main-queue timer, keeps the latest value and passes it
 * to the handler.
 */
#include "platform/media/device/MotionManager.h"

#include <algorithm>
#include <utility>

#include "platform/media/device/FakeAccelerometer.h"

namespace ovra::platform::media {

MotionManager::~MotionManager() = default;

bool MotionManager::isAccelerometerAvailable() const {
  return FakeAccelerometer::current() != nullptr;
}

void MotionManager::setAccelerometerUpdateInterval(Duration interval) {
  // Shorter intervals, zero and negatives included, become 10 ms. A running timer keeps its old
  // interval until updates are started again.
  interval_ = std::max<Duration>(interval, std::chrono::milliseconds(10));
}

void MotionManager::startAccelerometerUpdates(Handler handler) {
  stopAccelerometerUpdates();
  if (!isAccelerometerAvailable()) return;
  handler_ = std::move(handler);
  timer_ = MainQueue::current().every(interval_, [this] {
    FakeAccelerometer* fake = FakeAccelerometer::current();
    latest_ = fake ? fake->read() : std::nullopt;
    // The copy stays alive if the handler stops the updates, which clears handler_.
    if (auto handler = handler_) handler(latest_);
  });
}

void MotionManager::stopAccelerometerUpdates() {
  timer_.cancel();
  handler_ = {};
}

}  // namespace ovra::platform::media
