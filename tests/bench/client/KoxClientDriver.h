// Drives the real messaging client against the stand-in for the benchmarks: log-in and
// connect, text sends one at a time or pipelined, with the pending-send list watched. Runs on
// the caller's main queue (an AsioMainQueue); owned by the benchmark's main.
#pragma once

#include <chrono>
#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "OvraClientLib/Src/KoxClient.h"
#include "platform/foundation/AsioMainQueue.h"

namespace ovra::bench {

class KoxClientDriver {
 public:
  // The pending-send list during a pipelined run: entry counts and the bytes of its buffer.
  struct PendingFigures {
    double seconds = 0;
    std::size_t startCount = 0;
    std::size_t peakCount = 0;
    std::size_t endCount = 0;
    std::size_t startBytes = 0;
    std::size_t peakBytes = 0;
    std::size_t endBytes = 0;
    std::vector<std::size_t> countOverTime;  // sampled every total/10 acknowledgements
  };

  // Points the client at the stand-in of run (settings, memory secret store).
  KoxClientDriver(const nlohmann::json& run, platform::AsioMainQueue& queue);
  ~KoxClientDriver();

  // A fresh client logged in and connected as messaging user `user`, its first sync done;
  // microseconds from connect() to onConnected, nullopt on failure.
  std::optional<double> connect(int user, std::chrono::seconds timeout);
  // One text send; microseconds until its success callback, nullopt on time-out or error.
  std::optional<double> roundTrip(std::chrono::seconds timeout);
  // total text sends, at most window waiting for their acknowledgement at any time.
  std::optional<PendingFigures> pipelined(int total, int window, std::chrono::seconds timeout);
  // Decodes data as the broker would hand it over; deliveries settle in settle().
  void decode(const std::string& data);
  // Lets every delivery of decode() reach the receive delegate.
  void settle();
  std::size_t received() const;

  KoxClient& client() { return KoxClient::sharedKoxClient(); }

 private:
  class Events;
  std::shared_ptr<OvraMessage> textMessage();
  std::size_t pendingBytes();

  nlohmann::json run_;
  platform::AsioMainQueue& queue_;
  std::shared_ptr<Events> events_;
  std::string peer_ = "bench-peer";
};

}  // namespace ovra::bench
