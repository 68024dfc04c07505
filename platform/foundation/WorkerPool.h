// Background work for platform adapters: a small shared thread pool, the global concurrent
// queue, and named serial or concurrent queues on it (dispatch queues).
// Product code never touches a worker result directly: completions go back to the main
// queue, e.g. through asyncThenMain().
//
//   asyncThenMain(globalQueue(), [path] { return decodeImage(path); },
//                 [weak](ImageResult r) { ... });            // runs on the main queue
//   auto io = makeSerialQueue("com.ovra.kox.db");  io->async([] { ... });   // in order
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <type_traits>
#include <utility>

#include "platform/foundation/MainQueue.h"

namespace ovra::platform {

// A queue of work run on pool threads. Exceptions thrown by work are caught and logged.
class DispatchQueue {
 public:
  virtual ~DispatchQueue() = default;
  // Runs fn on a pool thread (after earlier work, for a serial queue). Any thread.
  virtual void async(std::function<void()> fn) = 0;
  virtual const std::string& name() const = 0;
  virtual bool isSerial() const = 0;
  // Blocks until everything submitted so far has finished or timeout passed; true when
  // idle. For tests and shutdown only: never call it on the main queue in product code.
  virtual bool waitIdle(Duration timeout) = 0;
};

// Fixed set of threads taking tasks in submission order.
class WorkerPool {
 public:
  explicit WorkerPool(std::size_t threads);
  // Stops taking tasks, lets running ones finish, drops queued ones, joins.
  ~WorkerPool();
  WorkerPool(const WorkerPool&) = delete;
  WorkerPool& operator=(const WorkerPool&) = delete;

  // The process pool (max(2, hardware threads) threads), made on first use.
  static WorkerPool& shared();

  void submit(std::function<void()> task);
  std::size_t threadCount() const;
  // Blocks until no task is queued or running, or timeout passed; true when idle. Serial
  // and concurrent queues run on the pool, so this covers them too. For tests and
  // shutdown only: never call it on the main queue in product code.
  bool waitIdle(Duration timeout);
  // True on one of this pool's threads.
  bool isWorkerThread() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// The global concurrent queue on the shared pool.
DispatchQueue& globalQueue();
// Work runs one at a time, in submission order, on the shared pool.
std::shared_ptr<DispatchQueue> makeSerialQueue(std::string name);
// Work runs concurrently on the shared pool; the name is for diagnostics.
std::shared_ptr<DispatchQueue> makeConcurrentQueue(std::string name);

// Runs work on queue, then posts completion to the main queue that is current at the time
// of this call: completion() for void work, completion(result) otherwise. If work throws,
// the exception is logged and completion is not called. completion may be empty.
template <class Work, class Completion>
void asyncThenMain(DispatchQueue& queue, Work work, Completion completion) {
  MainQueue* main = &MainQueue::current();
  using Result = std::invoke_result_t<Work&>;
  auto done = std::make_shared<Completion>(std::move(completion));
  queue.async([main, work = std::make_shared<Work>(std::move(work)), done]() {
    if constexpr (std::is_void_v<Result>) {
      (*work)();
      main->post([done] {
        if constexpr (std::is_constructible_v<bool, Completion&>) {
          if (!*done) return;
        }
        (*done)();
      });
    } else {
      auto result = std::make_shared<Result>((*work)());
      main->post([done, result] {
        if constexpr (std::is_constructible_v<bool, Completion&>) {
          if (!*done) return;
        }
        (*done)(std::move(*result));
      });
    }
  });
}

// Same on the global queue.
template <class Work, class Completion>
void runInBackground(Work work, Completion completion) {
  asyncThenMain(globalQueue(), std::move(work), std::move(completion));
}

}  // namespace ovra::platform
