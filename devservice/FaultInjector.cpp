/*
 * Keeps fault rules under one mutex: callers set them, and the take methods spend them one request
 * or acknowledgement at a time. Failures, delays and acknowledgement rules carry a remaining
 * count, while receipt holds stay until changed. Held read receipts can wait on a condition
 * variable, which holdReadReceipts and reset notify after altering the holds. Calls to
 * receiptInHand and receiptAnswered must be paired, since they count up and down.
 */
#include "devservice/FaultInjector.h"

#include <thread>

namespace devservice {
namespace {

const char* nameOf(FailureMode mode) {
  switch (mode) {
    case FailureMode::kMalformed:
      return "malformed";
    case FailureMode::kHang:
      return "hang";
    default:
      return "status";
  }
}

}  // namespace

// Tries each listed mode against nameOf, which toJson prints with too, so a new mode needs an
// entry in this list as well as a case there.
std::optional<FailureMode> FaultInjector::modeNamed(const std::string& name) {
  for (FailureMode mode : {FailureMode::kStatus, FailureMode::kMalformed, FailureMode::kHang}) {
    if (name == nameOf(mode)) {
      return mode;
    }
  }
  return std::nullopt;
}

void FaultInjector::failNext(const std::string& endpoint, int count, InjectedFailure failure) {
  std::lock_guard lock(mutex_);
  // Replaces the endpoint's rule instead of adding to it: a count of 3 followed by a count of 1
  // leaves one failure.
  failures_[endpoint] = {count, failure};
}

void FaultInjector::delay(const std::string& endpoint, std::chrono::milliseconds amount,
                          int count) {
  std::lock_guard lock(mutex_);
  delays_[endpoint] = {count, amount};
}

void FaultInjector::dropAcks(int count, const std::string& userId) {
  std::lock_guard lock(mutex_);
  ackDrops_ = {count, userId};
}

void FaultInjector::delayAcks(std::chrono::milliseconds delay, bool hold, int count,
                              const std::string& userId) {
  std::lock_guard lock(mutex_);
  // All three change under one lock, so takeAckFate cannot pair a new count with an old delay.
  ackDelays_ = {count, userId};
  ackDelay_ = delay;
  ackHold_ = hold;
}

void FaultInjector::holdReadReceipts(const std::string& visitorId, std::chrono::milliseconds hold) {
  {
    std::lock_guard lock(mutex_);
    if (hold.count() == 0) {
      receiptHolds_.erase(visitorId);
    } else {
      receiptHolds_[visitorId] = hold;
    }
  }
  receiptsReleased_.notify_all();
}

bool FaultInjector::holdReadReceipt(const std::string& visitorId) {
  std::unique_lock lock(mutex_);
  auto it = receiptHolds_.find(visitorId);
  if (it == receiptHolds_.end()) return false;
  if (const auto hold = it->second; hold.count() > 0) {
    // Released before sleeping so that other calls can go on; a later change of the hold does not
    // shorten this sleep.
    lock.unlock();
    std::this_thread::sleep_for(hold);
    return true;
  }
  // A negative hold waits here. The map is searched again at each check because the entry may have
  // been erased meanwhile; a new positive value ends the wait too.
  receiptsReleased_.wait_for(lock, std::chrono::minutes(1), [&] {
    auto now = receiptHolds_.find(visitorId);
    return now == receiptHolds_.end() || now->second.count() > 0;
  });
  return true;
}

int FaultInjector::receiptInHand(const std::string& mainUniqueId) {
  std::lock_guard lock(mutex_);
  // The first receipt of a session gets 0, and a second that arrives before the first is answered
  // gets 1.
  return receiptsInHand_[mainUniqueId]++;
}

void FaultInjector::receiptAnswered(const std::string& mainUniqueId) {
  std::lock_guard lock(mutex_);
  auto it = receiptsInHand_.find(mainUniqueId);
  if (it != receiptsInHand_.end() && --it->second <= 0) receiptsInHand_.erase(it);
}

std::optional<InjectedFailure> FaultInjector::takeFailure(const std::string& endpoint) {
  std::lock_guard lock(mutex_);
  auto it = failures_.find(endpoint);
  // A negative count means no failure here, unlike in takeDelay, where it lasts until replaced or
  // reset.
  if (it == failures_.end() || it->second.remaining <= 0) {
    return std::nullopt;
  }
  --it->second.remaining;
  return it->second.failure;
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

AckFate FaultInjector::takeAckFate(const std::string& userId) {
  std::lock_guard lock(mutex_);
  AckFate fate;
  // While a drop applies, the delay rule is not spent: with one drop and two delays set, the first
  // acknowledgement is dropped and the next two are delayed.
  if (ackDrops_.applies(userId)) {
    ackDrops_.consume();
    fate.drop = true;
    return fate;
  }
  if (ackDelays_.applies(userId)) {
    ackDelays_.consume();
    fate.hold = ackHold_;
    fate.delay = ackDelay_;
  }
  return fate;
}

nlohmann::json FaultInjector::toJson() const {
  std::lock_guard lock(mutex_);
  nlohmann::json failures = nlohmann::json::object();
  for (const auto& [name, f] : failures_) {
    failures[name] = {{"remaining", f.remaining},
                      {"httpStatus", f.failure.httpStatus},
                      {"mode", nameOf(f.failure.mode)},
                      {"ms", f.failure.hold.count()}};
  }
  nlohmann::json delays = nlohmann::json::object();
  for (const auto& [name, d] : delays_) {
    delays[name] = {{"remaining", d.remaining}, {"ms", d.amount.count()}};
  }
  nlohmann::json receiptHolds = nlohmann::json::object();
  for (const auto& [visitor, hold] : receiptHolds_) {
    receiptHolds[visitor] = hold.count();
  }
  return {{"failures", failures},
          {"delays", delays},
          {"ackDrops", ackDrops_.remaining},
          {"ackDropUser", ackDrops_.userId},
          {"ackDelays",
           {{"remaining", ackDelays_.remaining},
            {"userId", ackDelays_.userId},
            {"ms", ackDelay_.count()},
            {"hold", ackHold_}}},
          {"readReceiptHolds", receiptHolds},
          {"readReceiptsInHand", receiptsInHand_}};
}

void FaultInjector::reset() {
  std::lock_guard lock(mutex_);
  failures_.clear();
  delays_.clear();
  ackDrops_ = {};
  ackDelays_ = {};
  ackDelay_ = std::chrono::milliseconds(0);
  ackHold_ = false;
  receiptHolds_.clear();
  // Receipts waiting under a negative hold find their entry gone and return.
  receiptsReleased_.notify_all();
}

}  // namespace devservice
