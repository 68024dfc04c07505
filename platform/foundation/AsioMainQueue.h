// The library's default main queue: a standalone-Asio io_context driven by the thread that
// calls run(), with a real steady clock. RunLoop runs whatever main queue is current (an
// AsioMainQueue's loop, or a ManualMainQueue's virtual time), so tests and hosts share one
// way to wait:
//
//   AsioMainQueue q;  MainQueue::setCurrent(&q);
//   q.after(50ms, [&] { done = true; });
//   bool ok = RunLoop::runUntil([&] { return done; }, 2s);
//
// Timers and posted work that throw are caught and logged; the loop keeps running.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>

#include "platform/foundation/MainQueue.h"

namespace ovra::platform {

class AsioMainQueue : public MainQueue {
 public:
  // The creating thread is the main thread until run()/runUntil() binds another.
  AsioMainQueue();
  ~AsioMainQueue() override;
  AsioMainQueue(const AsioMainQueue&) = delete;
  AsioMainQueue& operator=(const AsioMainQueue&) = delete;

  // The lazily made process default (what MainQueue::current() returns unless replaced).
  static AsioMainQueue& defaultQueue();

  void post(std::function<void()> fn) override;
  Timer after(Duration delay, std::function<void()> fn, bool repeats = false) override;
  TimePoint now() const override;
  bool isMainThread() const override;
  void runLoop() override { run(); }
  void stopLoop() override { stop(); }
  bool runLoopUntil(const std::function<bool()>& pred, Duration timeout) override {
    return runUntil(pred, timeout);
  }

  // Runs handlers on this thread until stop(). Returns the number of handlers run.
  std::size_t run();
  // Makes run()/runUntil() return soon. Any thread; a stop before run() makes the next
  // run() return at once (once).
  void stop();
  // Runs handlers until pred() is true (checked before waiting and after every handler)
  // or timeout passes. Returns pred()'s final value.
  bool runUntil(const std::function<bool()>& pred, Duration timeout);
  // Runs handlers for d of real time.
  std::size_t runFor(Duration d);
  // Runs ready handlers without waiting.
  std::size_t poll();
  // Makes the calling thread the main thread.
  void bindToCurrentThread();
  // Number of timers scheduled and not yet done (a cancelled timer counts until its
  // deadline passes).
  std::size_t pendingTimers() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// The run loop of the current main queue.
class RunLoop {
 public:
  // Each queue runs its own loop (MainQueue::runLoop): AsioMainQueue runs until stop();
  // ManualMainQueue drains posted work and due timers; QtMainQueue runs Qt's event loop.
  static void run();
  static void stop();
  // AsioMainQueue and QtMainQueue: real time, handling events meanwhile. ManualMainQueue:
  // drains, then advances virtual time timer by timer until pred() or timeout of virtual
  // time. Returns pred()'s final value.
  static bool runUntil(const std::function<bool()>& pred, Duration timeout);
};

}  // namespace ovra::platform
