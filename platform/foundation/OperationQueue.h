// Cancellable units of background work run one at a time, in the order they were added, on
// the shared worker pool (an operation queue with one concurrent operation).
// Cancelling marks every operation; the queued ones are dropped at once and the running one
// sees isCancelled() and may stop early. Destroying the queue cancels everything and waits
// for nothing: an operation still running finishes on its worker, so what it touches must
// be owned by the operation or reached weakly.
//
//   class Decode : public Operation { void main() override { if (!isCancelled()) ...; } };
//   OperationQueue queue("com.ovra.decode");
//   queue.addOperation(std::make_shared<Decode>());
//   queue.cancelAllOperations();                     // e.g. when the screen goes away
#pragma once

#include <atomic>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>

#include "platform/foundation/MainQueue.h"

namespace ovra::platform {

class Operation {
 public:
  virtual ~Operation();
  // The work, on a pool thread. Long work checks isCancelled() between its steps.
  virtual void main() = 0;
  // Any thread.
  void cancel() { cancelled_.store(true); }
  bool isCancelled() const { return cancelled_.load(); }

 private:
  std::atomic<bool> cancelled_{false};
};

class OperationQueue {
 public:
  explicit OperationQueue(std::string name);
  // Cancels every operation; a running one finishes on its worker without being waited for.
  ~OperationQueue();
  OperationQueue(const OperationQueue&) = delete;
  OperationQueue& operator=(const OperationQueue&) = delete;

  // Runs operation after the ones added before; a cancelled operation never starts.
  void addOperation(std::shared_ptr<Operation> operation);
  // A closure as an operation (it cannot see its own cancellation).
  void addOperation(std::function<void()> work);
  // Marks every queued and running operation cancelled and drops the queued ones.
  void cancelAllOperations();
  // Operations queued or running; any thread.
  std::size_t operationCount() const;
  const std::string& name() const;
  // Blocks until no operation is queued or running, or timeout passed; true when idle. For
  // tests and shutdown only: never on the main queue in product code.
  bool waitUntilAllOperationsAreFinished(Duration timeout) const;

 private:
  struct Impl;
  std::shared_ptr<Impl> impl_;
};

}  // namespace ovra::platform
