/*
 * Runs one-shot and repeating tasks on timers that are known by name. execTask registers the name
 * and schedules the first tick; fire runs the task, or posts it to the timer's serial queue, and
 * schedules the next tick itself. A name present in the registry means the timer is running, and
 * the steps check this before they go on, so removing the name is what stops a timer. The registry
 * is shared between threads and guarded by its mutex.
 */
#include "OvraClientKit/Chat/Tool/QivEditImage/General/Tool/QivTimer.h"

#include <atomic>
#include <chrono>
#include <map>
#include <mutex>

#include "platform/foundation/MainQueue.h"
#include "platform/foundation/WorkerPool.h"

namespace ovra {
namespace {

using platform::Duration;
using platform::durationFromSeconds;

struct Registry {
  std::mutex mutex;
  std::map<std::string, platform::Timer> timers;
  std::uint64_t next = 0;
};

Registry& registry() {
  static Registry r;
  return r;
}

// One timer's task and, for an asynchronous timer, its own serial queue: a tick due while
// the previous one still runs waits for it, and ticks that come meanwhile merge into that one
// (a timer source never runs its handler alongside itself).
struct Task {
  std::function<void()> run;
  std::shared_ptr<platform::DispatchQueue> queue;
  std::atomic<bool> waiting{false};
};

void schedule(const std::string& name, std::shared_ptr<Task> task, Duration delay, double interval,
              bool repeats);

void runOnWorker(const std::string& name, const std::shared_ptr<Task>& task, bool repeats) {
  // With an interval of 1 s and a run lasting 3.5 s, the tick at 1 s is queued, those at 2 s and 3
  // s return here, and the queued one starts at 3.5 s.
  if (task->waiting.exchange(true)) return;  // one tick already waits for the running one
  task->queue->async([name, task, repeats] {
    // Cleared before the run, not after it, so that a tick due during the run can still queue up.
    task->waiting = false;
    if (!QivTimer::isRunning(name)) return;  // cancelled before its turn
    task->run();
    if (!repeats) QivTimer::cancelTask(name);
  });
}

void fire(const std::string& name, const std::shared_ptr<Task>& task, double interval,
          bool repeats) {
  if (!QivTimer::isRunning(name)) return;
  if (task->queue) {
    runOnWorker(name, task, repeats);
  } else {
    task->run();
    if (!repeats) QivTimer::cancelTask(name);
  }
  // Checked again because the task may have cancelled its own timer. A task on the main queue has
  // finished by now, so its running time adds to the interval: a run of 0.2 s with an interval of
  // 1 s gives ticks about 1.2 s apart.
  if (repeats && QivTimer::isRunning(name)) {
    schedule(name, task, durationFromSeconds(interval), interval, true);
  }
}

void schedule(const std::string& name, std::shared_ptr<Task> task, Duration delay, double interval,
              bool repeats) {
  platform::Timer timer = platform::MainQueue::current().after(
      delay, [name, task, interval, repeats] { fire(name, task, interval, repeats); });
  std::lock_guard lock(registry().mutex);
  auto it = registry().timers.find(name);
  // The name may have been cancelled while the timer was being made; storing it would bring a
  // cancelled name back to life.
  if (it == registry().timers.end()) {
    timer.cancel();  // cancelled meanwhile
    return;
  }
  it->second = std::move(timer);
}

}  // namespace

std::optional<std::string> QivTimer::execTask(std::function<void()> task, double start,
                                              double interval, bool repeats, bool async) {
  if (!task || start < 0 || (repeats && interval <= 0)) return std::nullopt;
  std::string name;
  {
    std::lock_guard lock(registry().mutex);
    name = std::to_string(registry().next++);
    // The empty placeholder must be there before schedule runs, which takes an absent name for a
    // cancelled one.
    registry().timers.emplace(name, platform::Timer());
  }
  auto timerTask = std::make_shared<Task>();
  timerTask->run = std::move(task);
  if (async) timerTask->queue = platform::makeSerialQueue("QivTimer." + name);
  schedule(name, std::move(timerTask), durationFromSeconds(start), interval, repeats);
  return name;
}

void QivTimer::cancelTask(const std::string& name) {
  if (name.empty()) return;
  // The timer is moved out and cancelled after the lock is released, so its cancellation never
  // runs while the registry's mutex is held.
  platform::Timer timer;
  {
    std::lock_guard lock(registry().mutex);
    auto it = registry().timers.find(name);
    if (it == registry().timers.end()) return;
    timer = std::move(it->second);
    registry().timers.erase(it);
  }
  timer.cancel();
}

bool QivTimer::isRunning(const std::string& name) {
  std::lock_guard lock(registry().mutex);
  return registry().timers.count(name) > 0;
}

}  // namespace ovra
