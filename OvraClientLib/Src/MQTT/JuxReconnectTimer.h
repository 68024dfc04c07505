// Exponential back-off of the MQTT session manager: each firing doubles the next wait up to
// a maximum and hands (retry count, next wait) to the reconnect block. Owned by
// JuxMQTTSessionManager; runs on the main queue's clock.
#pragma once

#include <cstdint>
#include <functional>

#include "platform/foundation/MainQueue.h"

namespace ovra {

class JuxReconnectTimer {
 public:
  using ReconnectBlock = std::function<void(std::int32_t retryTimes, std::int32_t interval)>;

  JuxReconnectTimer(double retryInterval, double maxRetryInterval, ReconnectBlock reconnectBlock);
  ~JuxReconnectTimer();
  JuxReconnectTimer(const JuxReconnectTimer&) = delete;
  JuxReconnectTimer& operator=(const JuxReconnectTimer&) = delete;

  // Starts a one-shot wait of currentRetryInterval(), replacing any pending one.
  void schedule();
  // Cancels the pending wait, if any.
  void stop();
  // Back to the first interval and zero retries.
  void resetRetryInterval();
  // What a firing does: stop, grow the interval (capped), call the block.
  void reconnect();

  std::int32_t retryTimes() const { return retryTimes_; }
  double retryInterval() const { return retryInterval_; }
  double currentRetryInterval() const { return currentRetryInterval_; }
  double maxRetryInterval() const { return maxRetryInterval_; }
  bool isScheduled() const { return timer_.isActive(); }

 private:
  std::int32_t retryTimes_ = 0;
  platform::Timer timer_;
  double retryInterval_;
  double currentRetryInterval_;
  double maxRetryInterval_;
  ReconnectBlock reconnectBlock_;
};

}  // namespace ovra
