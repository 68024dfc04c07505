// Publishing, received and delivered messages.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/unit/session/SessionManagerFixture.h"

namespace ovra {
namespace {

using Events = std::vector<std::string>;

// A return of -1 means not sent, whether for lack of a session or because the transport refused;
// accepted messages are numbered from 1.
TEST_F(SessionManagerTest, SendDataPublishesThroughTheSessionAndReturnsTheMessageId) {
  EXPECT_EQ(manager_->sendData("x", "t", 2, false), -1) << "no session yet";
  connectAccepted();
  EXPECT_EQ(manager_->sendData("[PING]", "gw/1", 2, false), 1);
  EXPECT_EQ(manager_->sendData("[MESSAGE]|3|{}", "gw/1", 1, true), 2);
  ASSERT_EQ(transport().publishes().size(), 2u);
  // Index 1 is the second publish, with QoS 1 and retain set, so swapped or fixed arguments would
  // show.
  const auto& p = transport().publishes()[1];
  EXPECT_EQ(p.topic, "gw/1");
  EXPECT_EQ(p.payload, "[MESSAGE]|3|{}");
  EXPECT_EQ(p.qos, 1);
  EXPECT_TRUE(p.retain);
  transport().setPublishResult(-1);
  EXPECT_EQ(manager_->sendData("x", "t", 2, false), -1);
}

// A publish kept by the transport while the connection is down would leave right after the
// next CONNACK, before the SUBSCRIBE: it is refused instead, and nothing reaches the transport.
TEST_F(SessionManagerTest, NothingIsPublishedWhileTheSessionIsNotAccepted) {
  manager_->connectTo(parameters());
  EXPECT_EQ(manager_->sendData("connecting", "gw/1", 2, false), -1);
  transport().fireConnected();
  EXPECT_EQ(manager_->sendData("accepted", "gw/1", 2, false), 1);
  transport().fireClosedByBroker();
  EXPECT_EQ(manager_->sendData("closed", "gw/1", 2, false), -1);
  // Fires the retry timer, which brings the session back to Starting without being accepted.
  queue_.advanceToNextTimer();
  EXPECT_EQ(manager_->state(), State::Starting);
  EXPECT_EQ(manager_->sendData("reconnecting", "gw/1", 2, false), -1);
  transport().fireConnected();
  // Id 2 follows id 1 directly: the refused sends in between used up no id.
  EXPECT_EQ(manager_->sendData("reconnected", "gw/1", 2, false), 2);
  manager_->disconnectWithDisconnectHandler();
  EXPECT_EQ(manager_->sendData("disconnected", "gw/1", 2, false), -1);
  std::vector<std::string> sent;
  for (const auto& p : transport().publishes()) sent.push_back(p.payload);
  // Only the two payloads sent while accepted got through; the refused ones were not kept and sent
  // later.
  EXPECT_EQ(sent, (std::vector<std::string>{"accepted", "reconnected"}));
}

// Each message reaches the delegate through two callbacks, didReceive before handle, and both are
// called for one message before the next begins.
TEST_F(SessionManagerTest, ReceivedAndDeliveredMessagesReachTheDelegateInOrder) {
  connectAccepted();
  transport().fireReceived("user/1", "[SYNC DATA]|1", 2, false);
  transport().fireReceived("user/1", "{}", 1, true);
  // 65535 is the largest packet id in MQTT, which uses 16 bits for it.
  transport().fireDelivered(65535);
  EXPECT_EQ(delegate_->take(),
            (Events{"didReceive user/1 [SYNC DATA]|1", "handle user/1 [SYNC DATA]|1",
                    "didReceive user/1 {} retained", "handle user/1 {} retained",
                    "didDeliver 65535", "delivered 65535"}));
}

// Message 1 is sent before the connection drops and confirmed after it returns. The session is the
// same, so the confirmation still counts.
TEST_F(SessionManagerTest, DeliveryAfterAReconnectOfTheSameSessionIsReported) {
  connectAccepted();
  ASSERT_EQ(manager_->sendData("m", "gw/1", 2, false), 1);
  transport().fireClosedByBroker();
  queue_.advanceToNextTimer();
  transport().fireConnected();
  delegate_->take();
  transport().fireDelivered(1);
  EXPECT_EQ(delegate_->take(), (Events{"didDeliver 1", "delivered 1"}));
}

TEST_F(SessionManagerTest, MessagesOfAReplacedSessionAreDropped) {
  connectAccepted();
  // Held on to so that the old session can report late, after its replacement.
  auto oldListener = transport().listener();
  auto p = parameters();
  // The changed password makes connectTo replace the session instead of keeping it.
  p.pass = "new";
  manager_->connectTo(p);
  delegate_->take();
  oldListener->onReceived("t", "late", 2, false);
  oldListener->onDelivered(3);
  EXPECT_TRUE(delegate_->take().empty());
}

// Each kind of event is fired with no delegate set, and the state must still follow the connection
// to Closed.
TEST_F(SessionManagerTest, WithoutADelegateNothingBreaks) {
  manager_->setDelegate({});
  connectAccepted();
  transport().fireReceived("t", "p");
  transport().fireDelivered(1);
  transport().fireClosedByBroker();
  EXPECT_EQ(manager_->state(), State::Closed);
}

}  // namespace
}  // namespace ovra
