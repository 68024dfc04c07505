/*
 * Runs operations in turn on a serial worker. addOperation puts the operation in a deque and posts
 * one runNext task, which moves the front entry into running, calls main() outside the lock, then
 * clears running and wakes waiters. Cancelling empties the deque but leaves the posted tasks in
 * place. Those tasks share ownership of the state, so it can outlive the queue object.
 */
#include "platform/foundation/OperationQueue.h"

#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>
#include <utility>

#include "platform/foundation/Log.h"
#include "platform/foundation/WorkerPool.h"

namespace ovra::platform {
namespace {

class ClosureOperation : public Operation {
 public:
  explicit ClosureOperation(std::function<void()> work) : work_(std::move(work)) {}
  void main() override {
    if (work_) work_();
  }

 private:
  std::function<void()> work_;
};

}  // namespace

Operation::~Operation() = default;

struct OperationQueue::Impl {
  explicit Impl(std::string n) : name(std::move(n)), worker(makeSerialQueue(name)) {}

  // One pool task per added operation; it takes the oldest still queued (cancelled ones are
  // already gone), so a task may find nothing left to run.
  void runNext() {
    std::shared_ptr<Operation> op;
    {
      std::lock_guard lock(mutex);
      if (queued.empty()) return;
      op = std::move(queued.front());
      queued.pop_front();
      running = op;
    }
    // Catches a cancel that arrived while the operation was queued or just after it became the
    // running one.
    if (!op->isCancelled()) {
      try {
        op->main();
      } catch (const std::exception& e) {
        Log::error("OperationQueue", name + ": operation threw: " + e.what());
      } catch (...) {
        Log::error("OperationQueue", name + ": operation threw a non-standard exception");
      }
    }
    std::lock_guard lock(mutex);
    // op still holds a reference and is destroyed after the lock, so the operation's destructor
    // does not run under the mutex because of this reset.
    running.reset();
    idle.notify_all();
  }

  std::size_t count() const {
    std::lock_guard lock(mutex);
    return queued.size() + (running ? 1 : 0);
  }

  // Must stay declared before worker: members are initialised in declaration order, and
  // makeSerialQueue reads this one.
  const std::string name;
  std::shared_ptr<DispatchQueue> worker;
  mutable std::mutex mutex;
  mutable std::condition_variable idle;
  std::deque<std::shared_ptr<Operation>> queued;
  std::shared_ptr<Operation> running;
};

OperationQueue::OperationQueue(std::string name) : impl_(std::make_shared<Impl>(std::move(name))) {}

OperationQueue::~OperationQueue() { cancelAllOperations(); }

void OperationQueue::addOperation(std::shared_ptr<Operation> operation) {
  if (!operation || operation->isCancelled()) return;
  {
    std::lock_guard lock(impl_->mutex);
    impl_->queued.push_back(std::move(operation));
  }
  impl_->worker->async([impl = impl_] { impl->runNext(); });
}

void OperationQueue::addOperation(std::function<void()> work) {
  addOperation(std::make_shared<ClosureOperation>(std::move(work)));
}

void OperationQueue::cancelAllOperations() {
  std::deque<std::shared_ptr<Operation>> dropped;
  {
    std::lock_guard lock(impl_->mutex);
    dropped.swap(impl_->queued);
    // Only flagged: it stays in running until main() returns, so waiters keep waiting for it.
    if (impl_->running) impl_->running->cancel();
    impl_->idle.notify_all();
  }
  // Released outside the lock: an operation's teardown may be long.
  for (auto& op : dropped) op->cancel();
}

std::size_t OperationQueue::operationCount() const { return impl_->count(); }

const std::string& OperationQueue::name() const { return impl_->name; }

bool OperationQueue::waitUntilAllOperationsAreFinished(Duration timeout) const {
  std::unique_lock lock(impl_->mutex);
  // The predicate is checked again on each wake-up, because notify_all also fires when more
  // operations are still queued.
  return impl_->idle.wait_for(lock, timeout,
                              [this] { return impl_->queued.empty() && !impl_->running; });
}

}  // namespace ovra::platform
