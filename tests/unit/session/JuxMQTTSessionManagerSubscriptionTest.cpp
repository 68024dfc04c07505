// Wanted and confirmed subscriptions: re-subscription at every connect, changes while connected.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "tests/unit/session/SessionManagerFixture.h"

namespace ovra {
namespace {

using namespace std::chrono_literals;
using Subs = JuxMQTTSessionManager::Subscriptions;

// Keeps the order of the request, so comparing the result checks the order of the topics as well
// as their names.
std::vector<std::string> topicsOf(const std::vector<platform::MqttSubscription>& subs) {
  std::vector<std::string> topics;
  for (const auto& s : subs) topics.push_back(s.topic);
  return topics;
}

TEST_F(SessionManagerTest, ConnectSubscribesAllWantedTopicsInOneRequest) {
  manager_->setSubscriptions({{"a", 2}, {"b", 1}, {"c", 2}});
  // Wanted topics are not effective ones: setSubscriptions only records them here, and the
  // effective set stays empty until the broker grants something.
  EXPECT_TRUE(manager_->effectiveSubscriptions().empty());
  connectAccepted();
  ASSERT_EQ(transport().subscribes().size(), 1u);
  const auto& request = transport().subscribes()[0].topics;
  EXPECT_EQ(topicsOf(request), (std::vector<std::string>{"a", "b", "c"}));
  EXPECT_EQ(request[1].qos, 1);
}

// Grants are matched to topics by their position in the request. With a, b and c wanted at QoS 2,
// the answer {2, 0x80, 1} keeps a at 2, drops b and keeps c at 1, so the granted level replaces
// the wanted one. Only 0, 1 and 2 count as grants, and topics beyond the end of a short list stay
// unconfirmed.
TEST_F(SessionManagerTest, EffectiveSubscriptionsFollowTheGrantedQos) {
  struct Case {
    const char* name;
    bool ok;
    std::vector<int> granted;
    Subs effective;
  };
  const std::vector<Case> cases = {
      {"all granted", true, {2, 1, 0}, {{"a", 2}, {"b", 1}, {"c", 0}}},
      {"one refused", true, {2, 0x80, 1}, {{"a", 2}, {"c", 1}}},
      // A refusal in an MQTT 5 reason code, as some brokers send it on a 3.1.1 session.
      {"one refused with 0x8F", true, {2, 0x8F, 1}, {{"a", 2}, {"c", 1}}},
      {"one refused with 0x87", true, {0x87, 0, 1}, {{"b", 0}, {"c", 1}}},
      {"a grant that is no QoS", true, {3, 2, 1}, {{"b", 2}, {"c", 1}}},
      {"short grant list", true, {1}, {{"a", 1}}},
      {"request failed", false, {}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    makeManager({});
    manager_->setSubscriptions({{"a", 2}, {"b", 2}, {"c", 2}});
    connectAccepted();
    // The first argument picks the request by its index on this transport, counted from 0 in the
    // order of sending.
    ASSERT_TRUE(transport().completeSubscribe(0, c.ok, c.granted));
    EXPECT_EQ(manager_->effectiveSubscriptions(), c.effective);
  }
}

// A delegate speaks from the state report (the kit announces the visitor there). A broker
// that routes sessions concurrently answers at once and drops an answer for a topic this
// client has not asked for yet, so SUBSCRIBE must be on the wire first: on connect and on
// every reconnect.
TEST_F(SessionManagerTest, DelegatePublishingOnTheAcceptedStateFindsTheSubscribeSent) {
  manager_->setSubscriptions({{"user/1", 2}});
  std::vector<std::size_t> subscribesSeen;
  delegate_->onState = [&](State state) {
    if (state != State::Connected && state != State::Reconnected) return;
    // The count is taken inside the state report, so 1 and then 2 show that each connection's
    // SUBSCRIBE had already been handed to the transport when the delegate was told.
    subscribesSeen.push_back(transport().subscribes().size());
    EXPECT_GT(manager_->sendData("[HELLO]", "gw/1", 2, false), 0);
  };
  manager_->connectTo(parameters());
  transport().fireConnected();
  transport().completeSubscribe(0, true, {2});
  transport().fireClosedByBroker();
  queue_.advance(1s);
  transport().fireConnected();
  EXPECT_EQ(subscribesSeen, (std::vector<std::size_t>{1, 2}));
  std::vector<std::string> wire;
  // The log also holds other transport calls, so only the two kinds whose order matters are kept.
  // Both pairs carry t0 because the reconnect reuses the transport.
  for (const auto& call : fakes_.log()) {
    if (call.ends_with(".subscribe") || call.ends_with(".publish")) wire.push_back(call);
  }
  EXPECT_EQ(wire,
            (std::vector<std::string>{"t0.subscribe", "t0.publish", "t0.subscribe", "t0.publish"}));
}

// An MQTT SUBSCRIBE must name at least one topic, so an empty wanted set has to send nothing and
// not an empty request.
TEST_F(SessionManagerTest, NoSubscribeRequestWhenNothingIsWanted) {
  connectAccepted();
  EXPECT_TRUE(transport().subscribes().empty());
}

TEST_F(SessionManagerTest, EveryReconnectStartsFromEmptyAndSubscribesAgain) {
  manager_->setSubscriptions({{"a", 2}});
  connectAccepted();
  transport().completeSubscribe(0, true, {2});
  transport().fireClosedByBroker();
  queue_.advance(1s);
  transport().fireConnected();
  // The grant from the dropped connection no longer counts, and the set stays empty until the new
  // request is answered. That answer grants QoS 1, which replaces the earlier 2.
  EXPECT_TRUE(manager_->effectiveSubscriptions().empty());
  ASSERT_EQ(transport().subscribes().size(), 2u);
  transport().completeSubscribe(1, true, {1});
  EXPECT_EQ(manager_->effectiveSubscriptions(), (Subs{{"a", 1}}));
}

TEST_F(SessionManagerTest, KeptBrokerSessionIsNotSubscribedAgain) {
  auto p = parameters();
  // Without a clean session the broker may keep the subscriptions across a drop. The flag passed
  // to fireConnected says whether it did.
  p.clean = false;
  manager_->setSubscriptions({{"a", 2}});
  manager_->connectTo(p);
  transport().fireConnected(true);  // first connect: subscribes even with a kept session
  transport().completeSubscribe(0, true, {2});
  transport().fireClosedByBroker();
  queue_.advance(1s);
  transport().fireConnected(true);
  // The count stays at the one request of the first connect, and the confirmed set survives the
  // drop because no new grant will come to rebuild it.
  EXPECT_EQ(transport().subscribes().size(), 1u);
  EXPECT_EQ(manager_->effectiveSubscriptions(), (Subs{{"a", 2}}));
}

// After the reconnect two requests exist on the same transport: index 0 from the dropped
// connection and index 1 still unanswered. A late grant for index 0 must not pass for an answer to
// index 1.
TEST_F(SessionManagerTest, CompletionOfAnEarlierConnectionIsIgnored) {
  manager_->setSubscriptions({{"a", 2}});
  connectAccepted();
  transport().fireClosedByBroker();
  queue_.advance(1s);
  transport().fireConnected();
  transport().completeSubscribe(0, true, {2});  // request of the dropped connection
  EXPECT_TRUE(manager_->effectiveSubscriptions().empty());
}

TEST_F(SessionManagerTest, ChangingSubscriptionsWhileConnectedSendsTheDifference) {
  manager_->setSubscriptions({{"a", 2}, {"b", 2}});
  connectAccepted();
  transport().completeSubscribe(0, true, {2, 2});

  // Topic b is in both sets at the same QoS, so it appears in neither request. Only a is
  // unsubscribed and only c is subscribed.
  manager_->setSubscriptions({{"b", 2}, {"c", 1}});
  EXPECT_EQ(manager_->subscriptions(), (Subs{{"b", 2}, {"c", 1}}));
  ASSERT_EQ(transport().unsubscribes().size(), 1u);
  EXPECT_EQ(transport().unsubscribes()[0].topics, std::vector<std::string>{"a"});
  ASSERT_EQ(transport().subscribes().size(), 2u);
  EXPECT_EQ(topicsOf(transport().subscribes()[1].topics), std::vector<std::string>{"c"});
  EXPECT_EQ(transport().subscribes()[1].topics[0].qos, 1);

  // The effective set follows the broker's answers, not the requests: a leaves it when the
  // unsubscribe completes, and c enters it only with its own grant.
  transport().completeUnsubscribe(0, true);
  EXPECT_EQ(manager_->effectiveSubscriptions(), (Subs{{"b", 2}}));
  transport().completeSubscribe(1, true, {1});
  EXPECT_EQ(manager_->effectiveSubscriptions(), (Subs{{"b", 2}, {"c", 1}}));
}

TEST_F(SessionManagerTest, FailedOrRefusedChangesLeaveConfirmedSubscriptions) {
  manager_->setSubscriptions({{"a", 2}});
  connectAccepted();
  transport().completeSubscribe(0, true, {2});
  manager_->setSubscriptions({{"b", 2}});
  // The failed unsubscribe leaves a confirmed although it is no longer wanted, and the refused b
  // is never added.
  transport().completeUnsubscribe(0, false);
  transport().completeSubscribe(1, true, {0x80});
  EXPECT_EQ(manager_->effectiveSubscriptions(), (Subs{{"a", 2}}));
  // Wanting a again together with c sends one more subscribe, the third in all. Its refusal does
  // not disturb the confirmed a.
  manager_->setSubscriptions({{"a", 2}, {"c", 2}});
  ASSERT_EQ(transport().subscribes().size(), 3u);
  transport().completeSubscribe(2, true, {0x8F});
  EXPECT_EQ(manager_->effectiveSubscriptions(), (Subs{{"a", 2}}));
}

TEST_F(SessionManagerTest, EmptyingSubscriptionsWhileConnectedUnsubscribesEverything) {
  manager_->setSubscriptions({{"a", 2}, {"b", 2}});
  connectAccepted();
  transport().completeSubscribe(0, true, {2, 2});
  manager_->setSubscriptions({});
  // Unsubscribing goes out as one request per topic here, unlike subscribing at connect, which
  // puts all topics in one request.
  ASSERT_EQ(transport().unsubscribes().size(), 2u);
  transport().completeUnsubscribe(0, true);
  transport().completeUnsubscribe(1, true);
  EXPECT_TRUE(manager_->effectiveSubscriptions().empty());
  EXPECT_EQ(transport().subscribes().size(), 1u);
}

TEST_F(SessionManagerTest, SubscriptionsSetWhileNotConnectedWaitForTheNextConnect) {
  manager_->connectTo(parameters());
  transport().fireError("down");
  // With the connection down this only changes the wanted set. The request goes out after the 1 s
  // back-off, once the retry is accepted.
  manager_->setSubscriptions({{"a", 2}, {"b", 2}});
  EXPECT_TRUE(transport().subscribes().empty());
  EXPECT_TRUE(transport().unsubscribes().empty());
  queue_.advance(1s);
  transport().fireConnected();
  ASSERT_EQ(transport().subscribes().size(), 1u);
  EXPECT_EQ(topicsOf(transport().subscribes()[0].topics), (std::vector<std::string>{"a", "b"}));
}

TEST_F(SessionManagerTest, GrantForATopicNoLongerWantedIsNotConfirmed) {
  manager_->setSubscriptions({{"a", 2}, {"b", 2}});
  connectAccepted();
  // Topic a is withdrawn while the request for a and b is still unanswered. The grants that arrive
  // are checked against what is wanted now, so a is left out although the broker granted it.
  manager_->setSubscriptions({{"b", 2}});
  transport().completeSubscribe(0, true, {2, 2});
  EXPECT_EQ(manager_->effectiveSubscriptions(), (Subs{{"b", 2}}));
}

// A connection on which no wanted topic is confirmed would receive nothing, so the manager drops
// it and lets the back-off try again. One refusal among several grants is handled per topic, as
// the table of granted levels shows.
TEST_F(SessionManagerTest, FailedOrWhollyRefusedResubscriptionClosesAndRetries) {
  struct Case {
    const char* name;
    bool ok;
    std::vector<int> granted;
  };
  const std::vector<Case> cases = {
      {"request failed", false, {}},
      {"every topic refused", true, {0x80, 0x80}},
      {"every topic refused, in reason codes", true, {0x8F, 0x97}},
      {"no grant", true, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    makeManager({});
    manager_->setSubscriptions({{"a", 2}, {"b", 2}});
    connectAccepted();
    const int disconnects = transport().disconnects();
    ASSERT_TRUE(transport().completeSubscribe(0, c.ok, c.granted));
    // State 6 comes alone here, without the state 5 that a deliberate disconnect reports first,
    // and the retry stays armed.
    EXPECT_EQ(delegate_->take(), std::vector<std::string>{"state 6"});
    EXPECT_EQ(manager_->state(), State::Closed);
    EXPECT_EQ(transport().disconnects(), disconnects + 1);
    ASSERT_TRUE(manager_->lastErrorCode());
    EXPECT_EQ(manager_->lastErrorCode()->code, kJuxMQTTErrorSubscribe);
    // The usual back-off brings a new attempt that subscribes again.
    const auto connects = transport().connects().size();
    queue_.advance(1s);
    EXPECT_EQ(transport().connects().size(), connects + 1);
    transport().fireConnected();
    ASSERT_EQ(transport().subscribes().size(), 2u);
    transport().completeSubscribe(1, true, {2, 2});
    EXPECT_EQ(manager_->effectiveSubscriptions(), (Subs{{"a", 2}, {"b", 2}}));
    // The broker had accepted the first connection before the subscription failed, so the retry
    // counts as a reconnect.
    EXPECT_EQ(manager_->state(), State::Reconnected);
  }
}

}  // namespace
}  // namespace ovra
