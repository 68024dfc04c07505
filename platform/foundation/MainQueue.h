// The one queue that all product code runs on, with its clock and timers.
// Three implementations: AsioMainQueue (real clock, library default), QtMainQueue (kit, on the
// Qt event loop, in platform/ui) and ManualMainQueue (tests, virtual clock).
//
//   auto& q = ovra::platform::MainQueue::current();
//   q.post([] { ... });
//   Timer t = q.after(std::chrono::seconds(1), [] { ... });   // t.cancel() to drop it
#pragma once

#include <chrono>
#include <functional>
#include <memory>

namespace ovra::platform {

using Clock = std::chrono::steady_clock;
using Duration = Clock::duration;
using TimePoint = Clock::time_point;

// A delay given in seconds, as the kit's animation and timer intervals are.
inline Duration durationFromSeconds(double seconds) {
  return std::chrono::duration_cast<Duration>(std::chrono::duration<double>(seconds));
}

class TimerState;

// Handle to a scheduled callback. Copyable; cancelling any copy cancels the callback.
// Destroying a handle does not cancel: keep it only if you may want to cancel.
class Timer {
 public:
  Timer() = default;
  explicit Timer(std::shared_ptr<TimerState> state) : state_(std::move(state)) {}

  // Drops the callback if it has not run yet (and stops a repeating timer). Safe to call
  // from inside the callback itself and more than once.
  void cancel();
  // True until the callback ran (one-shot) or the timer was cancelled.
  bool isActive() const;

 private:
  std::shared_ptr<TimerState> state_;
};

// Shared state of one scheduled callback; queue implementations use it to run or skip.
class TimerState {
 public:
  TimerState(std::function<void()> fn, Duration interval, bool repeats)
      : fn_(std::move(fn)), interval_(interval), repeats_(repeats) {}

  bool cancelled() const { return cancelled_; }
  bool finished() const { return finished_; }
  bool repeats() const { return repeats_; }
  Duration interval() const { return interval_; }
  void cancel() { cancelled_ = true; }
  // Runs the callback unless cancelled; marks a one-shot timer finished.
  void fire();

 private:
  std::function<void()> fn_;
  Duration interval_;
  bool repeats_;
  bool cancelled_ = false;
  bool finished_ = false;
};

class MainQueue {
 public:
  virtual ~MainQueue() = default;

  // Runs fn on the main thread after everything posted before it. Callable from any thread.
  virtual void post(std::function<void()> fn) = 0;
  // Runs fn once after delay (or every delay when repeats), on the main queue's clock.
  // Must be called on the main thread.
  virtual Timer after(Duration delay, std::function<void()> fn, bool repeats = false) = 0;
  // The queue's clock: real steady time, or virtual time in tests.
  virtual TimePoint now() const = 0;
  // True on the thread that drains this queue.
  virtual bool isMainThread() const = 0;

  Timer every(Duration interval, std::function<void()> fn) {
    return after(interval, std::move(fn), true);
  }

  // The run loop over this queue (what RunLoop calls on the current queue). runLoop() runs
  // until stopLoop() (a queue without a loop of its own runs what is due and returns);
  // runLoopUntil() runs until pred() holds or timeout passes on the queue's clock and returns
  // pred()'s final value. Called on the main thread.
  virtual void runLoop() = 0;
  virtual void stopLoop() = 0;
  virtual bool runLoopUntil(const std::function<bool()>& pred, Duration timeout) = 0;

  // The process-wide main queue. Defaults to a lazily made AsioMainQueue; the kit installs
  // a QtMainQueue and tests a ManualMainQueue.
  static MainQueue& current();
  // Replaces the process-wide queue; the caller keeps ownership and must outlive its use.
  // Passing nullptr restores the default.
  static void setCurrent(MainQueue* queue);
  // The queue installed with setCurrent(), or nullptr when the default is in use (does not
  // create the default).
  static MainQueue* installed();
};

// Posts fn to the current main queue (shorthand used by platform adapters).
void postToMain(std::function<void()> fn);

// Runs a queue's callback: an exception it throws is logged and goes no further, so it never
// unwinds into the queue's loop (Asio's or Qt's). Every queue runs posted work and timers
// through this.
void runGuarded(const std::function<void()>& fn) noexcept;

}  // namespace ovra::platform
