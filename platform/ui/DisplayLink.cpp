/*
 * Calls a callback repeatedly through one-shot timers on the main queue, each frame scheduling the
 * next. Pausing, invalidating or changing the rate cancels the pending timer, and frame() checks
 * the same flags before it goes on.
 */
#include "platform/ui/DisplayLink.h"

#include <algorithm>

namespace ovra::platform {

DisplayLink::DisplayLink(Callback callback) : callback_(std::move(callback)) {
  timestamp_ = MainQueue::current().now();
  schedule(timestamp_);
}

DisplayLink::~DisplayLink() { *alive_ = false; }

// A rate of 0 selects the maximum, and higher requests are capped to it.
Duration DisplayLink::duration() const {
  const int fps = preferredFramesPerSecond_ <= 0
                      ? kMaximumFramesPerSecond
                      : std::min(preferredFramesPerSecond_, kMaximumFramesPerSecond);
  return durationFromSeconds(1.0 / fps);
}

void DisplayLink::setPaused(bool paused) {
  if (paused == paused_) return;
  paused_ = paused;
  timer_.cancel();
  if (!paused_ && valid_) schedule(MainQueue::current().now());
}

void DisplayLink::invalidate() {
  // setPaused() and setPreferredFramesPerSecond() check this flag, so neither restarts an
  // invalidated link.
  valid_ = false;
  timer_.cancel();
}

void DisplayLink::setPreferredFramesPerSecond(int framesPerSecond) {
  preferredFramesPerSecond_ = std::max(0, framesPerSecond);
  if (paused_ || !valid_) return;
  timer_.cancel();
  schedule(MainQueue::current().now());
}

void DisplayLink::schedule(TimePoint from) {
  MainQueue& queue = MainQueue::current();
  // Measured from the frame's start, so the callback's own time counts: with a 20 ms interval, a 5
  // ms callback leaves a wait of 15 ms, a 30 ms one none.
  const Duration wait = std::max(Duration::zero(), from + duration() - queue.now());
  timer_ = queue.after(wait, [this] { frame(); });
}

void DisplayLink::frame() {
  if (paused_ || !valid_) return;
  timestamp_ = MainQueue::current().now();
  const std::shared_ptr<bool> alive = alive_;
  if (callback_) callback_(*this);
  // The local copy of the flag outlives the link, so it is tested before any member. An active
  // timer means the callback has already rescheduled, and a second one must not be added.
  if (!*alive || paused_ || !valid_ || timer_.isActive()) return;
  schedule(timestamp_);
}

}  // namespace ovra::platform
