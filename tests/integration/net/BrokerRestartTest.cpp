// A broker killed under a live session: one closed-by-broker event, then a later connect to
// the restarted broker (same folder, so same port, certificates and passwords) works.
#include "platform/net/MosquittoTransport.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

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

}  // namespace
}  // namespace ovra::nettest
