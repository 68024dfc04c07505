#pragma once
// Test-side client of the stand-in service: reads the run file, signs requests with its own
// digest code, drives the control API, offers a plain libmosquitto probe and starts private
// instances. Shared by the stand-in's own tests and the client's fault tests.

#include <mosquitto.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <httplib.h>
#include <nlohmann/json.hpp>

namespace devservice::test {

std::string sha256Hex(const std::string& data);
std::string md5Hex(const std::string& data);
std::string nonce();
long long nowSeconds();

struct Credentials {
  std::string userId;
  std::string accessToken;
};

class DevserviceTestClient {
 public:
  DevserviceTestClient();  // reads $OVRA_DEVSERVICE_RUN
  explicit DevserviceTestClient(const std::string& runFile);

  const nlohmann::json& run() const { return run_; }
  httplib::Client& http() { return *http_; }
  std::string appId() const { return run_["im"]["appId"]; }
  Credentials imUser(int index) const;
  std::string apiPath(const std::string& path) const { return apiPrefix_ + "/" + path; }

  // appId, userId, timestamp, nonce and signature for a messaging call.
  httplib::Params signedMessaging(const Credentials& user, long long timestamp = 0) const;
  // accessId, enterpriseId, timestamp and sign for a customer-service call.
  httplib::Params signedOnline(const std::string& timestamp = "") const;
  std::string onlineQuery(const std::string& timestamp = "") const;

  nlohmann::json getJson(const std::string& path, const httplib::Params& params);
  nlohmann::json postForm(const std::string& path, const httplib::Params& params);
  nlohmann::json postJson(const std::string& path, const nlohmann::json& body);
  nlohmann::json control(const std::string& route, const nlohmann::json& body);
  nlohmann::json received();
  // received() once done() holds of it, or the last one read when bound passed (the bound
  // only catches a hang).
  nlohmann::json waitForReceived(const std::function<bool(const nlohmann::json&)>& done,
                                 std::chrono::seconds bound = std::chrono::seconds(60));

  // Messaging credentials of a visitor from the token endpoint.
  Credentials visitor(const std::string& visitorId);
  nlohmann::json login(const Credentials& user, const std::string& deviceId, bool kickout = true);
  std::string openSession(const std::string& visitorId);

 private:
  nlohmann::json run_;
  std::string apiPrefix_;
  std::unique_ptr<httplib::Client> http_;
};

// A plain MQTT client that records everything delivered to it.
class MqttProbe {
 public:
  MqttProbe(const nlohmann::json& run, const nlohmann::json& mqttLogin);
  ~MqttProbe();
  MqttProbe(const MqttProbe&) = delete;
  MqttProbe& operator=(const MqttProbe&) = delete;

  bool connected() const { return ready_; }
  bool publish(const std::string& topic, const std::string& payload);
  // Waits for a message matching `match`; returns it or "" on time-out. The default bound
  // only catches a hang; a check that nothing comes passes its own short one.
  std::string waitFor(const std::function<bool(const std::string&)>& match,
                      std::chrono::milliseconds timeout = std::chrono::seconds(30));
  std::string waitForPrefix(const std::string& prefix,
                            std::chrono::milliseconds timeout = std::chrono::seconds(30));
  std::vector<std::string> messages();

 private:
  static void onConnect(mosquitto* m, void* self, int rc);
  static void onSubscribe(mosquitto*, void* self, int, int, const int*);
  static void onMessage(mosquitto*, void* self, const mosquitto_message* message);

  std::unique_ptr<mosquitto, decltype(&mosquitto_destroy)> mosq_;
  std::string subTopic_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<std::string> messages_;
  std::size_t consumed_ = 0;
  bool ready_ = false;
};

// Everything inside the JSON of an untagged downstream "[MESSAGE]|{...}": the online payload.
nlohmann::json onlinePayloadOf(const std::string& downstream);

// A stand-in of the test's own, with its own broker, for tests that disturb what other tests
// read from the shared one (reset, reports with leaked secrets, broker restarts, long faults).
class PrivateDevservice {
 public:
  explicit PrivateDevservice(const std::string& tag);
  ~PrivateDevservice();
  PrivateDevservice(const PrivateDevservice&) = delete;
  PrivateDevservice& operator=(const PrivateDevservice&) = delete;

  bool started() const { return started_; }
  std::string runFile() const { return (dir_ / "run.json").string(); }
  // SIGKILL the broker (returns once it is gone) and start it again on the same port with
  // the same certificates and passwords.
  bool killBroker();
  // Stops the broker as an operator does (SIGTERM): on its way out it publishes the wills of
  // the sessions it held.
  bool stopBroker();
  bool restartBroker();

 private:
  std::filesystem::path dir_;
  bool started_ = false;
};

}  // namespace devservice::test
