// A plain libmosquitto messaging client speaking the real client's wire strings ("[MESSAGE]|1|…"
// up on a gateway topic, "[MESSAGE ACK]|…" down on its user topic) with no main-queue hop and
// no model objects: the baseline of the send benchmarks. Owned by the benchmark's main.
#pragma once

#include <mosquitto.h>

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_set>

#include <nlohmann/json.hpp>

namespace ovra::bench {

// What a messaging login hands to an MQTT client.
struct MqttLogin {
  std::string host;
  int port = 0;
  std::string caFile;
  std::string username;
  std::string password;
  std::string clientId;
  std::string pubTopic;
  std::string subTopic;
  std::string appId;
  std::string userId;
};

// nullopt when the reply lacks a member the client needs.
std::optional<MqttLogin> mqttLoginFrom(const nlohmann::json& run, const nlohmann::json& reply,
                                       const std::string& appId, const std::string& userId);

class BareMessagingClient {
 public:
  explicit BareMessagingClient(MqttLogin login);
  ~BareMessagingClient();
  BareMessagingClient(const BareMessagingClient&) = delete;
  BareMessagingClient& operator=(const BareMessagingClient&) = delete;

  // Connected and subscribed to the user topic.
  bool connect(std::chrono::seconds timeout);
  // One text send; microseconds until its acknowledgement, nullopt on time-out.
  std::optional<double> roundTrip(std::chrono::milliseconds timeout);
  // total sends, at most window unacknowledged; seconds from the first send to the last
  // acknowledgement, nullopt when some never came.
  std::optional<double> pipelined(int total, int window, std::chrono::seconds timeout);

 private:
  static void onConnect(mosquitto* m, void* self, int rc);
  static void onSubscribe(mosquitto* m, void* self, int mid, int count, const int* granted);
  static void onMessage(mosquitto* m, void* self, const mosquitto_message* message);

  void handleAck(const std::string& text);
  // Sends the next message of the pipelined run; mutex_ held.
  void sendNextLocked();
  bool publishText(const std::string& uuid);

  MqttLogin login_;
  // The record with a placeholder for the message UUID, filled per send.
  std::string prefix_;
  std::string suffix_;
  std::unique_ptr<mosquitto, decltype(&mosquitto_destroy)> mosq_;
  std::mutex mutex_;
  std::condition_variable changed_;
  bool connected_ = false;
  bool subscribed_ = false;
  std::unordered_set<std::string> outstanding_;
  std::size_t acked_ = 0;
  int toSend_ = 0;
  std::size_t sequence_ = 0;
};

}  // namespace ovra::bench
