/*
 * Runs posted functions and timers on the Qt application's thread through a plain QObject that
 * lives there. Both are tied to that object, so destroying the queue drops what has not run yet.
 * runLoop() records its innermost loop for stopLoop() to quit, while runLoopUntil() pumps events
 * by itself and ends on its condition or deadline.
 */
#include "platform/ui/QtMainQueue.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QMetaObject>
#include <QObject>
#include <QThread>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <climits>
#include <utility>

namespace ovra::platform {

QtMainQueue::QtMainQueue() : context_(std::make_unique<QObject>()) {
  if (auto* app = QCoreApplication::instance()) context_->moveToThread(app->thread());
}

QtMainQueue::~QtMainQueue() = default;

void QtMainQueue::post(std::function<void()> fn) {
  if (!fn) return;
  // Queued even when called on the main thread, so fn runs on a later pass of the event loop and
  // not inside post().
  QMetaObject::invokeMethod(
      context_.get(), [fn = std::move(fn)] { runGuarded(fn); }, Qt::QueuedConnection);
}

Timer QtMainQueue::after(Duration delay, std::function<void()> fn, bool repeats) {
  auto state = std::make_shared<TimerState>(std::move(fn), delay, repeats);
  auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(delay).count();
  // A repeating timer of 0 ms would fire on each pass of the event loop and keep it busy.
  if (repeats && ms < 1) ms = 1;
  // Parented to the context, so queue destruction drops pending timers.
  auto* timer = new QTimer(context_.get());  // NOLINT: owned by its Qt parent
  timer->setSingleShot(!repeats);
  timer->setTimerType(Qt::PreciseTimer);
  QObject::connect(timer, &QTimer::timeout, timer, [timer, state] {
    if (!state->cancelled()) runGuarded([&] { state->fire(); });
    // Checked after firing because the function may have cancelled its own timer. deleteLater() is
    // used as the timer is still emitting its signal here.
    if (state->cancelled() || !state->repeats()) {
      timer->stop();
      timer->deleteLater();
    }
  });
  timer->start(static_cast<int>(ms < 0 ? 0 : ms));
  return Timer(state);
}

bool QtMainQueue::isMainThread() const { return QThread::currentThread() == context_->thread(); }

void QtMainQueue::runLoop() {
  // Uses up a stop requested before any loop ran, which would otherwise be lost.
  if (std::exchange(stopRequested_, false)) return;
  QEventLoop loop;
  QEventLoop* outer = std::exchange(loop_, &loop);
  loop.exec();
  loop_ = outer;
}

void QtMainQueue::stopLoop() {
  if (loop_) {
    loop_->quit();
  } else {
    stopRequested_ = true;
  }
}

bool QtMainQueue::runLoopUntil(const std::function<bool()>& pred, Duration timeout) {
  const TimePoint deadline = Clock::now() + timeout;
  // Wakes the wait below at the deadline when no other event comes.
  QTimer wake;
  wake.setSingleShot(true);
  wake.setTimerType(Qt::PreciseTimer);
  // Rounded up, so 1.5 ms becomes 2 ms: a wake before the deadline could leave the loop waiting
  // with nothing to end the wait.
  auto ms = std::chrono::ceil<std::chrono::milliseconds>(timeout).count();
  wake.start(static_cast<int>(std::clamp<long long>(ms, 0, INT_MAX)));
  QEventLoop loop;
  while (!pred() && Clock::now() < deadline) {
    loop.processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
  }
  return pred();
}

}  // namespace ovra::platform
