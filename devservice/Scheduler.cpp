/*
 * Runs delayed tasks one after another on a single worker thread. after() files a task under its
 * due time and wakes the worker, which sleeps until the earliest entry is due; stop() ends the
 * loop, drops whatever is still queued and joins.
 */
#include "devservice/Scheduler.h"

#include <cstdio>
#include <exception>

namespace devservice {

Scheduler::Scheduler() : worker_([this] { run(); }) {}

Scheduler::~Scheduler() { stop(); }

void Scheduler::after(std::chrono::milliseconds delay, Task task) {
  {
    std::lock_guard lock(mutex_);
    if (stopping_) {
      return;
    }
    // The serial keeps keys unique, so two tasks due at the same instant both stay, in submission
    // order.
    tasks_.emplace(Due{std::chrono::steady_clock::now() + delay, ++serial_}, std::move(task));
  }
  wake_.notify_one();
}

void Scheduler::stop() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_one();
  if (worker_.joinable()) {
    worker_.join();
  }
}

void Scheduler::run() {
  std::unique_lock lock(mutex_);
  while (!stopping_) {
    if (tasks_.empty()) {
      wake_.wait(lock);
      continue;
    }
    auto first = tasks_.begin();
    if (first->first.first > std::chrono::steady_clock::now()) {
      wake_.wait_until(lock, first->first.first);
      continue;
    }
    // The task leaves the map before the lock is released, because it may itself call after(),
    // which takes the same mutex.
    Task task = std::move(first->second);
    tasks_.erase(first);
    lock.unlock();
    try {
      task();
    } catch (const std::exception& e) {
      std::fprintf(stderr, "devservice: scheduled step failed: %s\n", e.what());
    }
    lock.lock();
  }
}

}  // namespace devservice
