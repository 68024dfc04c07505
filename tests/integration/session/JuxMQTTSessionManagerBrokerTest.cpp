// The session manager on the libmosquitto transport against the fixture broker (loopback TLS).
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "OvraClientLib/Src/MQTT/JuxMQTTSessionManager.h"
#include "tests/integration/net/NetTestSupport.h"

namespace ovra {
namespace {

using namespace std::chrono_literals;
using State = JuxMQTTSessionManagerState;

// The recorder keeps what the session manager reports, and the tests compare it with the expected
// course of a connection. The fixture reads the broker's address and accounts from the environment
// and creates a manager on the real transport. One test follows a connection from subscribing to
// disconnecting, the other makes connects fail and checks that a retry is planned. States are kept
// as numbers in the order they were reported, so a missing, extra or swapped report shows.
class Recorder : public MQTTSessionManagerDelegate {
 public:
  std::vector<int> states;
  std::vector<std::string> messages;  // "topic payload"

  void handleMessage(const std::string& data, const std::string& topic, bool) override {
    messages.push_back(topic + " " + data);
  }
  void sessionManagerDidChangeState(JuxMQTTSessionManager&, State s) override {
    states.push_back(static_cast<int>(s));
  }
};

class SessionManagerBrokerTest : public nettest::RealMainQueueTest {
 protected:
  void SetUp() override {
    broker_ = nettest::BrokerInfo::fromEnvironment();
    ASSERT_GT(broker_.port, 0) << "OVRA_NET_BROKER_JSON does not name a running broker";
    ASSERT_FALSE(broker_.visitors.empty());
    manager_ = JuxMQTTSessionManager::create(platform::makeMosquittoTransport);
    manager_->setDelegate(recorder_);
  }
  void TearDown() override {
    // The manager is still null when SetUp stopped at one of its checks, and TearDown runs even
    // then.
    if (manager_) manager_->disconnectWithDisconnectHandler();
    settle();
  }

  // The visitor may read only user/<name>/#; the service account may use every topic.
  JuxMQTTConnectParameters parameters(bool asService = false) const {
    const auto& visitor = asService ? broker_.service : broker_.visitors.front();
    JuxMQTTConnectParameters p;
    p.host = broker_.host;
    p.port = static_cast<std::uint32_t>(broker_.port);
    p.auth = true;
    p.user = visitor.username;
    p.pass = visitor.password;
    // A broker drops an existing connection when another comes with the same client id, so each
    // connect gets its own.
    p.clientId = visitor.username + "-" + nettest::uniqueTag();
    p.will = true;
    p.willTopic = "gateway/session-test/" + nettest::uniqueTag();
    p.willMsg = "Hello";
    p.willQos = 2;
    p.caFile = broker_.caFile;
    return p;
  }

  nettest::BrokerInfo broker_;
  std::shared_ptr<Recorder> recorder_ = std::make_shared<Recorder>();
  std::shared_ptr<JuxMQTTSessionManager> manager_;
};

TEST_F(SessionManagerBrokerTest, ConnectsSubscribesEchoesAndDisconnects) {
  const std::string topic = "session-test/echo/" + nettest::uniqueTag();
  // Given before the connect, so the manager has to subscribe by itself once the connection is up.
  manager_->setSubscriptions({{topic, 2}});
  int handlerCalls = 0;
  manager_->connectTo(parameters(true), [&](const std::optional<JuxMQTTError>& error) {
    EXPECT_FALSE(error);
    ++handlerCalls;
  });
  // Sending has to wait for this: the echo comes back through the subscription, and a message
  // published earlier would be missed.
  ASSERT_TRUE(waitFor([&] { return manager_->effectiveSubscriptions().count(topic) > 0; }));
  EXPECT_EQ(recorder_->states, (std::vector<int>{1, 3}));
  // The handler must have been called once, without an error.
  EXPECT_EQ(handlerCalls, 1);
  EXPECT_EQ(manager_->effectiveSubscriptions().at(topic), 2);

  EXPECT_GT(manager_->sendData("[PING]", topic, 2, false), 0);
  ASSERT_TRUE(waitFor([&] { return !recorder_->messages.empty(); }));
  EXPECT_EQ(recorder_->messages.front(), topic + " [PING]");

  manager_->disconnectWithDisconnectHandler();
  // Checked with no wait in between, so both reports have to be made before the disconnect call
  // returns.
  EXPECT_EQ(recorder_->states, (std::vector<int>{1, 3, 5, 6}));
  settle();
  EXPECT_EQ(recorder_->states.size(), 4u) << "no late state report";
}

TEST_F(SessionManagerBrokerTest, FailedConnectsMoveToErrorAndRetry) {
  struct Case {
    const char* name;
    // A plain function pointer is enough, as the lambdas below capture nothing.
    void (*change)(JuxMQTTConnectParameters&);
  };
  const std::vector<Case> cases = {
      {"wrong password", [](JuxMQTTConnectParameters& p) { p.pass = "wrong"; }},
      // The broker's certificate is signed by the test CA only: without it, TLS must fail.
      {"untrusted certificate", [](JuxMQTTConnectParameters& p) { p.caFile.clear(); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    recorder_->states.clear();
    auto p = parameters();
    c.change(p);
    manager_->connectTo(p);
    ASSERT_TRUE(waitFor([&] { return manager_->state() == State::Error; }));
    EXPECT_TRUE(manager_->lastErrorCode().has_value());
    // The error state is not the end: the next attempt must already be scheduled.
    EXPECT_TRUE(manager_->reconnectTimer().isScheduled());
    // Ends the retries, so that an attempt with this case's parameters does not run into the next
    // case.
    manager_->disconnectWithDisconnectHandler();
  }
}

}  // namespace
}  // namespace ovra
