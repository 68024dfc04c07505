#include "OvraClientKit/Chat/Model/KoxSessionStateTracker.h"

#include <algorithm>
#include <utility>

namespace ovra {

KoxSessionStateTracker::KoxSessionStateTracker(std::function<void()> retryOpen)
    : retryOpen_(std::move(retryOpen)) {}

bool KoxSessionStateTracker::connected() const {
  return phase_ == Phase::Closed || phase_ == Phase::Opening;
}

void KoxSessionStateTracker::opening() {
  switch (phase_) {
    case Phase::Closed:
      phase_ = Phase::Opening;
      break;
    case Phase::Closing:
      // Its answer decides what a failed close returns to.
      if (beforeClose_ != Phase::Open) beforeClose_ = Phase::Opening;
      break;
    case Phase::Opening:
    case Phase::Open:  // asked again while open: it stays open whatever the answer
      break;
  }
}

void KoxSessionStateTracker::opened() {
  failures_ = 0;
  retry_.cancel();
  if (phase_ == Phase::Closing) {
    beforeClose_ = Phase::Open;
    return;
  }
  phase_ = Phase::Open;
}

void KoxSessionStateTracker::openFailed(bool stillConnected) {
  switch (phase_) {
    case Phase::Opening:
      phase_ = Phase::Closed;
      if (stillConnected) scheduleRetry();
      break;
    case Phase::Closing:
      // No retry while the visitor ends it; a failed close opens at once when connected.
      if (beforeClose_ == Phase::Opening) beforeClose_ = Phase::Closed;
      break;
    case Phase::Closed:  // an answer of a request from before the last change: nothing to undo
    case Phase::Open:
      break;
  }
}

void KoxSessionStateTracker::closing() {
  retry_.cancel();
  if (phase_ == Phase::Closing) return;
  beforeClose_ = phase_;
  phase_ = Phase::Closing;
}

void KoxSessionStateTracker::closed() {
  retry_.cancel();
  failures_ = 0;
  phase_ = Phase::Closed;
  beforeClose_ = Phase::Closed;
}

bool KoxSessionStateTracker::closeFailed(bool stillConnected) {
  if (phase_ != Phase::Closing) return false;
  phase_ = beforeClose_;
  beforeClose_ = Phase::Closed;
  return phase_ == Phase::Closed && stillConnected;
}

void KoxSessionStateTracker::scheduleRetry() {
  const auto delay = std::min(kRetryLongest, kRetryFirst * (1 << std::min(failures_, 5)));
  ++failures_;
  retry_ = platform::MainQueue::current().after(delay, [this] {
    if (connected() && retryOpen_) retryOpen_();
  });
}

}  // namespace ovra
