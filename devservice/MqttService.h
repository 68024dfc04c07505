#pragma once
// The service's side of the broker: a libmosquitto client logged in as the service user that
// reads every gateway topic, acknowledges and relays messages, answers sync, ping, revoke and
// session reports, and publishes downstream strings to user topics. Owned by main.

#include <mosquitto.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include <nlohmann/json.hpp>

#include "devservice/FaultInjector.h"
#include "devservice/Store.h"

namespace devservice {

struct UpstreamMessage {
  std::string appId;
  std::string senderId;
  std::string receiverId;
  std::string type;
  std::string messageUuid;
  std::string serverId;
  int msgFrom = 0;
  nlohmann::json content;  // the decoded "content" object
};

class MqttService {
 public:
  using OnlineHandler = std::function<void(const UpstreamMessage&, const nlohmann::json&)>;

  MqttService(Store& store, FaultInjector& faults);
  ~MqttService();
  MqttService(const MqttService&) = delete;
  MqttService& operator=(const MqttService&) = delete;

  // Connects and waits until the gateway subscription is granted.
  bool start(std::chrono::milliseconds timeout);
  void stop();

  // Called for every "[MESSAGE]" whose text content carries an online payload in "extra".
  void setOnlineHandler(OnlineHandler handler);
  void setSyncPages(int pages);

  bool publish(const std::string& topic, const std::string& payload);
  // Publishes to the user topic of (appId, userId); false when the user has no account yet.
  bool publishToUser(const std::string& appId, const std::string& userId,
                     const std::string& payload);

 private:
  static void onConnect(mosquitto* m, void* self, int rc);
  static void onSubscribe(mosquitto* m, void* self, int mid, int count, const int* granted);
  static void onMessage(mosquitto* m, void* self, const mosquitto_message* message);

  void handle(const std::string& topic, const std::string& text);
  void handleMessage(const std::string& text);
  void handleSyncRequest(const std::vector<std::string>& fields);
  void handleRevoke(const std::vector<std::string>& fields);
  void handleSessionReport(const std::vector<std::string>& fields);

  Store& store_;
  FaultInjector& faults_;
  std::unique_ptr<mosquitto, decltype(&mosquitto_destroy)> mosq_;
  std::mutex mutex_;
  std::condition_variable subscribed_;
  bool ready_ = false;
  OnlineHandler onlineHandler_;
  std::atomic<int> syncPages_{1};
};

}  // namespace devservice
