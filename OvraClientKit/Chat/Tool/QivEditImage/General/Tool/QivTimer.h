// Named timers on the main queue's clock: a task after start seconds, then every interval
// when it repeats, run on the main queue or (async) on the global queue. Names come from a
// counter that never goes back, so two running timers never share one; a one-shot timer
// forgets its name after its run.
//
//   std::string name = QivTimer::execTask([] { tick(); }, 0, 1, true, false).value();
//   QivTimer::cancelTask(name);
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace ovra {

class QivTimer {
 public:
  // nullopt for a missing task, a negative start, or a repeating timer without an interval.
  static std::optional<std::string> execTask(std::function<void()> task, double start,
                                             double interval, bool repeats, bool async);
  // The same with a task that calls action on target while target lives.
  template <class T>
  static std::optional<std::string> execTask(const std::shared_ptr<T>& target, void (T::*action)(),
                                             double start, double interval, bool repeats,
                                             bool async) {
    if (!target || !action) return std::nullopt;
    std::weak_ptr<T> weak = target;
    return execTask(
        [weak, action] {
          if (auto t = weak.lock()) ((*t).*action)();
        },
        start, interval, repeats, async);
  }
  static void cancelTask(const std::string& name);
  static bool isRunning(const std::string& name);
};

}  // namespace ovra
