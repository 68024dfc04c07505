#pragma once
// Failures the control API asks for: fail the next N calls of an endpoint, delay replies,
// drop message acknowledgements. Owned by main; read by the REST front and the MQTT side.

#include <chrono>
#include <map>
#include <mutex>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

namespace devservice {

struct InjectedFailure {
  int httpStatus = 500;  // 200 means: a well-formed envelope that reports failure
};

class FaultInjector {
 public:
  void failNext(const std::string& endpoint, int count, int httpStatus);
  void delay(const std::string& endpoint, std::chrono::milliseconds delay, int count);
  // Drops the next `count` acknowledgements (negative: until reset), for one user or all.
  void dropAcks(int count, const std::string& userId);

  // Consumes one failure of the endpoint when one is pending.
  std::optional<InjectedFailure> takeFailure(const std::string& endpoint);
  std::chrono::milliseconds takeDelay(const std::string& endpoint);
  bool takeAckDrop(const std::string& userId);

  nlohmann::json toJson() const;
  void reset();

 private:
  struct Failure {
    int remaining = 0;
    int httpStatus = 500;
  };
  struct Delay {
    int remaining = 0;
    std::chrono::milliseconds amount{0};
  };
  mutable std::mutex mutex_;
  std::map<std::string, Failure> failures_;
  std::map<std::string, Delay> delays_;
  int ackDrops_ = 0;
  std::string ackDropUser_;
};

}  // namespace devservice
