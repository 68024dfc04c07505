/*
 * Sends text messages over MQTT through libmosquitto and times them until they are acknowledged.
 * connect() has to succeed before roundTrip() or pipelined() is called, as it creates the handle
 * and starts the network thread. The caller sends the first messages and then waits on changed_,
 * while the callbacks on the network thread count acknowledgements and send the rest of the run.
 * mutex_ guards the counters and the set of outstanding UUIDs that both threads use.
 */
#include "tests/bench/client/BareMessagingClient.h"

#include <unistd.h>

#include <cstdio>
#include <vector>

namespace ovra::bench {
namespace {

using SteadyClock = std::chrono::steady_clock;

constexpr char kPlaceholder[] = "@UUID@";
constexpr char kBenchPeer[] = "bench-peer";

// Empty fields are kept so that positions stay fixed: "a||b" gives three fields, and an empty text
// gives one empty field.
std::vector<std::string> splitBars(const std::string& text) {
  std::vector<std::string> fields;
  std::size_t start = 0;
  while (true) {
    const std::size_t bar = text.find('|', start);
    fields.push_back(text.substr(start, bar == std::string::npos ? bar : bar - start));
    if (bar == std::string::npos) return fields;
    start = bar + 1;
  }
}

}  // namespace

// Host, credentials and topics come from the login reply, port and CA file from the run
// description, which must hold a "broker" object.
std::optional<MqttLogin> mqttLoginFrom(const nlohmann::json& run, const nlohmann::json& reply,
                                       const std::string& appId, const std::string& userId) {
  if (!reply.is_object() || !reply.contains("data") || !reply["data"].is_object()) {
    return std::nullopt;
  }
  const auto& data = reply["data"];
  if (!data.contains("mqtt") || !data.contains("pubTopics") || !data.contains("subTopics") ||
      data["pubTopics"].empty() || data["subTopics"].empty()) {
    return std::nullopt;
  }
  const auto& m = data["mqtt"];
  MqttLogin login;
  login.host = m.value("clientEndPoint", "");
  login.port = run["broker"].value("port", 0);
  login.caFile = run["broker"].value("caFile", "");
  login.username = m.value("username", "");
  login.password = m.value("password", "");
  login.clientId = m.value("clientId", "");
  login.pubTopic = data["pubTopics"][0].get<std::string>();
  login.subTopic = data["subTopics"][0].get<std::string>();
  login.appId = appId;
  login.userId = userId;
  // A missing port reads as 0 and is rejected here with an empty host or username. The other
  // fields may be empty.
  if (login.host.empty() || login.port <= 0 || login.username.empty()) return std::nullopt;
  return login;
}

BareMessagingClient::BareMessagingClient(MqttLogin login)
    : login_(std::move(login)), mosq_(nullptr, mosquitto_destroy) {
  // The shape of a text send of the real client, built once.
  const nlohmann::json push = {
      {"pushEnable", false}, {"pushTitle", ""}, {"pushContent", "ping"}, {"extra", {}}};
  const nlohmann::json record = {
      {"appId", login_.appId},
      {"senderId", login_.userId},
      {"content", nlohmann::json{{"content", "ping"}, {"extra", ""}}.dump()},
      {"type", "text"},
      {"msgFrom", 1},
      {"messageUUID", kPlaceholder},
      {"pushPayload", push.dump()},
      {"receiverId", kBenchPeer},
      {"targetId", kBenchPeer}};
  const std::string text = "[MESSAGE]|1|" + nlohmann::json{{"message", record}}.dump();
  const std::size_t at = text.find(kPlaceholder);
  prefix_ = text.substr(0, at);
  // sizeof counts the terminating zero, so one is taken off to skip exactly the six placeholder
  // characters.
  suffix_ = text.substr(at + sizeof(kPlaceholder) - 1);
}

BareMessagingClient::~BareMessagingClient() {
  if (!mosq_) return;
  // Disconnecting first lets the network loop end, so the unforced stop can join its thread. After
  // that no callback can touch the members about to be destroyed.
  mosquitto_disconnect(mosq_.get());
  mosquitto_loop_stop(mosq_.get(), false);
}

bool BareMessagingClient::connect(std::chrono::seconds timeout) {
  mosq_.reset(mosquitto_new(login_.clientId.c_str(), true, this));
  if (!mosq_) return false;
  mosquitto* m = mosq_.get();
  mosquitto_int_option(m, MOSQ_OPT_PROTOCOL_VERSION, MQTT_PROTOCOL_V311);
  // The real client's window, so both sides meet the same broker limits.
  mosquitto_int_option(m, MOSQ_OPT_SEND_MAXIMUM, 16);
  // Like the real client's transport: no Nagle delay on the small QoS 2 packets.
  mosquitto_int_option(m, MOSQ_OPT_TCP_NODELAY, 1);
  mosquitto_username_pw_set(m, login_.username.c_str(), login_.password.c_str());
  if (mosquitto_tls_set(m, login_.caFile.c_str(), nullptr, nullptr, nullptr, nullptr) !=
      MOSQ_ERR_SUCCESS) {
    return false;
  }
  // The callbacks are set before the network thread starts, so none of its events is missed.
  mosquitto_connect_callback_set(m, &BareMessagingClient::onConnect);
  mosquitto_subscribe_callback_set(m, &BareMessagingClient::onSubscribe);
  mosquitto_message_callback_set(m, &BareMessagingClient::onMessage);
  if (mosquitto_connect_async(m, login_.host.c_str(), login_.port, 60) != MOSQ_ERR_SUCCESS ||
      mosquitto_loop_start(m) != MOSQ_ERR_SUCCESS) {
    return false;
  }
  // The predicate is checked under the mutex before waiting, so a subscription granted earlier
  // still counts. A refused connection or subscription shows up only as a time-out.
  std::unique_lock lock(mutex_);
  return changed_.wait_for(lock, timeout, [this] { return subscribed_; });
}

void BareMessagingClient::onConnect(mosquitto* m, void* self, int rc) {
  auto* client = static_cast<BareMessagingClient*>(self);
  if (rc != 0) return;
  {
    std::lock_guard lock(client->mutex_);
    client->connected_ = true;
  }
  // Subscribing from this callback also renews the subscription after a reconnect, which a clean
  // session would otherwise lose.
  mosquitto_subscribe(m, nullptr, client->login_.subTopic.c_str(), 2);
}

void BareMessagingClient::onSubscribe(mosquitto*, void* self, int, int count, const int* granted) {
  auto* client = static_cast<BareMessagingClient*>(self);
  // Granted values 0 to 2 are QoS levels; 0x80 means the broker refused the topic.
  if (count < 1 || granted[0] > 2) return;
  {
    std::lock_guard lock(client->mutex_);
    client->subscribed_ = true;
  }
  client->changed_.notify_all();
}

void BareMessagingClient::onMessage(mosquitto*, void* self, const mosquitto_message* message) {
  if (!message || !message->payload) return;
  static_cast<BareMessagingClient*>(self)->handleAck(std::string(
      static_cast<const char*>(message->payload), static_cast<std::size_t>(message->payloadlen)));
}

// For "[MESSAGE ACK]|a|b|true|BARE-7-3|x", field 3 is the success flag, field 4 the UUID, and
// field 5 must not be empty.
void BareMessagingClient::handleAck(const std::string& text) {
  if (text.rfind("[MESSAGE ACK]|", 0) != 0) return;
  const auto fields = splitBars(text);
  if (fields.size() < 6 || fields[3] != "true" || fields[5].empty()) return;
  {
    std::lock_guard lock(mutex_);
    // Duplicates, and late acknowledgements of a run already cleared, find no entry here and are
    // not counted.
    if (outstanding_.erase(fields[4]) == 0) return;
    ++acked_;
    if (toSend_ > 0) sendNextLocked();
  }
  changed_.notify_all();
}

// Success means libmosquitto accepted the message, not that it was delivered. The library copies
// the payload, so the local string may go.
bool BareMessagingClient::publishText(const std::string& uuid) {
  const std::string payload = prefix_ + uuid + suffix_;
  return mosquitto_publish(mosq_.get(), nullptr, login_.pubTopic.c_str(),
                           static_cast<int>(payload.size()), payload.data(), 2,
                           false) == MOSQ_ERR_SUCCESS;
}

void BareMessagingClient::sendNextLocked() {
  const std::string uuid = "BARE-" + std::to_string(::getpid()) + "-" + std::to_string(++sequence_);
  outstanding_.insert(uuid);
  --toSend_;
  publishText(uuid);
}

std::optional<double> BareMessagingClient::roundTrip(std::chrono::milliseconds timeout) {
  std::unique_lock lock(mutex_);
  const std::size_t before = acked_;
  const auto t0 = SteadyClock::now();
  toSend_ = 1;
  sendNextLocked();
  if (!changed_.wait_for(lock, timeout, [&] { return acked_ > before; })) {
    // Forgetting the UUID keeps a late acknowledgement from completing the next call's wait.
    outstanding_.clear();
    return std::nullopt;
  }
  return std::chrono::duration<double, std::micro>(SteadyClock::now() - t0).count();
}

std::optional<double> BareMessagingClient::pipelined(int total, int window,
                                                     std::chrono::seconds timeout) {
  std::unique_lock lock(mutex_);
  const std::size_t before = acked_;
  const auto t0 = SteadyClock::now();
  toSend_ = total;
  // With total 10 and window 4, four go out here and handleAck() sends the other six, one per
  // acknowledgement. The last four acknowledgements only drain the window.
  for (int i = 0; i < window && toSend_ > 0; ++i) sendNextLocked();
  const bool all = changed_.wait_for(
      lock, timeout, [&] { return acked_ - before >= static_cast<std::size_t>(total); });
  const double seconds = std::chrono::duration<double>(SteadyClock::now() - t0).count();
  // Set before the mutex is released, so acknowledgements arriving after a time-out trigger no
  // more sends.
  toSend_ = 0;
  outstanding_.clear();
  if (!all) {
    std::fprintf(stderr, "bare client: %zu of %d acknowledged\n", acked_ - before, total);
    return std::nullopt;
  }
  return seconds;
}

}  // namespace ovra::bench
