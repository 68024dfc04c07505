// The kit's main queue on the Qt event loop: posted work and timers run on the thread of the
// QCoreApplication. The only place in the project that uses QTimer. Owned by ApplicationHost
// (or the host), installed with MainQueue::setCurrent().
#pragma once

#include <memory>

#include "platform/foundation/MainQueue.h"

class QEventLoop;
class QObject;

namespace ovra::platform {

class QtMainQueue : public MainQueue {
 public:
  // Needs a QCoreApplication; runs on the thread that made it.
  QtMainQueue();
  ~QtMainQueue() override;
  QtMainQueue(const QtMainQueue&) = delete;
  QtMainQueue& operator=(const QtMainQueue&) = delete;

  void post(std::function<void()> fn) override;
  Timer after(Duration delay, std::function<void()> fn, bool repeats = false) override;
  TimePoint now() const override { return Clock::now(); }
  bool isMainThread() const override;
  // Qt's event loop (a nested QEventLoop) until stopLoop(); runLoopUntil() handles Qt events,
  // waiting for them, until pred() holds or timeout of real time passed.
  void runLoop() override;
  void stopLoop() override;
  bool runLoopUntil(const std::function<bool()>& pred, Duration timeout) override;

 private:
  std::unique_ptr<QObject> context_;
  QEventLoop* loop_ = nullptr;  // the loop runLoop() runs, while it runs
  bool stopRequested_ = false;
};

}  // namespace ovra::platform
