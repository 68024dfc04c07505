// Shared fixture of the session manager tests: a manager on the fake transport, a recording
// delegate, and the virtual-clock main queue.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "OvraClientLib/Src/MQTT/JuxMQTTSessionManager.h"
#include "platform/foundation/AppLifecycle.h"
#include "platform/foundation/ManualMainQueue.h"
#include "tests/support/net/FakeMqttTransport.h"

namespace ovra {

// Records every callback as one line: "state 3", "reconnecting 1 2", "didReceive t p",
// "handle t p", "didDeliver 5", "delivered 5".
class RecordingSessionDelegate : public MQTTSessionManagerDelegate {
 public:
  std::vector<std::string> events;
  // Runs after the state is recorded, so a hook finds its own state as the last entry of events.
  // Tests set it to act from inside a state report; while it is empty, states are only recorded.
  std::function<void(JuxMQTTSessionManagerState)> onState;

  void handleMessage(const std::string& data, const std::string& topic, bool retained) override {
    events.push_back("handle " + topic + " " + data + (retained ? " retained" : ""));
  }
  void sessionManagerDidReceiveMessage(JuxMQTTSessionManager&, const std::string& data,
                                       const std::string& topic, bool retained) override {
    events.push_back("didReceive " + topic + " " + data + (retained ? " retained" : ""));
  }
  void messageDelivered(std::uint16_t msgID) override {
    events.push_back("delivered " + std::to_string(msgID));
  }
  void sessionManagerDidDeliverMessage(JuxMQTTSessionManager&, std::uint16_t msgID) override {
    events.push_back("didDeliver " + std::to_string(msgID));
  }
  void sessionManagerDidChangeState(JuxMQTTSessionManager&,
                                    JuxMQTTSessionManagerState newState) override {
    events.push_back("state " + std::to_string(static_cast<int>(newState)));
    if (onState) onState(newState);
  }
  void sessionManagerDidReconnecting(JuxMQTTSessionManager&, std::int32_t retryCount,
                                     std::int32_t interval) override {
    events.push_back("reconnecting " + std::to_string(retryCount) + " " + std::to_string(interval));
  }

  // Events since the last take().
  std::vector<std::string> take() { return std::exchange(events, {}); }
};

class SessionManagerTest : public ::testing::Test {
 public:
  using State = JuxMQTTSessionManagerState;

  // The lifecycle object is shared by the whole process, so it is reset before a manager exists;
  // otherwise one test's state could reach the next.
  void SetUp() override {
    platform::AppLifecycle::shared().resetForTesting();
    makeManager({});
  }

  // Also called by table tests to start each row afresh. Only the manager is replaced: the
  // delegate keeps its events and hook, and the factory keeps its count, so rows must clear or
  // measure those themselves.
  void makeManager(JuxMQTTSessionManagerSettings settings) {
    manager_ = JuxMQTTSessionManager::create(fakes_.factory(), settings);
    manager_->setDelegate(delegate_);
  }

  // Returns a new copy on each call, so a test can change one field and still compare against an
  // unchanged set. Fields not set here keep their defaults.
  static JuxMQTTConnectParameters parameters() {
    JuxMQTTConnectParameters p;
    p.host = "broker.test";
    p.port = 8883;
    p.tls = true;
    p.keepalive = 60;
    p.clean = true;
    p.auth = true;
    p.user = "user-1";
    p.pass = "mqtt-secret";
    p.will = true;
    p.willTopic = "gw/1";
    p.willMsg = "Hello";
    p.willQos = 2;
    p.clientId = "client-1";
    return p;
  }

  // Refers to the newest transport, which exists only after a connect. Call it afresh after
  // connecting with changed parameters, since the old transport is destroyed then.
  test::FakeMqttTransport& transport() { return *fakes_.last(); }

  // Connects and lets the broker accept; the recorded events are cleared.
  void connectAccepted() {
    manager_->connectTo(parameters());
    transport().fireConnected();
    delegate_->take();
  }

  // Members are destroyed in reverse order, so the manager goes first, while the delegate, the
  // factory and the queue still exist. Keep manager_ last, and useQueue_ after the queue it refers
  // to.
  platform::ManualMainQueue queue_;
  platform::ScopedMainQueue useQueue_{queue_};
  test::FakeMqttTransportFactory fakes_;
  std::shared_ptr<RecordingSessionDelegate> delegate_ =
      std::make_shared<RecordingSessionDelegate>();
  std::shared_ptr<JuxMQTTSessionManager> manager_;
};

}  // namespace ovra
