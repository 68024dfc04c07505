/*
 * Holds the process-wide queue pointer and the part of timer handling that doesn't depend on the
 * queue. A handle and the queue share one TimerState: cancelling only marks it, and fire() looks
 * at the mark when the deadline comes.
 */
#include "platform/foundation/MainQueue.h"

#include <atomic>
#include <exception>
#include <string>
#include <utility>

#include "platform/foundation/AsioMainQueue.h"
#include "platform/foundation/Log.h"

namespace ovra::platform {
namespace {
std::atomic<MainQueue*> gCurrent{nullptr};
}  // namespace

Timer& Timer::operator=(Timer&& other) noexcept {
  if (this != &other) {
    // The queue may still hold the old state, so merely dropping the pointer would let the old
    // callback run.
    cancel();
    state_ = std::move(other.state_);
  }
  return *this;
}

void Timer::cancel() {
  if (state_) state_->cancel();
}

bool Timer::isActive() const { return state_ && !state_->cancelled() && !state_->finished(); }

void TimerState::fire() {
  if (cancelled_ || finished_) return;
  if (repeats_) {
    if (fn_) fn_();
    return;
  }
  // A one-shot timer lets go of its captures as soon as it has run.
  finished_ = true;
  // Moved to a local, the captures die when this call ends, not when the last handle goes.
  // finished_ is already set, so the callback sees its own timer as inactive.
  auto fn = std::move(fn_);
  fn_ = nullptr;
  if (fn) fn();
}

void MainQueue::postAfter(Duration delay, std::function<void()> fn) {
  Timer timer = after(delay, std::move(fn));
  timer.state_.reset();  // let go without cancelling: the queue keeps the callback
}

MainQueue& MainQueue::current() {
  MainQueue* q = gCurrent.load(std::memory_order_acquire);
  return q ? *q : AsioMainQueue::defaultQueue();
}

void MainQueue::setCurrent(MainQueue* queue) { gCurrent.store(queue, std::memory_order_release); }

MainQueue* MainQueue::installed() { return gCurrent.load(std::memory_order_acquire); }

void postToMain(std::function<void()> fn) { MainQueue::current().post(std::move(fn)); }

void runGuarded(const std::function<void()>& fn) noexcept {
  if (!fn) return;
  try {
    fn();
  } catch (const std::exception& e) {
    Log::error("MainQueue", std::string("callback threw: ") + e.what());
  } catch (...) {
    Log::error("MainQueue", "callback threw a non-standard exception");
  }
}

}  // namespace ovra::platform
