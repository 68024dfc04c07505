/*
 * Runs posted work and timers on a virtual clock that moves only when the caller advances it.
 * Posts wait in a queue guarded by a mutex, since other threads may add to them; timers sit in a
 * map ordered by deadline. Draining and advancing both alternate between emptying the posts and
 * firing the earliest timer that is due, setting the clock to its deadline first. Callbacks run on
 * the thread that drains or advances.
 */
#include "platform/foundation/ManualMainQueue.h"

#include <algorithm>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <map>
#include <mutex>
#include <thread>
#include <utility>

namespace ovra::platform {
namespace {
// A repeating timer with interval zero would be due again at the same instant, and drain() would
// never end.
constexpr Duration kMinRepeatInterval = std::chrono::milliseconds(1);

}  // namespace

struct ManualMainQueue::Impl {
  // Guards posts only. The clock, the timers and the thread id have no lock, so they must not be
  // touched from several threads at once.
  mutable std::mutex postsMutex;
  std::condition_variable postsChanged;
  std::deque<std::function<void()>> posts;

  TimePoint now;
  std::thread::id mainThread = std::this_thread::get_id();
  // Key: deadline and scheduling order, so ties run first-scheduled first.
  std::map<std::pair<TimePoint, std::uint64_t>, std::shared_ptr<TimerState>> timers;
  std::uint64_t nextSeq = 0;

  void schedule(TimePoint due, std::shared_ptr<TimerState> state) {
    timers.emplace(std::make_pair(due, nextSeq++), std::move(state));
  }

  // Cancelling leaves the entry in the map; it is erased once it reaches the front, which is why
  // the const queries skip cancelled entries themselves.
  void dropCancelledFront() {
    while (!timers.empty() && timers.begin()->second->cancelled()) timers.erase(timers.begin());
  }

  std::optional<TimePoint> nextDeadline() {
    dropCancelledFront();
    if (timers.empty()) return std::nullopt;
    return timers.begin()->first.first;
  }

  std::size_t runPosts() {
    std::size_t count = 0;
    while (true) {
      std::function<void()> fn;
      {
        // The lock is released before the callback runs, so the callback may post again. That work
        // runs in this same call, so a callback that always reposts itself keeps the loop going.
        std::lock_guard lock(postsMutex);
        if (posts.empty()) return count;
        fn = std::move(posts.front());
        posts.pop_front();
      }
      if (fn) runGuarded(fn);
      ++count;
    }
  }

  // Runs the earliest timer if it is due at or before `limit`. The clock moves to its
  // deadline (never backwards).
  bool runOneTimer(TimePoint limit, std::size_t& count) {
    std::optional<TimePoint> due = nextDeadline();
    if (!due || *due > limit) return false;
    // Taken out of the map before firing, so the callback can freely schedule or cancel timers.
    // While it runs, its own timer isn't counted as pending.
    auto node = timers.extract(timers.begin());
    std::shared_ptr<TimerState> state = std::move(node.mapped());
    now = std::max(now, *due);
    runGuarded([&] { state->fire(); });
    ++count;
    // Checked after the callback, which may have cancelled its own timer. The next deadline counts
    // from the last one, not from the clock, so repeats don't drift.
    if (state->repeats() && !state->cancelled()) {
      schedule(*due + std::max(state->interval(), kMinRepeatInterval), state);
    }
    return true;
  }

  std::size_t drain() {
    std::size_t count = runPosts();
    while (runOneTimer(now, count)) count += runPosts();
    return count;
  }

  // Example: from clock 0 with a 300 ms repeating timer, advancing to 1 s fires at 300, 600 and
  // 900 ms, leaves the clock at 1 s and the next deadline at 1200 ms.
  std::size_t advanceTo(TimePoint target) {
    std::size_t count = drain();
    while (runOneTimer(target, count)) count += drain();
    now = std::max(now, target);
    return count + drain();
  }
};

ManualMainQueue::ManualMainQueue(TimePoint start) : impl_(std::make_unique<Impl>()) {
  impl_->now = start;
}

ManualMainQueue::~ManualMainQueue() = default;

void ManualMainQueue::post(std::function<void()> fn) {
  {
    std::lock_guard lock(impl_->postsMutex);
    impl_->posts.push_back(std::move(fn));
  }
  impl_->postsChanged.notify_all();
}

Timer ManualMainQueue::after(Duration delay, std::function<void()> fn, bool repeats) {
  Duration interval = repeats ? std::max(delay, kMinRepeatInterval) : delay;
  auto state = std::make_shared<TimerState>(std::move(fn), interval, repeats);
  Duration first = repeats ? interval : std::max(delay, Duration::zero());
  impl_->schedule(impl_->now + first, state);
  return Timer(state);
}

TimePoint ManualMainQueue::now() const { return impl_->now; }

bool ManualMainQueue::isMainThread() const {
  return std::this_thread::get_id() == impl_->mainThread;
}

std::size_t ManualMainQueue::drain() { return impl_->drain(); }

std::size_t ManualMainQueue::advance(Duration d) {
  return impl_->advanceTo(impl_->now + std::max(d, Duration::zero()));
}

std::size_t ManualMainQueue::advanceTo(TimePoint t) { return impl_->advanceTo(t); }

bool ManualMainQueue::advanceToNextTimer() {
  // Draining first lets posted work schedule timers that then count in the search for the next
  // deadline.
  impl_->drain();
  std::optional<TimePoint> next = impl_->nextDeadline();
  if (!next) return false;
  impl_->advanceTo(*next);
  return true;
}

bool ManualMainQueue::runUntil(const std::function<bool()>& pred, Duration maxVirtual) {
  const TimePoint deadline = impl_->now + maxVirtual;
  impl_->drain();
  while (!pred()) {
    std::optional<TimePoint> next = impl_->nextDeadline();
    if (!next || *next > deadline) {
      impl_->advanceTo(deadline);
      return pred();
    }
    std::size_t count = 0;
    // Fires one timer at a time so that pred() is tested before the clock moves on to a later
    // deadline.
    impl_->runOneTimer(deadline, count);
    impl_->drain();
  }
  return true;
}

bool ManualMainQueue::waitForPosts(Duration timeout) {
  std::unique_lock lock(impl_->postsMutex);
  // The condition is tested before waiting too, so work posted before this call returns true at
  // once.
  return impl_->postsChanged.wait_for(lock, timeout, [&] { return !impl_->posts.empty(); });
}

std::size_t ManualMainQueue::pendingPosts() const {
  std::lock_guard lock(impl_->postsMutex);
  return impl_->posts.size();
}

std::size_t ManualMainQueue::pendingTimers() const {
  return static_cast<std::size_t>(
      std::count_if(impl_->timers.begin(), impl_->timers.end(),
                    [](const auto& entry) { return !entry.second->cancelled(); }));
}

std::optional<TimePoint> ManualMainQueue::nextTimerDeadline() const {
  for (const auto& [key, state] : impl_->timers) {
    if (!state->cancelled()) return key.first;
  }
  return std::nullopt;
}

void ManualMainQueue::bindToCurrentThread() { impl_->mainThread = std::this_thread::get_id(); }

// Remembers installed(), not current(), so a null pointer is restored as null and the default
// queue isn't created here. Nested scopes must end in reverse order.
ScopedMainQueue::ScopedMainQueue(MainQueue& queue) : previous_(MainQueue::installed()) {
  MainQueue::setCurrent(&queue);
}

ScopedMainQueue::~ScopedMainQueue() { MainQueue::setCurrent(previous_); }

}  // namespace ovra::platform
