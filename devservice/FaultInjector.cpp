#include "devservice/FaultInjector.h"

namespace devservice {

void FaultInjector::failNext(const std::string& endpoint, int count, int httpStatus) {
  std::lock_guard lock(mutex_);
  failures_[endpoint] = {count, httpStatus};
}

void FaultInjector::delay(const std::string& endpoint, std::chrono::milliseconds amount,
                          int count) {
  std::lock_guard lock(mutex_);
  delays_[endpoint] = {count, amount};
}

void FaultInjector::dropAcks(int count, const std::string& userId) {
  std::lock_guard lock(mutex_);
  ackDrops_ = count;
  ackDropUser_ = userId;
}

std::optional<InjectedFailure> FaultInjector::takeFailure(const std::string& endpoint) {
  std::lock_guard lock(mutex_);
  auto it = failures_.find(endpoint);
  if (it == failures_.end() || it->second.remaining <= 0) {
    return std::nullopt;
  }
  --it->second.remaining;
  return InjectedFailure{it->second.httpStatus};
}

std::chrono::milliseconds FaultInjector::takeDelay(const std::string& endpoint) {
  std::lock_guard lock(mutex_);
  auto it = delays_.find(endpoint);
  if (it == delays_.end() || it->second.remaining == 0) {
    return std::chrono::milliseconds(0);
  }
  if (it->second.remaining > 0) {
    --it->second.remaining;
  }
  return it->second.amount;
}

bool FaultInjector::takeAckDrop(const std::string& userId) {
  std::lock_guard lock(mutex_);
  if (ackDrops_ == 0 || (!ackDropUser_.empty() && ackDropUser_ != userId)) {
    return false;
  }
  if (ackDrops_ > 0) {
    --ackDrops_;
  }
  return true;
}

nlohmann::json FaultInjector::toJson() const {
  std::lock_guard lock(mutex_);
  nlohmann::json failures = nlohmann::json::object();
  for (const auto& [name, f] : failures_) {
    failures[name] = {{"remaining", f.remaining}, {"httpStatus", f.httpStatus}};
  }
  nlohmann::json delays = nlohmann::json::object();
  for (const auto& [name, d] : delays_) {
    delays[name] = {{"remaining", d.remaining}, {"ms", d.amount.count()}};
  }
  return {{"failures", failures},
          {"delays", delays},
          {"ackDrops", ackDrops_},
          {"ackDropUser", ackDropUser_}};
}

void FaultInjector::reset() {
  std::lock_guard lock(mutex_);
  failures_.clear();
  delays_.clear();
  ackDrops_ = 0;
  ackDropUser_.clear();
}

}  // namespace devservice
