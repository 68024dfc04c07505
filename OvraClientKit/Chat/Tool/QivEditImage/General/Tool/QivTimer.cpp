#include "OvraClientKit/Chat/Tool/QivEditImage/General/Tool/QivTimer.h"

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

void schedule(const std::string& name, std::shared_ptr<std::function<void()>> task, Duration delay,
              double interval, bool repeats, bool async);

void fire(const std::string& name, const std::shared_ptr<std::function<void()>>& task,
          double interval, bool repeats, bool async) {
  if (!QivTimer::isRunning(name)) return;
  if (async) {
    platform::globalQueue().async([task] { (*task)(); });
  } else {
    (*task)();
  }
  if (repeats) {
    if (QivTimer::isRunning(name))
      schedule(name, task, durationFromSeconds(interval), interval, true, async);
  } else {
    QivTimer::cancelTask(name);
  }
}

void schedule(const std::string& name, std::shared_ptr<std::function<void()>> task, Duration delay,
              double interval, bool repeats, bool async) {
  platform::Timer timer = platform::MainQueue::current().after(
      delay,
      [name, task, interval, repeats, async] { fire(name, task, interval, repeats, async); });
  std::lock_guard lock(registry().mutex);
  auto it = registry().timers.find(name);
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
    registry().timers.emplace(name, platform::Timer());
  }
  schedule(name, std::make_shared<std::function<void()>>(std::move(task)),
           durationFromSeconds(start), interval, repeats, async);
  return name;
}

void QivTimer::cancelTask(const std::string& name) {
  if (name.empty()) return;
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
