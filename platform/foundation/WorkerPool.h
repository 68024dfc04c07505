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

#include "platform/foundation/Expected.h"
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

// The error a work that threw answers with, for a result that is an Expected (see
// asyncThenMain). An error type whose plain value means "no error" overloads this beside
// itself, so that the answer is a failure.
template <class E>
E thrownWorkError(std::type_identity<E>, const std::string& message) {
  E error{};
  error.message = message;
  return error;
}

namespace detail {

template <class T>
struct ExpectedTraits : std::false_type {};
template <class T, class E>
struct ExpectedTraits<Expected<T, E>> : std::true_type {
  using Error = E;
};

// No answer of its own for a work that threw.
struct NoAnswer {};

// Logs what the work being caught threw; call only inside a catch block.
void logThrownWork(const std::string& queueName);

template <class Completion, class... Args>
void callIfSet(Completion& done, Args&&... args) {
  if constexpr (std::is_constructible_v<bool, Completion&>) {
    if (!done) return;
  }
  done(std::forward<Args>(args)...);
}

// What completion gets when the work threw: the caller's answer, else an error for an Expected,
// else nothing (null).
template <class Result, class IfThrown>
std::shared_ptr<Result> thrownAnswer(IfThrown& ifThrown) {
  if constexpr (!std::is_same_v<IfThrown, NoAnswer>) {
    return std::make_shared<Result>(std::move(ifThrown));
  } else if constexpr (ExpectedTraits<Result>::value) {
    using E = typename ExpectedTraits<Result>::Error;
    return std::make_shared<Result>(thrownWorkError(std::type_identity<E>{}, "the work failed"));
  } else {
    return nullptr;
  }
}

template <class Work, class Completion, class IfThrown>
void runThenMain(DispatchQueue& queue, Work work, Completion completion, IfThrown ifThrown) {
  MainQueue* main = &MainQueue::current();
  using Result = std::invoke_result_t<Work&>;
  auto done = std::make_shared<Completion>(std::move(completion));
  auto answer = std::make_shared<IfThrown>(std::move(ifThrown));
  queue.async([main, work = std::make_shared<Work>(std::move(work)), done = std::move(done), answer,
               name = queue.name()]() mutable {
    // The completion is moved into what is posted: it, and all it holds, only ever goes on the
    // main queue, also when it is never called.
    if constexpr (std::is_void_v<Result>) {
      bool ran = false;
      try {
        (*work)();
        ran = true;
      } catch (...) {
        logThrownWork(name);
      }
      main->post([done = std::move(done), ran] {
        if (ran) callIfSet(*done);
      });
    } else {
      std::shared_ptr<Result> result;
      try {
        result = std::make_shared<Result>((*work)());
      } catch (...) {
        logThrownWork(name);
        result = thrownAnswer<Result>(*answer);
      }
      main->post([done = std::move(done), result = std::move(result)] {
        if (result) callIfSet(*done, std::move(*result));
      });
    }
  });
}

}  // namespace detail

// Runs work on queue, then posts completion to the main queue that is current at the time
// of this call: completion() for void work, completion(result) otherwise. completion may be
// empty, and is only ever released on the main queue. If work throws, the exception is logged
// and completion gets a failure: an error when the result is an Expected; otherwise only with
// the overload below, which names the answer (void work, and any other result without one,
// gets no completion).
template <class Work, class Completion>
void asyncThenMain(DispatchQueue& queue, Work work, Completion completion) {
  detail::runThenMain(queue, std::move(work), std::move(completion), detail::NoAnswer{});
}

// The same, completion(ifThrown) when work throws: for a result that is no Expected, so that
// whatever waits for the completion hears of the failure.
template <class Work, class Completion, class Result>
void asyncThenMain(DispatchQueue& queue, Work work, Completion completion, Result ifThrown) {
  static_assert(std::is_convertible_v<Result, std::invoke_result_t<Work&>>,
                "ifThrown is what the work would have returned");
  detail::runThenMain(queue, std::move(work), std::move(completion),
                      std::invoke_result_t<Work&>(std::move(ifThrown)));
}

// Same on the global queue.
template <class Work, class Completion>
void runInBackground(Work work, Completion completion) {
  asyncThenMain(globalQueue(), std::move(work), std::move(completion));
}
template <class Work, class Completion, class Result>
void runInBackground(Work work, Completion completion, Result ifThrown) {
  asyncThenMain(globalQueue(), std::move(work), std::move(completion), std::move(ifThrown));
}

}  // namespace ovra::platform
