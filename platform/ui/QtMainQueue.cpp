#include "platform/ui/QtMainQueue.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QObject>
#include <QThread>
#include <QTimer>
#include <chrono>

namespace ovra::platform {

QtMainQueue::QtMainQueue() : context_(std::make_unique<QObject>()) {
  if (auto* app = QCoreApplication::instance()) context_->moveToThread(app->thread());
}

QtMainQueue::~QtMainQueue() = default;

void QtMainQueue::post(std::function<void()> fn) {
  if (!fn) return;
  QMetaObject::invokeMethod(
      context_.get(), [fn = std::move(fn)] { fn(); }, Qt::QueuedConnection);
}

Timer QtMainQueue::after(Duration delay, std::function<void()> fn, bool repeats) {
  auto state = std::make_shared<TimerState>(std::move(fn), delay, repeats);
  auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(delay).count();
  if (repeats && ms < 1) ms = 1;
  // Parented to the context, so queue destruction drops pending timers.
  auto* timer = new QTimer(context_.get());  // NOLINT: owned by its Qt parent
  timer->setSingleShot(!repeats);
  timer->setTimerType(Qt::PreciseTimer);
  QObject::connect(timer, &QTimer::timeout, timer, [timer, state] {
    if (!state->cancelled()) state->fire();
    if (state->cancelled() || !state->repeats()) {
      timer->stop();
      timer->deleteLater();
    }
  });
  timer->start(static_cast<int>(ms < 0 ? 0 : ms));
  return Timer(state);
}

bool QtMainQueue::isMainThread() const { return QThread::currentThread() == context_->thread(); }

}  // namespace ovra::platform
