#pragma once
// One worker thread that runs tasks at their due time, in due-time then submission order.
// Owned by main; the conversation script uses it for delayed steps.

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <thread>
#include <utility>

namespace devservice {

class Scheduler {
 public:
  using Task = std::function<void()>;

  Scheduler();
  ~Scheduler();
  Scheduler(const Scheduler&) = delete;
  Scheduler& operator=(const Scheduler&) = delete;

  void after(std::chrono::milliseconds delay, Task task);
  void stop();

 private:
  using Due = std::pair<std::chrono::steady_clock::time_point, std::uint64_t>;
  void run();

  std::mutex mutex_;
  std::condition_variable wake_;
  std::map<Due, Task> tasks_;
  std::uint64_t serial_ = 0;
  bool stopping_ = false;
  std::thread worker_;
};

}  // namespace devservice
