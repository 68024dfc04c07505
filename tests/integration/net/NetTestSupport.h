// Helpers for the platform/net integration tests: the fixture broker's broker.json, a
// listener that records MQTT events (and checks they arrive on the main thread), shell
// helpers for the certificate scripts, and a real-clock main queue installed per test.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include "platform/foundation/AsioMainQueue.h"
#include "platform/foundation/MainQueue.h"
#include "platform/foundation/ManualMainQueue.h"
#include "platform/net/MqttTransport.h"

namespace ovra::nettest {

using namespace std::chrono_literals;

struct BrokerUser {
  std::string username;
  std::string password;
};

struct BrokerInfo {
  std::string host;
  int port = 0;
  std::string caFile;
  BrokerUser service;
  std::vector<BrokerUser> visitors;

  static BrokerInfo load(const std::string& path) {
    BrokerInfo info;
    std::ifstream in(path);
    if (!in) return info;
    const auto j = nlohmann::json::parse(in, nullptr, false);
    if (j.is_discarded()) return info;
    info.host = j.value("host", "");
    info.port = j.value("port", 0);
    info.caFile = j.value("caFile", "");
    info.service = {j["service"].value("username", ""), j["service"].value("password", "")};
    for (const auto& v : j["visitors"]) {
      info.visitors.push_back({v.value("username", ""), v.value("password", "")});
    }
    return info;
  }

  // The fixture broker named by OVRA_NET_BROKER_JSON.
  static BrokerInfo fromEnvironment() {
    const char* path = std::getenv("OVRA_NET_BROKER_JSON");
    return load(path ? path : "");
  }

  platform::MqttOptions options(const BrokerUser& user, const std::string& clientId) const {
    platform::MqttOptions o;
    o.host = host;
    o.port = port;
    o.clientId = clientId;
    o.username = user.username;
    o.password = user.password;
    o.caFile = caFile;
    o.connectTimeoutSeconds = 5;
    return o;
  }
};

// The repository root (scripts/ live there), compiled in by CMake.
inline std::string sourceDir() {
#ifdef OVRA_NET_SOURCE_DIR
  return OVRA_NET_SOURCE_DIR;
#else
  return ".";
#endif
}

inline int runShell(const std::string& command) {
  const int rc = std::system(command.c_str());
  return WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
}

inline std::string quoted(const std::string& s) { return "'" + s + "'"; }

// Runs a function from scripts/lib/broker-certs.sh (broker_make_ca / broker_make_certs).
inline int makeCerts(const std::string& function, const std::string& dir) {
  std::filesystem::create_directories(dir);
  return runShell("bash -c " + quoted("source " + sourceDir() + "/scripts/lib/broker-certs.sh && " +
                                      function + " " + dir));
}

inline int brokerScript(const std::string& args) {
  return runShell(sourceDir() + "/scripts/broker " + args + " >/dev/null");
}

// A unique, empty folder under the test temp dir.
inline std::string freshDir(const std::string& name) {
  const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
  std::string leaf =
      name + "-" + (info ? std::string(info->name()) : "x") + "-" + std::to_string(::getpid());
  for (char& c : leaf) {
    if (c == '/') c = '_';
  }
  const auto dir = std::filesystem::temp_directory_path() / "ovra-net" / leaf;
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  return dir.string();
}

// A per-test unique suffix for client ids and topics.
inline std::string uniqueTag() {
  static int counter = 0;
  return std::to_string(::getpid()) + "-" + std::to_string(++counter);
}

struct Received {
  std::string topic;
  std::string payload;
  int qos = 0;
  bool retained = false;
};

// Records every MQTT event as a short text ("connected:0", "refused:5", "error:...",
// "closed", "closedByBroker", "protocolError:..."); deliveries and messages separately.
class EventLog : public platform::MqttListener {
 public:
  void onConnected(bool sessionPresent) override {
    add("connected:" + std::to_string(sessionPresent ? 1 : 0));
  }
  void onRefused(int code) override { add("refused:" + std::to_string(code)); }
  void onClosed() override { add("closed"); }
  void onError(const std::string& text) override { add("error:" + text); }
  void onProtocolError(const std::string& text) override { add("protocolError:" + text); }
  void onClosedByBroker() override { add("closedByBroker"); }
  void onDelivered(int mid) override {
    checkThread();
    delivered.push_back(mid);
  }
  void onReceived(const std::string& topic, const std::string& payload, int qos,
                  bool retained) override {
    checkThread();
    received.push_back({topic, payload, qos, retained});
  }

  std::vector<std::string> events;
  std::vector<int> delivered;
  std::vector<Received> received;
  int offMainThread = 0;

  std::size_t receivedOn(const std::string& topic) const {
    std::size_t n = 0;
    for (const auto& r : received) n += r.topic == topic ? 1 : 0;
    return n;
  }

 private:
  void add(std::string e) {
    checkThread();
    events.push_back(std::move(e));
  }
  void checkThread() {
    if (!platform::MainQueue::current().isMainThread()) ++offMainThread;
  }
};

// Installs a real-clock main queue for the test's lifetime.
class RealMainQueueTest : public ::testing::Test {
 protected:
  bool waitFor(const std::function<bool()>& pred, platform::Duration timeout = 10s) {
    return platform::RunLoop::runUntil(pred, timeout);
  }
  // Keeps the queue running for d, so late (unwanted) events would show up.
  void settle(platform::Duration d = 300ms) { queue_.runFor(d); }

  platform::AsioMainQueue queue_;
  platform::ScopedMainQueue use_{queue_};
};

}  // namespace ovra::nettest
