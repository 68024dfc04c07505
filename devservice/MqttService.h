#pragma once
// The service's side of the broker: a libmosquitto client logged in as the service user that
// reads every gateway topic, acknowledges and relays messages, answers sync, ping, revoke and
// session reports, and publishes downstream strings to user topics. Reconnects and
// resubscribes by itself after a broker restart, each time as a new client object, since a
// clean session keeps nothing of the last one. Owned by main.

#include <mosquitto.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "devservice/FaultInjector.h"
#include "devservice/Scheduler.h"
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

  MqttService(Store& store, FaultInjector& faults, Scheduler& scheduler);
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
  // Waits until the broker has taken every publish made so far (QoS 2 complete): what was
  // published before is then the broker's to deliver. False when timeout passed first.
  bool waitPublished(std::chrono::milliseconds timeout);
  // Publishes to the user topic of (appId, userId); false when the user has no account yet.
  bool publishToUser(const std::string& appId, const std::string& userId,
                     const std::string& payload);
  // Sends the acknowledgements held so far; returns how many.
  int releaseAcks();
  // Forgets which message UUIDs were seen, as a reset forgets the messages themselves.
  void forgetMessages();
  // {"connected", "subscribed", "connects", "heldAcks"}: whether the gateway is being read.
  nlohmann::json statusJson();

 private:
  static void onConnect(mosquitto* m, void* self, int rc);
  static void onSubscribe(mosquitto* m, void* self, int mid, int count, const int* granted);
  static void onMessage(mosquitto* m, void* self, const mosquitto_message* message);
  static void onDisconnect(mosquitto* m, void* self, int rc);
  static void onPublish(mosquitto* m, void* self, int mid);

  using Client = std::unique_ptr<mosquitto, decltype(&mosquitto_destroy)>;

  // A client of the service's login with its options and callbacks; null when it cannot be
  // made.
  Client newClient();
  void networkLoop();
  // Connects again with a new client object: nothing of the last session is kept.
  void reconnect();
  void publishFinished();
  void handle(const std::string& topic, const std::string& text);
  void handleMessage(const std::string& text);
  void handleSyncRequest(const std::vector<std::string>& fields);
  void handleRevoke(const std::vector<std::string>& fields);
  void handleSessionReport(const std::vector<std::string>& fields);
  // Sends "[MESSAGE ACK]" unless the injected faults drop, delay or hold it.
  void acknowledge(const std::string& appId, const std::string& userId, const std::string& uuid,
                   const std::string& serverId);

  struct HeldAck {
    std::string appId;
    std::string userId;
    std::string payload;
  };

  Store& store_;
  FaultInjector& faults_;
  Scheduler& scheduler_;
  Client mosq_;
  // Held shared by whoever uses mosq_ from another thread than the network loop, and
  // exclusively by the loop while it puts a new object in its place.
  std::shared_mutex clientMutex_;
  std::mutex mutex_;
  std::condition_variable subscribed_;
  std::condition_variable stopWake_;
  std::atomic<bool> stopping_{false};
  std::thread network_;
  bool ready_ = false;
  bool connected_ = false;
  bool subscribedNow_ = false;
  int connects_ = 0;
  std::vector<HeldAck> heldAcks_;
  std::map<std::string, std::string> serverIds_;  // sender "\n" message UUID -> server id
  OnlineHandler onlineHandler_;
  std::atomic<int> syncPages_{1};
  // Publishes not yet complete; apart from mutex_, since publishes come from its holders too.
  std::mutex publishMutex_;
  std::condition_variable allPublished_;
  long unfinishedPublishes_ = 0;
};

}  // namespace devservice
