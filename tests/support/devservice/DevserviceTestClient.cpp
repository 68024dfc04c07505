#include "tests/support/devservice/DevserviceTestClient.h"

#include <openssl/evp.h>
#include <openssl/rand.h>

#include <array>
#include <cstdlib>
#include <fstream>
#include <stdexcept>
#include <thread>

namespace devservice::test {
namespace {

// Writes two lowercase hex digits per byte, high half first: 0xAF becomes "af". SHA-256 thus gives
// 64 characters and MD5 32.
std::string digest(const EVP_MD* md, const std::string& data) {
  std::array<unsigned char, EVP_MAX_MD_SIZE> out{};
  unsigned int length = 0;
  EVP_Digest(data.data(), data.size(), out.data(), &length, md, nullptr);
  static constexpr char kHex[] = "0123456789abcdef";
  std::string hex;
  for (unsigned int i = 0; i < length; ++i) {
    hex.push_back(kHex[out[i] >> 4]);
    hex.push_back(kHex[out[i] & 0x0f]);
  }
  return hex;
}

std::string runFileFromEnv() {
  const char* path = std::getenv("OVRA_DEVSERVICE_RUN");
  if (path == nullptr) {
    throw std::runtime_error("OVRA_DEVSERVICE_RUN is not set");
  }
  return path;
}

// Turns each outcome into JSON so that tests can assert on it. A transport failure gives only
// httpError; a body that is not JSON gives an empty object. Objects also get the HTTP status as
// _http, while an array or a plain value is returned without it.
nlohmann::json parse(const httplib::Result& result) {
  if (!result) {
    return {{"httpError", httplib::to_string(result.error())}};
  }
  auto body = nlohmann::json::parse(result->body, nullptr, false);
  if (body.is_discarded()) {
    body = nlohmann::json::object();
  }
  if (body.is_object()) {
    body["_http"] = result->status;
  }
  return body;
}

}  // namespace

std::string sha256Hex(const std::string& data) { return digest(EVP_sha256(), data); }
std::string md5Hex(const std::string& data) { return digest(EVP_md5(), data); }

// Ten characters, each picked by a random byte modulo the 62 letters and digits: byte 200 gives
// index 14, an "o". The result is also used in directory names, which the alphabet suits.
std::string nonce() {
  static constexpr char kAlphabet[] =
      "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  std::array<unsigned char, 10> raw{};
  RAND_bytes(raw.data(), static_cast<int>(raw.size()));
  std::string out;
  for (unsigned char c : raw) {
    out.push_back(kAlphabet[c % 62]);
  }
  return out;
}

long long nowSeconds() {
  return std::chrono::duration_cast<std::chrono::seconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

DevserviceTestClient::DevserviceTestClient() : DevserviceTestClient(runFileFromEnv()) {}

DevserviceTestClient::DevserviceTestClient(const std::string& runFile) {
  std::ifstream in(runFile);
  if (!in) {
    throw std::runtime_error("cannot read " + runFile);
  }
  run_ = nlohmann::json::parse(in);
  const std::string online = run_["onlineUrl"];
  // Cuts onlineUrl off the front of apiUrl by length alone, so apiUrl must begin with onlineUrl.
  // With a 21-character onlineUrl and an apiUrl that adds "/x" to it, the prefix is "/x". Request
  // paths are relative to onlineUrl.
  apiPrefix_ = run_["apiUrl"].get<std::string>().substr(online.size());
  http_ = std::make_unique<httplib::Client>(online);
  http_->set_read_timeout(10, 0);
}

Credentials DevserviceTestClient::imUser(int index) const {
  const auto& u = run_["im"]["users"][static_cast<std::size_t>(index)];
  return {u["userId"], u["accessToken"]};
}

// A timestamp of 0 means now; another value lets a test sign for a chosen time. The token enters
// the signature only as its own SHA-256 and is not among the parameters. The order of the joined
// parts is part of the signature.
httplib::Params DevserviceTestClient::signedMessaging(const Credentials& user,
                                                      long long timestamp) const {
  const std::string ts = std::to_string(timestamp == 0 ? nowSeconds() : timestamp);
  const std::string n = nonce();
  const std::string signature =
      sha256Hex(appId() + user.userId + ts + n + sha256Hex(user.accessToken));
  return {{"appId", appId()},
          {"userId", user.userId},
          {"timestamp", ts},
          {"nonce", n},
          {"signature", signature}};
}

// Signs enterpriseId before accessId, unlike the order in the returned list. The access secret
// goes only into the digest. An empty timestamp means now.
httplib::Params DevserviceTestClient::signedOnline(const std::string& timestamp) const {
  const std::string ts = timestamp.empty() ? std::to_string(nowSeconds()) : timestamp;
  const auto& o = run_["online"];
  const std::string e = o["enterpriseId"];
  const std::string a = o["accessId"];
  return {{"accessId", a},
          {"enterpriseId", e},
          {"timestamp", ts},
          {"sign", md5Hex(e + a + ts + o["accessSecret"].get<std::string>())}};
}

// Joins the pairs without URL escaping, so the values must already be fit for a query string.
std::string DevserviceTestClient::onlineQuery(const std::string& timestamp) const {
  std::string query;
  for (const auto& [k, v] : signedOnline(timestamp)) {
    query += (query.empty() ? "?" : "&") + k + "=" + v;
  }
  return query;
}

nlohmann::json DevserviceTestClient::getJson(const std::string& path,
                                             const httplib::Params& params) {
  return parse(http_->Get(path, params, httplib::Headers{}));
}

nlohmann::json DevserviceTestClient::postForm(const std::string& path,
                                              const httplib::Params& params) {
  return parse(http_->Post(path, params));
}

nlohmann::json DevserviceTestClient::postJson(const std::string& path, const nlohmann::json& body) {
  return parse(http_->Post(path, body.dump(), "application/json"));
}

nlohmann::json DevserviceTestClient::control(const std::string& route, const nlohmann::json& body) {
  return postJson("/_test/" + route, body);
}

nlohmann::json DevserviceTestClient::received() { return getJson("/_test/received", {}); }

nlohmann::json DevserviceTestClient::waitForReceived(
    const std::function<bool(const nlohmann::json&)>& done, std::chrono::seconds bound) {
  // The steady clock keeps the bound right when the system time is changed. The bound is checked
  // only between reads, so a slow read can overrun it. After a time-out the result does not
  // satisfy done(), so the caller has to check it.
  const auto giveUp = std::chrono::steady_clock::now() + bound;
  nlohmann::json got = received();
  while (!done(got) && std::chrono::steady_clock::now() < giveUp) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    got = received();
  }
  return got;
}

Credentials DevserviceTestClient::visitor(const std::string& visitorId) {
  auto params = signedOnline();
  // Added after signing: the signature does not cover visitorId.
  params.emplace("visitorId", visitorId);
  const auto reply = getJson("/api/app/visitor/access_token", params);
  return {reply["result"]["userId"], reply["result"]["accessToken"]};
}

nlohmann::json DevserviceTestClient::login(const Credentials& user, const std::string& deviceId,
                                           bool kickout) {
  auto params = signedMessaging(user);
  params.emplace("deviceId", deviceId);
  params.emplace("sdkVersion", "1.5.8");
  params.emplace("osVersion", "12");
  params.emplace("vendor", "apple");
  params.emplace("model", "Simulator");
  params.emplace("kickout", kickout ? "true" : "false");
  params.emplace("userType", "1");
  params.emplace("status", "");
  params.emplace("deviceToken", "");
  params.emplace("bundleId", "com.example.host");
  return postForm(apiPath("account/user/login"), params);
}

std::string DevserviceTestClient::openSession(const std::string& visitorId) {
  nlohmann::json body = {{"visitorId", visitorId},
                         {"visitorName", "访客"},
                         {"tel", ""},
                         {"headerUrl", ""},
                         {"visitorExtraInfo", nlohmann::json::object()},
                         {"replyWelcome", "asdfasdf"}};
  // One timestamp serves both the body and the query, so both carry the same signature even if the
  // second changes in between.
  const std::string ts = std::to_string(nowSeconds());
  for (const auto& [k, v] : signedOnline(ts)) {
    body[k] = v;
  }
  const auto reply = postJson("/api/app/visitor/visitor_ready" + onlineQuery(ts), body);
  return reply.contains("result") && reply["result"].is_object()
             ? reply["result"].value("mainUniqueId", "")
             : std::string();
}

// Needs a login reply with data.subTopics and data.mqtt. The topic and callbacks are set before
// the network thread starts, since that thread uses them. The constructor then waits up to 10
// seconds for the subscription and returns either way, so the caller checks connected().
MqttProbe::MqttProbe(const nlohmann::json& run, const nlohmann::json& mqttLogin)
    : mosq_(nullptr, mosquitto_destroy) {
  mosquitto_lib_init();
  const auto& data = mqttLogin["data"];
  subTopic_ = data["subTopics"][0];
  const auto& m = data["mqtt"];
  mosq_.reset(mosquitto_new(m["clientId"].get<std::string>().c_str(), true, this));
  mosquitto_int_option(mosq_.get(), MOSQ_OPT_PROTOCOL_VERSION, MQTT_PROTOCOL_V311);
  mosquitto_username_pw_set(mosq_.get(), m["username"].get<std::string>().c_str(),
                            m["password"].get<std::string>().c_str());
  mosquitto_tls_set(mosq_.get(), run["broker"]["caFile"].get<std::string>().c_str(), nullptr,
                    nullptr, nullptr, nullptr);
  mosquitto_connect_callback_set(mosq_.get(), &MqttProbe::onConnect);
  mosquitto_subscribe_callback_set(mosq_.get(), &MqttProbe::onSubscribe);
  mosquitto_message_callback_set(mosq_.get(), &MqttProbe::onMessage);
  mosquitto_connect_async(mosq_.get(), m["clientEndPoint"].get<std::string>().c_str(),
                          run["broker"]["port"].get<int>(), 30);
  mosquitto_loop_start(mosq_.get());
  std::unique_lock lock(mutex_);
  changed_.wait_for(lock, std::chrono::seconds(10), [this] { return ready_; });
}

MqttProbe::~MqttProbe() {
  // The disconnect must come first: mosquitto_loop_stop() without force waits for the network
  // thread, which ends only after a disconnect. Once it has ended, no callback can touch the
  // members being destroyed.
  mosquitto_disconnect(mosq_.get());
  mosquitto_loop_stop(mosq_.get(), false);
}

// Subscribes here rather than in the constructor because a clean session keeps no subscriptions,
// so each reconnect has to subscribe again.
void MqttProbe::onConnect(mosquitto* m, void* self, int rc) {
  if (rc == 0) {
    auto* probe = static_cast<MqttProbe*>(self);
    mosquitto_subscribe(m, nullptr, probe->subTopic_.c_str(), 2);
  }
}

// Ready is set on the broker's acknowledgement, not on connecting; a message published between the
// two could be missed.
void MqttProbe::onSubscribe(mosquitto*, void* self, int, int, const int*) {
  auto* probe = static_cast<MqttProbe*>(self);
  std::lock_guard lock(probe->mutex_);
  probe->ready_ = true;
  probe->changed_.notify_all();
}

void MqttProbe::onMessage(mosquitto*, void* self, const mosquitto_message* message) {
  auto* probe = static_cast<MqttProbe*>(self);
  std::lock_guard lock(probe->mutex_);
  probe->messages_.emplace_back(static_cast<const char*>(message->payload),
                                static_cast<std::size_t>(message->payloadlen));
  probe->changed_.notify_all();
}

// True means that libmosquitto accepted the message for sending, not that it was delivered.
bool MqttProbe::publish(const std::string& topic, const std::string& payload) {
  return mosquitto_publish(mosq_.get(), nullptr, topic.c_str(), static_cast<int>(payload.size()),
                           payload.data(), 2, false) == MOSQ_ERR_SUCCESS;
}

// Looks first at messages already stored, then at new ones. A match moves consumed_ past it, and
// earlier messages are skipped for good: with A, B, C stored, waiting for B sets consumed_ to 2,
// so a later wait can find C but not A. Without a match nothing is consumed. match runs with the
// mutex held and must not call waitFor() or messages().
std::string MqttProbe::waitFor(const std::function<bool(const std::string&)>& match,
                               std::chrono::milliseconds timeout) {
  std::unique_lock lock(mutex_);
  std::string found;
  changed_.wait_for(lock, timeout, [&] {
    for (std::size_t i = consumed_; i < messages_.size(); ++i) {
      if (match(messages_[i])) {
        found = messages_[i];
        consumed_ = i + 1;
        return true;
      }
    }
    return false;
  });
  return found;
}

std::string MqttProbe::waitForPrefix(const std::string& prefix, std::chrono::milliseconds timeout) {
  return waitFor([&](const std::string& m) { return m.rfind(prefix, 0) == 0; }, timeout);
}

// Returns a copy of the whole history, including what waitFor() has consumed.
std::vector<std::string> MqttProbe::messages() {
  std::lock_guard lock(mutex_);
  return messages_;
}

// Unwraps three layers, because content and extra are strings that hold JSON themselves. Only the
// first bar splits, so bars inside the JSON do no harm. A missing layer gives null; an extra that
// does not parse gives a discarded value instead.
nlohmann::json onlinePayloadOf(const std::string& downstream) {
  const std::size_t bar = downstream.find('|');
  if (bar == std::string::npos) {
    return nullptr;
  }
  const auto record = nlohmann::json::parse(downstream.substr(bar + 1), nullptr, false);
  if (!record.is_object() || !record.contains("content")) {
    return nullptr;
  }
  const auto content = nlohmann::json::parse(record["content"].get<std::string>(), nullptr, false);
  if (!content.is_object() || !content.contains("extra")) {
    return nullptr;
  }
  return nlohmann::json::parse(content["extra"].get<std::string>(), nullptr, false);
}

namespace {

// Blocks until the script ends; 0 means success. Only standard output is dropped, so error
// messages still reach the test log.
int script(const std::string& name, const std::string& arguments) {
  const std::string command =
      std::string(OVRA_SCRIPTS_DIR) + "/" + name + " " + arguments + " >/dev/null";
  return std::system(command.c_str());
}

}  // namespace

// The nonce keeps instances with the same tag apart. A failed start does not throw; it shows in
// started().
PrivateDevservice::PrivateDevservice(const std::string& tag)
    : dir_(std::filesystem::temp_directory_path() / ("devservice-" + tag + "-" + nonce())) {
  started_ =
      script("devservice", "start --dir " + dir_.string() + " --bin " + OVRA_DEVSERVICE_BIN) == 0;
}

bool PrivateDevservice::killBroker() {
  return script("broker", "kill --dir " + (dir_ / "broker").string()) == 0;
}

bool PrivateDevservice::stopBroker() {
  return script("broker", "stop --dir " + (dir_ / "broker").string()) == 0;
}

bool PrivateDevservice::restartBroker() {
  return script("broker", "start --dir " + (dir_ / "broker").string()) == 0;
}

// Stops the service before deleting the directory it was started with. The error_code overload
// keeps a failed removal from throwing out of the destructor.
PrivateDevservice::~PrivateDevservice() {
  [[maybe_unused]] int rc = script("devservice", "stop --dir " + dir_.string());
  std::error_code ignored;
  std::filesystem::remove_all(dir_, ignored);
}

}  // namespace devservice::test
