/*
 * Runs one-shot waits that never re-arm themselves: a firing grows the interval and calls the
 * block, and the next wait begins only when the owner calls schedule() again.
 */
#include "OvraClientLib/Src/MQTT/JuxReconnectTimer.h"

#include <algorithm>
#include <chrono>
#include <utility>

namespace ovra {

JuxReconnectTimer::JuxReconnectTimer(double retryInterval, double maxRetryInterval,
                                     ReconnectBlock reconnectBlock)
    : retryInterval_(retryInterval),
      currentRetryInterval_(retryInterval),
      maxRetryInterval_(maxRetryInterval),
      reconnectBlock_(std::move(reconnectBlock)) {}

JuxReconnectTimer::~JuxReconnectTimer() = default;

void JuxReconnectTimer::schedule() {
  stop();
  const auto wait = platform::durationFromSeconds(currentRetryInterval_);
  timer_ = platform::MainQueue::current().after(wait, [this] { reconnect(); });
}

// Keeps the grown interval and the count, so a later schedule() continues the back-off.
void JuxReconnectTimer::stop() { timer_.cancel(); }

void JuxReconnectTimer::resetRetryInterval() {
  retryTimes_ = 0;
  currentRetryInterval_ = retryInterval_;
}

void JuxReconnectTimer::reconnect() {
  stop();
  // From 1 with a maximum of 64, the sixth firing reaches (6, 64); later firings repeat that pair,
  // because the count freezes at the cap.
  if (currentRetryInterval_ < maxRetryInterval_) {
    // Capped so a maximum that is not a power-of-two multiple of the first wait still holds.
    currentRetryInterval_ = std::min(currentRetryInterval_ * 2, maxRetryInterval_);
    ++retryTimes_;
  }
  if (reconnectBlock_)
    reconnectBlock_(retryTimes_, static_cast<std::int32_t>(currentRetryInterval_));
}

}  // namespace ovra
