// The test main queue: nothing runs until the test says so, and time is virtual.
// advance(d) moves the clock forward, running every timer that falls due within the window
// in deadline order (ties in scheduling order), including timers that callbacks schedule
// inside the window; posted work is drained before each timer and at the end.
//
//   ManualMainQueue q;  ScopedMainQueue use(q);     // MainQueue::current() is q
//   q.after(2s, [&] { ++fired; });
//   q.advance(1s);  // fired == 0
//   q.advance(1s);  // fired == 1
//   q.post([] { ... });  q.drain();
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>

#include "platform/foundation/MainQueue.h"

namespace ovra::platform {

class ManualMainQueue : public MainQueue {
 public:
  // The clock starts at start (an arbitrary fixed point, so durations are what matters).
  explicit ManualMainQueue(TimePoint start = TimePoint(std::chrono::hours(24)));
  ~ManualMainQueue() override;
  ManualMainQueue(const ManualMainQueue&) = delete;
  ManualMainQueue& operator=(const ManualMainQueue&) = delete;

  // Thread-safe; the work runs on the next drain()/advance().
  void post(std::function<void()> fn) override;
  // delay <= 0 makes the timer due now (it runs on the next drain()). A repeating timer's
  // interval is at least 1 ms of virtual time.
  Timer after(Duration delay, std::function<void()> fn, bool repeats = false) override;
  TimePoint now() const override;
  // True on the creating thread (or the one bound with bindToCurrentThread()).
  bool isMainThread() const override;
  // The run loop drains (virtual time moves only through advance()/runUntil()); stopLoop()
  // has nothing to stop; runLoopUntil() is runUntil().
  void runLoop() override { drain(); }
  void stopLoop() override {}
  bool runLoopUntil(const std::function<bool()>& pred, Duration timeout) override {
    return runUntil(pred, timeout);
  }

  // Runs posted work and timers already due, until none is left. Returns callbacks run.
  std::size_t drain();
  // Advances the clock by d (see the header comment). Returns callbacks run.
  std::size_t advance(Duration d);
  // Advances the clock to t (no-op for the clock when t is not later than now()).
  std::size_t advanceTo(TimePoint t);
  // Jumps to the next timer's deadline and runs what is due there. False when none.
  bool advanceToNextTimer();
  // Drains, then advances timer by timer until pred() or maxVirtual has passed. The clock
  // stops at the moment pred() became true. Returns pred()'s final value.
  bool runUntil(const std::function<bool()>& pred, Duration maxVirtual);

  // Blocks (real time) until some work has been posted or timeout passed; true when work
  // is waiting. For tests whose workers post completions from other threads.
  bool waitForPosts(Duration timeout);

  std::size_t pendingPosts() const;
  // Timers scheduled and neither finished nor cancelled.
  std::size_t pendingTimers() const;
  std::optional<TimePoint> nextTimerDeadline() const;
  void bindToCurrentThread();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// Installs a queue as MainQueue::current() for a scope; restores the previous one.
class ScopedMainQueue {
 public:
  explicit ScopedMainQueue(MainQueue& queue);
  ~ScopedMainQueue();
  ScopedMainQueue(const ScopedMainQueue&) = delete;
  ScopedMainQueue& operator=(const ScopedMainQueue&) = delete;

 private:
  MainQueue* previous_;
};

}  // namespace ovra::platform
