// A broker killed under a live session: one closed-by-broker event, then a later connect to
// the restarted broker (same folder, so same port, certificates and passwords) works. A broker
// stopped while it delivers a message leaves nothing of that delivery in the session that
// connects again.
#include "platform/net/MosquittoTransport.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "tests/integration/net/NetTestSupport.h"

namespace ovra::nettest {
namespace {

class BrokerRestartTest : public RealMainQueueTest {
 protected:
  void SetUp() override {
    dir_ = freshDir("restart-broker");
    ASSERT_EQ(brokerScript("start --dir " + dir_ + " --visitors 1"), 0);
  }
  void TearDown() override { brokerScript("stop --dir " + dir_); }

  std::string dir_;
};

TEST_F(BrokerRestartTest, KilledBrokerGivesClosedByBrokerThenReconnectWorks) {
  const BrokerInfo broker = BrokerInfo::load(dir_ + "/broker.json");
  ASSERT_GT(broker.port, 0);
  auto log = std::make_shared<EventLog>();
  platform::MosquittoTransport transport;
  transport.setListener(log);
  const auto options = broker.options(broker.service, "restart-" + uniqueTag());

  transport.connect(options);
  ASSERT_TRUE(waitFor([&] { return !log->events.empty(); }));
  ASSERT_EQ(log->events[0], "connected:0");

  ASSERT_EQ(brokerScript("kill --dir " + dir_), 0);
  ASSERT_TRUE(waitFor([&] { return log->events.size() == 2; }));
  EXPECT_EQ(log->events[1], "closedByBroker");

  // While the broker is down an attempt fails with one error event.
  transport.connect(options);
  ASSERT_TRUE(waitFor([&] { return log->events.size() == 3; }));
  EXPECT_TRUE(log->events[2].starts_with("error:")) << log->events[2];

  ASSERT_EQ(brokerScript("start --dir " + dir_), 0);
  EXPECT_EQ(BrokerInfo::load(dir_ + "/broker.json").port, broker.port);
  transport.connect(options);
  ASSERT_TRUE(waitFor([&] { return log->events.size() == 4; }));
  EXPECT_EQ(log->events[3], "connected:0");
  settle();
  EXPECT_EQ(log->events.size(), 4u);
  EXPECT_EQ(log->offMainThread, 0);
}

// A stopping broker publishes the wills of its sessions on its way out and closes before the
// QoS 2 exchange ends: the receiver answered PUBREC, the PUBREL never came. The receiver's clean
// session connected again keeps nothing of it, so every message of the new broker, which
// numbers them from 1 again, arrives, and the old will does not.
TEST_F(BrokerRestartTest, ACleanSessionAfterAStoppedBrokerReceivesEveryNewMessage) {
  const BrokerInfo broker = BrokerInfo::load(dir_ + "/broker.json");
  ASSERT_GT(broker.port, 0);
  ASSERT_FALSE(broker.visitors.empty());
  const std::string tag = uniqueTag();
  const std::string topic = "gateway/stop-" + tag;
  auto connected = [&](platform::MosquittoTransport& t, EventLog& log,
                       const platform::MqttOptions& o) {
    const auto before = log.events.size();
    t.connect(o);
    return waitFor([&] { return log.events.size() > before; }) &&
           log.events.back() == "connected:0";
  };
  auto subscribed = [&](platform::MosquittoTransport& t) {
    std::optional<bool> ok;
    t.subscribe({{topic, 2}}, [&](bool done, const std::vector<int>&) { ok = done; });
    return waitFor([&] { return ok.has_value(); }) && *ok;
  };

  auto log = std::make_shared<EventLog>();
  platform::MosquittoTransport receiver;
  receiver.setListener(log);
  const auto options = broker.options(broker.service, "receiver-" + tag);
  ASSERT_TRUE(connected(receiver, *log, options));
  ASSERT_TRUE(subscribed(receiver));
  auto dyingLog = std::make_shared<EventLog>();
  platform::MosquittoTransport dying;
  dying.setListener(dyingLog);
  auto withWill = broker.options(broker.visitors[0], "dying-" + tag);
  withWill.will = true;
  withWill.willTopic = topic;
  withWill.willPayload = "the old will";
  withWill.willQos = 2;
  ASSERT_TRUE(connected(dying, *dyingLog, withWill));

  ASSERT_EQ(brokerScript("stop --dir " + dir_), 0);
  ASSERT_TRUE(waitFor([&] { return log->events.back() == "closedByBroker"; }));
  ASSERT_EQ(brokerScript("start --dir " + dir_), 0);
  ASSERT_TRUE(connected(receiver, *log, options));
  ASSERT_TRUE(subscribed(receiver));

  auto senderLog = std::make_shared<EventLog>();
  platform::MosquittoTransport sender;
  sender.setListener(senderLog);
  ASSERT_TRUE(connected(sender, *senderLog, broker.options(broker.service, "sender-" + tag)));
  const std::vector<std::string> sent = {"new 1", "new 2", "new 3"};
  for (const auto& payload : sent) ASSERT_GT(sender.publish(topic, payload, 2, false), 0);
  ASSERT_TRUE(waitFor([&] { return senderLog->delivered.size() == sent.size(); }));
  waitFor([&] { return log->receivedOn(topic) == sent.size(); });
  settle();
  std::vector<std::string> got;
  for (const auto& r : log->received) got.push_back(r.payload);
  EXPECT_EQ(got, sent);
  EXPECT_EQ(log->offMainThread, 0);
}

}  // namespace
}  // namespace ovra::nettest
