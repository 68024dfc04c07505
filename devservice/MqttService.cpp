#include "devservice/MqttService.h"

#include <unistd.h>

#include <cstdio>
#include <vector>

#include "devservice/Values.h"

namespace devservice {
namespace {

constexpr char kGatewayFilter[] = "gateway/#";
constexpr int kBrokerInflightLimit = 16;

std::vector<std::string> split(const std::string& text) {
  std::vector<std::string> fields;
  std::size_t start = 0;
  while (true) {
    const std::size_t bar = text.find('|', start);
    fields.push_back(
        text.substr(start, bar == std::string::npos ? std::string::npos : bar - start));
    if (bar == std::string::npos) {
      return fields;
    }
    start = bar + 1;
  }
}

}  // namespace

MqttService::MqttService(Store& store, FaultInjector& faults, Scheduler& scheduler)
    : store_(store), faults_(faults), scheduler_(scheduler), mosq_(nullptr, mosquitto_destroy) {}

MqttService::~MqttService() { stop(); }

bool MqttService::start(std::chrono::milliseconds timeout) {
  mosquitto_lib_init();
  const RunConfig& config = store_.config();
  mosq_ = newClient();
  if (!mosq_) {
    return false;
  }
  if (mosquitto_connect_async(mosq_.get(), config.brokerHost.c_str(), config.serviceBrokerPort,
                              30) != MOSQ_ERR_SUCCESS) {
    return false;
  }
  network_ = std::thread([this] { networkLoop(); });
  std::unique_lock lock(mutex_);
  return subscribed_.wait_for(lock, timeout, [this] { return ready_; });
}

MqttService::Client MqttService::newClient() {
  const RunConfig& config = store_.config();
  const std::string clientId = "ovra-devservice-" + std::to_string(::getpid());
  Client client(mosquitto_new(clientId.c_str(), true, this), mosquitto_destroy);
  if (!client) {
    return client;
  }
  mosquitto* m = client.get();
  mosquitto_int_option(m, MOSQ_OPT_PROTOCOL_VERSION, MQTT_PROTOCOL_V311);
  // Not above the broker's max_inflight_messages (scripts/broker): a 3.1.1 broker answers a
  // QoS 2 publish past its limit with PUBREC and drops it, so acks under load were lost.
  mosquitto_int_option(m, MOSQ_OPT_SEND_MAXIMUM, kBrokerInflightLimit);
  // Acks are small and answer at once; waiting for a delayed TCP ACK would add ~40 ms each.
  mosquitto_int_option(m, MOSQ_OPT_TCP_NODELAY, 1);
  mosquitto_username_pw_set(m, config.service.username.c_str(), config.service.password.c_str());
  if (mosquitto_tls_set(m, config.caFile.c_str(), nullptr, nullptr, nullptr, nullptr) !=
      MOSQ_ERR_SUCCESS) {
    return Client(nullptr, mosquitto_destroy);
  }
  mosquitto_connect_callback_set(m, &MqttService::onConnect);
  mosquitto_subscribe_callback_set(m, &MqttService::onSubscribe);
  mosquitto_message_callback_set(m, &MqttService::onMessage);
  mosquitto_disconnect_callback_set(m, &MqttService::onDisconnect);
  mosquitto_publish_callback_set(m, &MqttService::onPublish);
  mosquitto_threaded_set(m, true);  // publishes come from HTTP and script threads
  return client;
}

// Our own loop rather than mosquitto_loop_start: that one gives up for good on a TLS error,
// which is what a killed broker looks like, and then never reconnects.
void MqttService::networkLoop() {
  while (!stopping_) {
    if (mosquitto_loop(mosq_.get(), 200, 1) == MOSQ_ERR_SUCCESS) {
      continue;
    }
    {
      std::unique_lock lock(mutex_);
      connected_ = false;
      subscribedNow_ = false;
      // Short and flat, so after a broker restart the gateway is read again well before
      // clients that back off exponentially come back.
      if (stopWake_.wait_for(lock, std::chrono::milliseconds(300),
                             [this] { return stopping_.load(); })) {
        break;
      }
    }
    reconnect();
  }
}

// Each connection is a clean session, and the broker keeps nothing of the last one, so the
// client starts from nothing too. The same libmosquitto object would keep the QoS 2 messages
// it had half received (PUBREC sent, PUBREL lost with the broker, as for the wills a stopping
// broker sends out) and take the next new message under the same id for that old one: that
// message never arrived, and its sender waited for an acknowledgement for ever.
void MqttService::reconnect() {
  Client fresh = newClient();
  if (!fresh) {
    return;
  }
  {
    std::unique_lock client(clientMutex_);
    mosq_.swap(fresh);
    // What the old object had not finished publishing went with it.
    std::lock_guard lock(publishMutex_);
    unfinishedPublishes_ = 0;
    allPublished_.notify_all();
  }
  fresh.reset();
  const RunConfig& config = store_.config();
  mosquitto_connect(mosq_.get(), config.brokerHost.c_str(), config.serviceBrokerPort, 30);
}

void MqttService::stop() {
  if (!mosq_) {
    return;
  }
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  stopWake_.notify_all();
  {
    std::shared_lock client(clientMutex_);
    mosquitto_disconnect(mosq_.get());
  }
  if (network_.joinable()) {
    network_.join();
  }
  mosq_.reset();
  mosquitto_lib_cleanup();
}

void MqttService::setOnlineHandler(OnlineHandler handler) {
  std::lock_guard lock(mutex_);
  onlineHandler_ = std::move(handler);
}

void MqttService::setSyncPages(int pages) { syncPages_ = pages < 1 ? 1 : pages; }

bool MqttService::publish(const std::string& topic, const std::string& payload) {
  // Held until the publish is counted and queued, so a reconnection's new object cannot come
  // in between.
  std::shared_lock client(clientMutex_);
  if (!mosq_) {
    return false;
  }
  // Counted first: the network thread may complete it before mosquitto_publish returns.
  {
    std::lock_guard lock(publishMutex_);
    ++unfinishedPublishes_;
  }
  const bool queued =
      mosquitto_publish(mosq_.get(), nullptr, topic.c_str(), static_cast<int>(payload.size()),
                        payload.data(), 2, false) == MOSQ_ERR_SUCCESS;
  if (!queued) publishFinished();
  return queued;
}

bool MqttService::waitPublished(std::chrono::milliseconds timeout) {
  std::unique_lock lock(publishMutex_);
  return allPublished_.wait_for(lock, timeout, [this] { return unfinishedPublishes_ <= 0; });
}

void MqttService::onPublish(mosquitto*, void* self, int) {
  static_cast<MqttService*>(self)->publishFinished();
}

void MqttService::publishFinished() {
  std::lock_guard lock(publishMutex_);
  if (--unfinishedPublishes_ <= 0) allPublished_.notify_all();
}

bool MqttService::publishToUser(const std::string& appId, const std::string& userId,
                                const std::string& payload) {
  auto topic = store_.userTopic(appId, userId);
  return topic && publish(*topic, payload);
}

void MqttService::forgetMessages() {
  std::lock_guard lock(mutex_);
  serverIds_.clear();
}

int MqttService::releaseAcks() {
  std::vector<HeldAck> held;
  {
    std::lock_guard lock(mutex_);
    held.swap(heldAcks_);
  }
  for (const auto& ack : held) {
    publishToUser(ack.appId, ack.userId, ack.payload);
  }
  return static_cast<int>(held.size());
}

nlohmann::json MqttService::statusJson() {
  std::lock_guard lock(mutex_);
  return {{"connected", connected_},
          {"subscribed", subscribedNow_},
          {"connects", connects_},
          {"heldAcks", heldAcks_.size()}};
}

void MqttService::onConnect(mosquitto* m, void* self, int rc) {
  if (rc != 0) {
    std::fprintf(stderr, "devservice: broker refused the service login (%d)\n", rc);
    return;
  }
  auto* service = static_cast<MqttService*>(self);
  {
    std::lock_guard lock(service->mutex_);
    service->connected_ = true;
    ++service->connects_;
  }
  // Clean session: every connect, also after a broker restart, subscribes again.
  mosquitto_subscribe(m, nullptr, kGatewayFilter, 2);
}

void MqttService::onDisconnect(mosquitto*, void* self, int) {
  auto* service = static_cast<MqttService*>(self);
  std::lock_guard lock(service->mutex_);
  service->connected_ = false;
  service->subscribedNow_ = false;
}

void MqttService::onSubscribe(mosquitto*, void* self, int, int count, const int* granted) {
  auto* service = static_cast<MqttService*>(self);
  if (count < 1 || granted[0] > 2) {
    std::fprintf(stderr, "devservice: gateway subscription refused\n");
    return;
  }
  {
    std::lock_guard lock(service->mutex_);
    service->ready_ = true;
    service->subscribedNow_ = true;
  }
  service->subscribed_.notify_all();
}

void MqttService::onMessage(mosquitto*, void* self, const mosquitto_message* message) {
  auto* service = static_cast<MqttService*>(self);
  const std::string topic = message->topic ? message->topic : "";
  const std::string text(static_cast<const char*>(message->payload),
                         static_cast<std::size_t>(message->payloadlen));
  try {
    service->handle(topic, text);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "devservice: upstream message dropped: %s\n", e.what());
  }
}

void MqttService::handle(const std::string& topic, const std::string& text) {
  const std::string tag = text.substr(0, text.find('|'));
  nlohmann::json item = {{"topic", topic}, {"tag", tag}, {"text", text}};
  // The control API answers in JSON, which holds UTF-8 only: other bytes are kept as hex
  // beside a readable copy, so one such publish cannot break every later answer.
  if (!isUtf8(text) || !isUtf8(topic)) {
    item = {{"topic", utf8Replaced(topic)},
            {"tag", utf8Replaced(tag)},
            {"text", utf8Replaced(text)},
            {"bytesHex", hexOf(text)}};
  }
  store_.receive("upstream", std::move(item));
  if (text == "Hello") {
    store_.markWill(topic);
    return;
  }
  const auto fields = split(text);
  if (tag == "[MESSAGE]") {
    handleMessage(text);
  } else if (tag == "[PING]" && fields.size() >= 4) {
    store_.markPing(fields[2], fields[3]);
  } else if (tag == "[SYNC REQUEST]" && fields.size() >= 4) {
    handleSyncRequest(fields);
  } else if (tag == "[REVOKE]" && fields.size() >= 5) {
    handleRevoke(fields);
  } else if (tag == "[SESSION REPORT]" && fields.size() >= 5) {
    handleSessionReport(fields);
  }
}

void MqttService::handleMessage(const std::string& text) {
  // "[MESSAGE]|<origin>|<json>": the JSON may itself contain "|", so split only twice.
  const std::size_t first = text.find('|');
  const std::size_t second = first == std::string::npos ? first : text.find('|', first + 1);
  if (second == std::string::npos) {
    return;
  }
  const auto root = nlohmann::json::parse(text.substr(second + 1), nullptr, false);
  if (!root.is_object() || !root.contains("message") || !root["message"].is_object()) {
    return;
  }
  const auto& m = root["message"];
  UpstreamMessage up;
  up.appId = m.value("appId", "");
  up.senderId = m.value("senderId", "");
  up.receiverId = m.value("receiverId", m.value("targetId", ""));
  up.type = m.value("type", "");
  up.messageUuid = m.value("messageUUID", "");
  up.msgFrom = m.value("msgFrom", 0);
  const std::string contentText = m.value("content", "");
  up.content = nlohmann::json::parse(contentText, nullptr, false);
  if (up.appId.empty() || up.senderId.empty() || up.messageUuid.empty()) {
    return;
  }
  // A client sends a message again when it cannot know whether the ack reached it (after a
  // reconnection): acknowledge it again under its first server id and pass it on only once.
  const std::string key = up.senderId + "\n" + up.messageUuid;
  {
    std::lock_guard lock(mutex_);
    if (auto known = serverIds_.find(key); known != serverIds_.end()) {
      up.serverId = known->second;
    }
  }
  if (!up.serverId.empty()) {
    acknowledge(up.appId, up.senderId, up.messageUuid, up.serverId);
    return;
  }
  up.serverId = store_.nextServerId();
  store_.rememberUuid(up.serverId, up.messageUuid);
  {
    std::lock_guard lock(mutex_);
    serverIds_[key] = up.serverId;
  }
  acknowledge(up.appId, up.senderId, up.messageUuid, up.serverId);
  if (up.type == "text" && up.content.is_object() && up.content.contains("extra") &&
      up.content["extra"].is_string()) {
    const auto payload =
        nlohmann::json::parse(up.content["extra"].get<std::string>(), nullptr, false);
    if (payload.is_object()) {
      store_.receive("payloads", {{"senderId", up.senderId},
                                  {"serverId", up.serverId},
                                  {"messageUUID", up.messageUuid},
                                  {"payload", payload}});
      OnlineHandler handler;
      {
        std::lock_guard lock(mutex_);
        handler = onlineHandler_;
      }
      if (handler) {
        handler(up, payload);
      }
      return;
    }
  }
  // Plain messages between messaging users are relayed as untagged JSON records.
  if (!up.receiverId.empty() && !store_.accessTokenOf(up.appId, up.receiverId).empty()) {
    const nlohmann::json record = {
        {"msgId", up.serverId}, {"senderId", up.senderId},       {"receiverId", up.receiverId},
        {"type", up.type},      {"msgFrom", up.msgFrom},         {"status", 1},
        {"sendTime", nowMs()},  {"messageUUID", up.messageUuid}, {"content", contentText}};
    publishToUser(up.appId, up.receiverId, "[MESSAGE]|" + record.dump());
  }
}

void MqttService::handleSyncRequest(const std::vector<std::string>& fields) {
  const std::string& appId = fields[1];
  const std::string& userId = fields[2];
  const int total = syncPages_;
  for (int page = 0; page < total; ++page) {
    publishToUser(appId, userId,
                  "[SYNC DATA]|" + appId + "|" + userId + "|" + std::to_string(total) + "|[]");
  }
}

void MqttService::handleRevoke(const std::vector<std::string>& fields) {
  const std::string& appId = fields[1];
  const std::string& userId = fields[2];
  const std::string& targetId = fields[3];
  const std::string& msgId = fields[4];
  publishToUser(appId, userId,
                "[REVOKE ACK]|" + appId + "|" + userId + "|" + targetId + "|" + msgId);
  // The recall is pending under the recalled message's own UUID; settle it.
  if (auto uuid = store_.uuidOf(msgId)) {
    acknowledge(appId, userId, *uuid, msgId);
  }
}

void MqttService::acknowledge(const std::string& appId, const std::string& userId,
                              const std::string& uuid, const std::string& serverId) {
  const AckFate fate = faults_.takeAckFate(userId);
  const char* kind = fate.drop                ? "dropped"
                     : fate.hold              ? "held"
                     : fate.delay.count() > 0 ? "delayed"
                                              : "sent";
  store_.receive("acks", {{"userId", userId},
                          {"messageUUID", uuid},
                          {"serverId", serverId},
                          {"fate", kind},
                          {"delayMs", fate.delay.count()}});
  if (fate.drop) {
    return;
  }
  std::string payload = "[MESSAGE ACK]|" + appId + "|" + userId + "|true|" + uuid + "|" + serverId;
  if (fate.hold) {
    std::lock_guard lock(mutex_);
    heldAcks_.push_back({appId, userId, std::move(payload)});
    return;
  }
  if (fate.delay.count() > 0) {
    scheduler_.after(fate.delay,
                     [this, appId, userId, payload] { publishToUser(appId, userId, payload); });
    return;
  }
  publishToUser(appId, userId, payload);
}

void MqttService::handleSessionReport(const std::vector<std::string>& fields) {
  publishToUser(
      fields[1], fields[2],
      "[SESSION REPORT ACK]|" + fields[1] + "|" + fields[2] + "|" + fields[3] + "|" + fields[4]);
}

}  // namespace devservice
