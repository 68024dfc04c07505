// The one queue that all product code runs on, with its clock and timers.
// Three implementations: AsioMainQueue (real clock, library default), QtMainQueue (kit, on the
// Qt event loop, in platform/ui) and ManualMainQueue (tests, virtual clock).
//
//   auto& q = ovra::platform::MainQueue::current();
//   q.post([] { ... });
//   timer_ = q.after(std::chrono::seconds(1), [this] { ... });  // ends with timer_ (or cancel())
//   q.postAfter(std::chrono::seconds(1), [weak] { ... });        // runs whatever happens
#pragma once

#include <atomic>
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

// Owns one scheduled callback: destroying the handle, or assigning another timer to it, cancels
// the callback. So a timer kept in a member ends with its object, and the callback may use
// `this` without any code in the destructor. Move-only; a moved-from handle holds nothing.
// Discarding the handle that after() returns cancels at once, hence [[nodiscard]]: a callback
// that must run whatever happens goes through MainQueue::postAfter().
class [[nodiscard]] Timer {
 public:
  Timer() = default;
  explicit Timer(std::shared_ptr<TimerState> state) : state_(std::move(state)) {}
  ~Timer() { cancel(); }
  Timer(Timer&& other) noexcept = default;
  // Cancels the callback this handle held, then takes other's.
  Timer& operator=(Timer&& other) noexcept;
  Timer(const Timer&) = delete;
  Timer& operator=(const Timer&) = delete;

  // Drops the callback if it has not run yet (and stops a repeating timer). Safe to call
  // from inside the callback itself, after it ran, and more than once.
  void cancel();
  // True until the callback ran (one-shot) or the timer was cancelled.
  bool isActive() const;

 private:
  friend class MainQueue;
  std::shared_ptr<TimerState> state_;
};

// Shared state of one scheduled callback; queue implementations use it to run or skip.
class TimerState {
 public:
  TimerState(std::function<void()> fn, Duration interval, bool repeats)
      : fn_(std::move(fn)), interval_(interval), repeats_(repeats) {}

  bool cancelled() const { return cancelled_.load(std::memory_order_acquire); }
  bool finished() const { return finished_; }
  bool repeats() const { return repeats_; }
  Duration interval() const { return interval_; }
  // A handle may die on any thread (its owner's last reference may drop on a worker), so the
  // mark is atomic; the queue reads it on the main thread.
  void cancel() { cancelled_.store(true, std::memory_order_release); }
  // Runs the callback unless cancelled; marks a one-shot timer finished.
  void fire();

 private:
  std::function<void()> fn_;
  Duration interval_;
  bool repeats_;
  std::atomic<bool> cancelled_{false};
  bool finished_ = false;
};

class MainQueue {
 public:
  virtual ~MainQueue() = default;

  // Runs fn on the main thread after everything posted before it. Callable from any thread.
  virtual void post(std::function<void()> fn) = 0;
  // Runs fn once after delay (or every delay when repeats), on the main queue's clock, for as
  // long as the returned handle lives (see Timer). Must be called on the main thread.
  virtual Timer after(Duration delay, std::function<void()> fn, bool repeats = false) = 0;
  // The queue's clock: real steady time, or virtual time in tests.
  virtual TimePoint now() const = 0;
  // True on the thread that drains this queue.
  virtual bool isMainThread() const = 0;

  Timer every(Duration interval, std::function<void()> fn) {
    return after(interval, std::move(fn), true);
  }
  // Runs fn once after delay, like post(): nothing can cancel it, so fn must hold what it
  // touches weakly (or say why it holds it strongly). Must be called on the main thread.
  void postAfter(Duration delay, std::function<void()> fn);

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
