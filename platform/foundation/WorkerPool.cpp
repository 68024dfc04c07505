/*
 * Runs functions on a fixed set of threads and builds dispatch queues on top of them. The pool's
 * threads wait on one task list; a concurrent queue forwards each function as its own pool task,
 * while a serial queue keeps its own list and has at most one pump in the pool at a time. Pool
 * tasks made by a queue hold a shared_ptr to it, so it outlives its creator's reference while work
 * is pending. Exceptions stop at runTask(), because one leaving a thread function would end the
 * process.
 */
#include "platform/foundation/WorkerPool.h"

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/foundation/Log.h"

namespace ovra::platform {
namespace {

void runTask(const std::function<void()>& fn, const std::string& queueName) {
  try {
    // An empty function is accepted and does nothing, so the callers' counts still balance.
    if (fn) fn();
  } catch (const std::exception& e) {
    Log::error("WorkerPool", queueName + ": task threw: " + e.what());
  } catch (...) {
    Log::error("WorkerPool", queueName + ": task threw a non-standard exception");
  }
}

// Counts work in flight so waitIdle() can block until it reaches zero.
class IdleTracker {
 public:
  void begin() {
    std::lock_guard lock(mutex_);
    ++outstanding_;
  }
  void end() {
    std::lock_guard lock(mutex_);
    if (--outstanding_ == 0) idle_.notify_all();
  }
  bool waitIdle(Duration timeout) {
    std::unique_lock lock(mutex_);
    // Only a count of zero ends the wait early, so work added meanwhile prolongs it.
    return idle_.wait_for(lock, timeout, [&] { return outstanding_ == 0; });
  }

 private:
  std::mutex mutex_;
  std::condition_variable idle_;
  std::size_t outstanding_ = 0;
};

class ConcurrentQueue : public DispatchQueue, public std::enable_shared_from_this<ConcurrentQueue> {
 public:
  ConcurrentQueue(WorkerPool& pool, std::string name) : pool_(pool), name_(std::move(name)) {}

  void async(std::function<void()> fn) override {
    // Counted before the submit; otherwise a fast worker could call end() first and take the
    // unsigned count below zero.
    tracker_.begin();
    pool_.submit([self = shared_from_this(), fn = std::move(fn)] {
      runTask(fn, self->name_);
      self->tracker_.end();
    });
  }
  const std::string& name() const override { return name_; }
  bool isSerial() const override { return false; }
  bool waitIdle(Duration timeout) override { return tracker_.waitIdle(timeout); }

 private:
  WorkerPool& pool_;
  std::string name_;
  IdleTracker tracker_;
};

class SerialQueue : public DispatchQueue, public std::enable_shared_from_this<SerialQueue> {
 public:
  SerialQueue(WorkerPool& pool, std::string name) : pool_(pool), name_(std::move(name)) {}

  void async(std::function<void()> fn) override {
    tracker_.begin();
    bool start = false;
    {
      std::lock_guard lock(mutex_);
      tasks_.push_back(std::move(fn));
      // Only the call that finds the queue at rest starts a pump. With two quick calls, the first
      // sets running_ and submits, and the second just appends its task.
      start = !running_;
      running_ = true;
    }
    if (start) pool_.submit([self = shared_from_this()] { self->pump(); });
  }
  const std::string& name() const override { return name_; }
  bool isSerial() const override { return true; }
  bool waitIdle(Duration timeout) override { return tracker_.waitIdle(timeout); }

 private:
  // Runs one task, then hands the rest back to the pool so one busy queue cannot hold a
  // thread forever while other work waits.
  void pump() {
    std::function<void()> fn;
    {
      std::lock_guard lock(mutex_);
      // The list cannot be empty here: a pump is submitted only after a push or after seeing tasks
      // left.
      fn = std::move(tasks_.front());
      tasks_.pop_front();
    }
    // Runs without the mutex, so the task may call async() on this same queue; the new task waits
    // for a later pump.
    runTask(fn, name_);
    tracker_.end();
    bool more = false;
    {
      std::lock_guard lock(mutex_);
      more = !tasks_.empty();
      // Set under the lock that async() pushes under. A task added earlier is seen in more, and
      // one added later finds running_ false and starts a pump, so none is stranded.
      running_ = more;
    }
    if (more) pool_.submit([self = shared_from_this()] { self->pump(); });
  }

  WorkerPool& pool_;
  std::string name_;
  std::mutex mutex_;
  std::deque<std::function<void()>> tasks_;
  bool running_ = false;
  IdleTracker tracker_;
};

}  // namespace

namespace detail {
void logThrownWork(const std::string& queueName) {
  try {
    // Rethrows the exception being handled so the clauses below can sort it by type; with none in
    // flight this would end the process.
    throw;
  } catch (const std::exception& e) {
    Log::error("WorkerPool", queueName + ": work threw: " + e.what());
  } catch (...) {
    Log::error("WorkerPool", queueName + ": work threw a non-standard exception");
  }
}
}  // namespace detail

struct WorkerPool::Impl {
  static thread_local const Impl* current;  // the pool owning this thread, if any
  std::mutex mutex;
  std::condition_variable wake;
  std::condition_variable idle;
  std::deque<std::function<void()>> tasks;
  std::vector<std::thread> threads;
  std::size_t active = 0;  // tasks running now
  bool stopping = false;

  void loop() {
    current = this;
    while (true) {
      std::function<void()> task;
      {
        std::unique_lock lock(mutex);
        wake.wait(lock, [&] { return stopping || !tasks.empty(); });
        // Stopping is checked before the list, so a stopping pool takes no further task.
        if (stopping) return;
        task = std::move(tasks.front());
        tasks.pop_front();
        // Raised under the same lock as the pop, so waitIdle() cannot see an empty list and no
        // active task while one is in hand.
        ++active;
      }
      runTask(task, "pool");
      task = nullptr;  // what it captured goes before the pool counts as idle
      // Taken only after the task is destroyed, so a destructor of something it captured can call
      // submit() without deadlock.
      std::lock_guard lock(mutex);
      if (--active == 0 && tasks.empty()) idle.notify_all();
    }
  }
};

thread_local const WorkerPool::Impl* WorkerPool::Impl::current = nullptr;

WorkerPool::WorkerPool(std::size_t threads) : impl_(std::make_unique<Impl>()) {
  // Zero becomes one, as a pool with no threads would never run anything.
  threads = std::max<std::size_t>(threads, 1);
  for (std::size_t i = 0; i < threads; ++i) {
    impl_->threads.emplace_back([impl = impl_.get()] { impl->loop(); });
  }
}

WorkerPool::~WorkerPool() {
  {
    std::lock_guard lock(impl_->mutex);
    impl_->stopping = true;
    impl_->tasks.clear();
  }
  // Wakes all the threads, since each must see stopping and leave its loop.
  impl_->wake.notify_all();
  for (auto& t : impl_->threads) {
    if (t.get_id() == std::this_thread::get_id()) {
      t.detach();
    } else {
      t.join();
    }
  }
}

WorkerPool& WorkerPool::shared() {
  // hardware_concurrency() may return 0 when the number is unknown; the pool then has 2 threads.
  static WorkerPool pool(std::max(2u, std::thread::hardware_concurrency()));
  return pool;
}

void WorkerPool::submit(std::function<void()> task) {
  {
    std::lock_guard lock(impl_->mutex);
    // Once the pool is stopping, the task is dropped without telling the caller.
    if (impl_->stopping) return;
    impl_->tasks.push_back(std::move(task));
  }
  impl_->wake.notify_one();
}

std::size_t WorkerPool::threadCount() const { return impl_->threads.size(); }

bool WorkerPool::waitIdle(Duration timeout) {
  std::unique_lock lock(impl_->mutex);
  // Called from one of the pool's own tasks this can only time out, because that task itself
  // counts as active.
  return impl_->idle.wait_for(lock, timeout,
                              [&] { return impl_->active == 0 && impl_->tasks.empty(); });
}

bool WorkerPool::isWorkerThread() const { return Impl::current == impl_.get(); }

DispatchQueue& globalQueue() {
  // Held by a shared_ptr because async() uses shared_from_this(). The shared pool is built while
  // this initialises, so it is destroyed after this reference to the queue.
  static std::shared_ptr<ConcurrentQueue> queue =
      std::make_shared<ConcurrentQueue>(WorkerPool::shared(), "com.ovra.global");
  return *queue;
}

std::shared_ptr<DispatchQueue> makeSerialQueue(std::string name) {
  return std::make_shared<SerialQueue>(WorkerPool::shared(), std::move(name));
}

std::shared_ptr<DispatchQueue> makeConcurrentQueue(std::string name) {
  return std::make_shared<ConcurrentQueue>(WorkerPool::shared(), std::move(name));
}

}  // namespace ovra::platform
