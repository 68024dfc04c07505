/*
 * Runs posted work and timers on one Asio io_context, in whichever thread calls a run method.
 * run(), runUntil(), runFor() and poll() all begin with startRun(), which binds the calling thread
 * as the main thread, honours an earlier stop() and makes a stopped io_context usable again. A
 * timer is a TimerState shared with the returned Timer, plus a steady_timer kept alive by its own
 * pending handler. RunLoop only forwards to the current MainQueue.
 */
#include "platform/foundation/AsioMainQueue.h"

#include <asio/executor_work_guard.hpp>
#include <asio/io_context.hpp>
#include <asio/post.hpp>
#include <asio/steady_timer.hpp>

#include <algorithm>
#include <atomic>
#include <optional>
#include <thread>
#include <utility>

namespace ovra::platform {
namespace {}  // namespace

struct AsioMainQueue::Impl {
  asio::io_context io{1};
  // Counts as outstanding work, so run() waits for new posts instead of returning when the queue
  // is empty.
  std::optional<asio::executor_work_guard<asio::io_context::executor_type>> guard;
  std::atomic<std::thread::id> mainThread{std::this_thread::get_id()};
  std::atomic<bool> stopRequested{false};
  // Timers alive (scheduled, not finished, not seen cancelled); main thread only.
  std::shared_ptr<std::size_t> liveTimers = std::make_shared<std::size_t>(0);

  Impl() { guard.emplace(io.get_executor()); }

  void bind() { mainThread.store(std::this_thread::get_id()); }

  // Prepares io for a run; false when a stop() arrived before it.
  bool startRun() {
    bind();
    // The exchange also clears the flag, so an early stop() cancels one run and not the ones after
    // it.
    if (stopRequested.exchange(false)) return false;
    io.restart();
    return true;
  }

  // Arms the timer for one expiry; a repeating timer calls this again from its handler. The
  // captured this stays valid because handlers run only from the io_context that this Impl owns.
  void wait(std::shared_ptr<asio::steady_timer> timer, std::shared_ptr<TimerState> state) {
    auto live = liveTimers;
    timer->async_wait([timer, state, live, this](const std::error_code& ec) {
      if (ec || state->cancelled()) {
        --*live;
        return;
      }
      runGuarded([&] { state->fire(); });
      if (state->repeats() && !state->cancelled()) {
        // Counted from the previous deadline, not from now, so delays do not add up: with a 50 ms
        // interval, a first firing that runs late at 53 ms is followed by a deadline at 100 ms,
        // not 103 ms.
        timer->expires_at(timer->expiry() + state->interval());
        wait(timer, state);
        return;
      }
      --*live;
    });
  }
};

AsioMainQueue::AsioMainQueue() : impl_(std::make_unique<Impl>()) {}

AsioMainQueue::~AsioMainQueue() {
  impl_->guard.reset();
  impl_->io.stop();
}

AsioMainQueue& AsioMainQueue::defaultQueue() {
  // Never destroyed: a worker still finishing while the process exits may ask it whether it
  // is the main thread after static destructors ran.
  static AsioMainQueue* queue = new AsioMainQueue();
  return *queue;
}

void AsioMainQueue::post(std::function<void()> fn) {
  asio::post(impl_->io, [fn = std::move(fn)] {
    if (fn) runGuarded(fn);
  });
}

Timer AsioMainQueue::after(Duration delay, std::function<void()> fn, bool repeats) {
  // With a zero interval the next deadline would equal the last one, and the timer would be due
  // again without end.
  if (repeats && delay <= Duration::zero()) delay = std::chrono::milliseconds(1);
  auto state = std::make_shared<TimerState>(std::move(fn), delay, repeats);
  auto timer = std::make_shared<asio::steady_timer>(impl_->io);
  timer->expires_after(std::max(delay, Duration::zero()));
  ++*impl_->liveTimers;
  impl_->wait(std::move(timer), state);
  return Timer(state);
}

TimePoint AsioMainQueue::now() const { return Clock::now(); }

bool AsioMainQueue::isMainThread() const {
  return std::this_thread::get_id() == impl_->mainThread.load();
}

std::size_t AsioMainQueue::run() {
  if (!impl_->startRun()) return 0;
  std::size_t n = impl_->io.run();
  impl_->stopRequested.store(false);
  return n;
}

void AsioMainQueue::stop() {
  impl_->stopRequested.store(true);
  impl_->io.stop();
}

bool AsioMainQueue::runUntil(const std::function<bool()>& pred, Duration timeout) {
  if (!impl_->startRun()) return pred();
  const TimePoint deadline = Clock::now() + timeout;
  while (!pred()) {
    if (Clock::now() >= deadline) break;
    // Runs at most one handler, so pred() is tested after each one.
    impl_->io.run_one_until(deadline);
    // The guard prevents a stop for lack of work, so this means stop() was called. Clearing the
    // flag keeps that stop from cancelling the next run too.
    if (impl_->io.stopped()) {
      impl_->stopRequested.store(false);
      break;
    }
  }
  // Evaluated afresh even when pred() has just ended the loop, so pred() must tolerate being
  // called twice in a row.
  return pred();
}

std::size_t AsioMainQueue::runFor(Duration d) {
  if (!impl_->startRun()) return 0;
  return impl_->io.run_for(d);
}

std::size_t AsioMainQueue::poll() {
  if (!impl_->startRun()) return 0;
  return impl_->io.poll();
}

void AsioMainQueue::bindToCurrentThread() { impl_->bind(); }

std::size_t AsioMainQueue::pendingTimers() const { return *impl_->liveTimers; }

void RunLoop::run() { MainQueue::current().runLoop(); }

void RunLoop::stop() { MainQueue::current().stopLoop(); }

bool RunLoop::runUntil(const std::function<bool()>& pred, Duration timeout) {
  return MainQueue::current().runLoopUntil(pred, timeout);
}

}  // namespace ovra::platform
