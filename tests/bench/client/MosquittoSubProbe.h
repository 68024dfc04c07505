// The connect baseline: the mosquitto_sub command connecting over the same TLS with the same
// credentials and exiting once its subscription is granted (-E). The credentials go to it in a
// private 0600 options file, never on its command line. Owned by the benchmark's main.
#pragma once

#include <chrono>
#include <optional>
#include <string>

#include "tests/bench/client/BareMessagingClient.h"

namespace ovra::bench {

class MosquittoSubProbe {
 public:
  explicit MosquittoSubProbe(MqttLogin login);
  ~MosquittoSubProbe();
  MosquittoSubProbe(const MosquittoSubProbe&) = delete;
  MosquittoSubProbe& operator=(const MosquittoSubProbe&) = delete;

  bool ready() const { return !configHome_.empty(); }
  // Microseconds from starting the command to its exit after the subscription; nullopt when
  // it failed or took longer than timeout.
  std::optional<double> connectOnce(std::chrono::seconds timeout);

 private:
  MqttLogin login_;
  std::string configHome_;
};

}  // namespace ovra::bench
