/*
 * Keeps one timer in a function-local static, so unrelated callers share it and replace each
 * other's pending action.
 */
#include "OvraClientKit/Chat/Tool/QivEditImage/QivDelayPerform.h"

#include <chrono>
#include <optional>

#include "platform/foundation/MainQueue.h"

namespace ovra {
namespace {

std::optional<platform::Timer>& pending() {
  static std::optional<platform::Timer> item;
  return item;
}

}  // namespace

void QivDelayPerform::qiv_startDelayPerform(std::function<void()> perform, double afterDelay) {
  qiv_cancelDelayPerform();
  // A negative delay counts as zero.
  const auto delay = platform::durationFromSeconds(std::max(0.0, afterDelay));
  pending() = platform::MainQueue::current().after(delay, [perform = std::move(perform)] {
    if (perform) perform();
  });
}

void QivDelayPerform::qiv_cancelDelayPerform() {
  // The slot stays filled after the action has run, so this may cancel a finished timer.
  if (pending()) pending()->cancel();
  pending().reset();
}

}  // namespace ovra
