// MosquittoTransport against the fixture broker (loopback TLS, password file, ACL).
#include "platform/net/MosquittoTransport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "tests/integration/net/NetTestSupport.h"

namespace ovra::nettest {
namespace {

using platform::MosquittoTransport;
using platform::MqttOptions;
using platform::MqttSubscription;

// Pairs one transport with the log that records its events. The listener is set in the
// constructor, so it is in place before a test can call connect(). Members are destroyed in
// reverse order, so the transport goes before this struct's reference to the log.
struct Client {
  std::shared_ptr<EventLog> log = std::make_shared<EventLog>();
  std::unique_ptr<MosquittoTransport> transport = std::make_unique<MosquittoTransport>();
  Client() { transport->setListener(log); }
};

// Owns the clients of one test. The main queue lives in the base class and derived members are
// destroyed first, so the transports go away while that queue is still installed.
class MosquittoTransportTest : public RealMainQueueTest {
 protected:
  // BrokerInfo::load() leaves the port at 0 when the file cannot be opened or parsed, so a missing
  // broker stops here and the test body is skipped. Two visitors are needed because the ACL tests
  // index visitors[1].
  void SetUp() override {
    broker_ = BrokerInfo::fromEnvironment();
    ASSERT_GT(broker_.port, 0) << "OVRA_NET_BROKER_JSON does not name a running broker";
    ASSERT_GE(broker_.visitors.size(), 2u);
  }
  // Covers each client a test made, including those that never look at the counter themselves.
  // EventLog only counts callbacks off the main thread, so the verdict is given here.
  void TearDown() override {
    for (Client* c : clients_) EXPECT_EQ(c->log->offMainThread, 0);
  }

  // The reference stays valid when later calls grow the vectors, because each Client has its own
  // heap allocation. Tests hold two or three of them at once.
  Client& client() {
    owned_.push_back(std::make_unique<Client>());
    clients_.push_back(owned_.back().get());
    return *owned_.back();
  }

  // Each call makes a new client id, so two clients of the same user do not take over each other's
  // session. A test that needs the same id twice must keep the options and reuse them.
  MqttOptions serviceOptions() { return broker_.options(broker_.service, "svc-" + uniqueTag()); }
  MqttOptions visitorOptions(int i) {
    return broker_.options(broker_.visitors[i], broker_.visitors[i].username + "-" + uniqueTag());
  }

  bool connectAndWait(Client& c, const MqttOptions& o) {
    // A reused transport already has events in its log. After "closed", for example, before is 1
    // and only a second event ends the wait, so an old "connected:" cannot pass for the new one.
    const auto before = c.log->events.size();
    c.transport->connect(o);
    if (!waitFor([&] { return c.log->events.size() > before; })) return false;
    return c.log->events.back().starts_with("connected:");
  }

  // Returns false on a timeout or when the callback reports failure. True does not mean each topic
  // was accepted: a refused one shows only as 0x80 in granted, so pass that vector when it
  // matters.
  bool subscribeAndWait(Client& c, std::vector<MqttSubscription> topics,
                        std::vector<int>* granted = nullptr) {
    bool done = false;
    bool ok = false;
    c.transport->subscribe(topics, [&](bool success, std::vector<int> g) {
      done = true;
      ok = success;
      if (granted) *granted = std::move(g);
    });
    return waitFor([&] { return done; }) && ok;
  }

  BrokerInfo broker_;
  std::vector<std::unique_ptr<Client>> owned_;
  std::vector<Client*> clients_;
};

TEST_F(MosquittoTransportTest, ConnectsOverTlsThenOwnDisconnectGivesClosed) {
  Client& c = client();
  ASSERT_TRUE(connectAndWait(c, serviceOptions()));
  c.transport->disconnect();
  ASSERT_TRUE(waitFor([&] { return c.log->events.size() == 2; }));
  // The wait above ends as soon as two events exist. Running the queue a little longer lets a
  // surplus third one show up in the comparison.
  settle();
  EXPECT_EQ(c.log->events, (std::vector<std::string>{"connected:0", "closed"}));
}

TEST_F(MosquittoTransportTest, FailedAttemptsYieldExactlyOneEvent) {
  // The CA is made in a folder of this test's own. It is a valid CA file, so that case fails on
  // trust and not on reading the file.
  const std::string wrongCaDir = freshDir("wrong-ca");
  ASSERT_EQ(makeCerts("broker_make_ca", wrongCaDir), 0);
  struct Case {
    const char* name;
    // Applied to options that would otherwise connect, so each case differs from a working setup
    // in a single field.
    std::function<void(MqttOptions&)> change;
    std::string expectedPrefix;
  };
  const std::vector<Case> cases = {
      {"wrong password", [](MqttOptions& o) { o.password += "x"; }, "refused:"},
      {"unknown user", [](MqttOptions& o) { o.username = "nobody"; }, "refused:"},
      {"CA that did not sign the broker",
       [&](MqttOptions& o) { o.caFile = wrongCaDir + "/ca.crt"; }, "error:"},
      {"system CAs only", [](MqttOptions& o) { o.caFile.clear(); }, "error:"},
      {"missing CA file", [](MqttOptions& o) { o.caFile = "/nonexistent/ca.crt"; },
       "error:CA file cannot be read"},
      {"plain MQTT to a TLS listener", [](MqttOptions& o) { o.tls = false; }, "error:"},
      {"closed port", [](MqttOptions& o) { o.port = 1; }, "error:"},
      {"empty host", [](MqttOptions& o) { o.host.clear(); }, "error:"},
  };
  for (const Case& tc : cases) {
    SCOPED_TRACE(tc.name);
    Client& c = client();
    MqttOptions o = visitorOptions(0);
    tc.change(o);
    c.transport->connect(o);
    // The 15 seconds exceed the 5-second connect timeout set by BrokerInfo::options(), so a slow
    // failure still arrives as an event instead of ending this wait.
    ASSERT_TRUE(waitFor([&] { return !c.log->events.empty(); }, 15s));
    // A failed attempt could report twice, say an error followed by a close. The extra time makes
    // the size check below catch that.
    settle(200ms);
    ASSERT_EQ(c.log->events.size(), 1u) << c.log->events.back();
    EXPECT_TRUE(c.log->events[0].starts_with(tc.expectedPrefix)) << c.log->events[0];
  }
}

// The table above only checks the "refused:" prefix; here the number after it matters as well.
// Either code passes, since the broker chooses which one it sends.
TEST_F(MosquittoTransportTest, WrongPasswordIsRefusedWithNotAuthorizedCode) {
  Client& c = client();
  MqttOptions o = visitorOptions(0);
  o.password = "not-the-password";
  c.transport->connect(o);
  ASSERT_TRUE(waitFor([&] { return !c.log->events.empty(); }));
  // 3.1.1 CONNACK codes: 4 bad user name or password, 5 not authorized.
  EXPECT_TRUE(c.log->events[0] == "refused:4" || c.log->events[0] == "refused:5")
      << c.log->events[0];
}

TEST_F(MosquittoTransportTest, DisconnectWhileConnectingGivesOnlyClosed) {
  Client& c = client();
  c.transport->connect(serviceOptions());
  // Called before the main queue has had a chance to run, so no connect result can have reached
  // the listener yet. Whatever the attempt does afterwards must stay unreported.
  c.transport->disconnect();
  settle(800ms);
  EXPECT_EQ(c.log->events, (std::vector<std::string>{"closed"}));
  // The same transport connects again afterwards.
  ASSERT_TRUE(connectAndWait(c, serviceOptions()));
}

TEST_F(MosquittoTransportTest, Qos2PublishIsReceivedExactlyOnceByAnotherClient) {
  Client& receiver = client();
  Client& sender = client();
  const std::string topic = "gateway/qos2-" + uniqueTag();
  ASSERT_TRUE(connectAndWait(receiver, serviceOptions()));
  std::vector<int> granted;
  // The subscription must exist before the sender publishes: the message is not retained, so a
  // late subscriber would never see it.
  ASSERT_TRUE(subscribeAndWait(receiver, {{topic, 2}}, &granted));
  EXPECT_EQ(granted, (std::vector<int>{2}));
  ASSERT_TRUE(connectAndWait(sender, visitorOptions(0)));

  // The explicit length keeps the bytes after the embedded zero: 3 + 1 + 3 + 1 + 8 = 16. Without
  // it the string would end at "bin".
  const std::string payload("bin\0ary\xff payload", 16);
  const int mid = sender.transport->publish(topic, payload, 2, false);
  ASSERT_GT(mid, 0);
  // Receipt at one client and the delivery report at the other come over separate connections in
  // no fixed order, so the wait needs both.
  ASSERT_TRUE(waitFor([&] {
    return receiver.log->receivedOn(topic) > 0 &&
           std::count(sender.log->delivered.begin(), sender.log->delivered.end(), mid) > 0;
  }));
  settle();
  // Fatal, because the lines below index received[0]. The count is taken after settling so that a
  // duplicate would be seen.
  ASSERT_EQ(receiver.log->receivedOn(topic), 1u);
  EXPECT_EQ(receiver.log->received[0].payload, payload);
  EXPECT_EQ(receiver.log->received[0].qos, 2);
  EXPECT_FALSE(receiver.log->received[0].retained);
  EXPECT_EQ(std::count(sender.log->delivered.begin(), sender.log->delivered.end(), mid), 1);
  EXPECT_EQ(sender.transport->queuedMessages(), 0);
}

TEST_F(MosquittoTransportTest, AclKeepsVisitorFromAnotherVisitorsTopic) {
  Client& service = client();
  Client& visitor = client();
  const std::string own = "user/" + broker_.visitors[0].username;
  const std::string other = "user/" + broker_.visitors[1].username;
  ASSERT_TRUE(connectAndWait(service, serviceOptions()));
  ASSERT_TRUE(connectAndWait(visitor, visitorOptions(0)));
  ASSERT_TRUE(subscribeAndWait(visitor, {{other, 1}, {own, 1}}));

  // The forbidden message is sent first. Once the permitted one has arrived, the absence of the
  // other means it was withheld and not merely still on its way.
  ASSERT_GT(service.transport->publish(other, "not for you", 1, false), 0);
  ASSERT_GT(service.transport->publish(own, "for you", 1, false), 0);
  ASSERT_TRUE(waitFor([&] { return visitor.log->receivedOn(own) == 1; }));
  settle();
  EXPECT_EQ(visitor.log->receivedOn(other), 0u);
}

// The reverse direction of the test above: here the visitor writes and the service listens. The
// service subscribes to both topics, so a missing message points to the visitor's publish.
TEST_F(MosquittoTransportTest, AclKeepsVisitorPublishesOutsideGatewayFromSubscribers) {
  Client& service = client();
  Client& visitor = client();
  const std::string tag = uniqueTag();
  const std::string denied = "user/" + broker_.visitors[1].username + "/" + tag;
  const std::string allowed = "gateway/" + tag;
  ASSERT_TRUE(connectAndWait(service, serviceOptions()));
  ASSERT_TRUE(subscribeAndWait(service, {{denied, 1}, {allowed, 1}}));
  ASSERT_TRUE(connectAndWait(visitor, visitorOptions(0)));

  // The publish still returns a positive id. MQTT 3.1.1 has no way to tell a publisher that it was
  // denied, so the effect can only be observed at the subscriber.
  ASSERT_GT(visitor.transport->publish(denied, "spoof", 1, false), 0);
  ASSERT_GT(visitor.transport->publish(allowed, "hello", 1, false), 0);
  ASSERT_TRUE(waitFor([&] { return service.log->receivedOn(allowed) == 1; }));
  settle();
  EXPECT_EQ(service.log->receivedOn(denied), 0u);
}

TEST_F(MosquittoTransportTest, SubscribeWithMixedQosReportsGrantedQosInRequestOrder) {
  Client& c = client();
  const std::string tag = uniqueTag();
  ASSERT_TRUE(connectAndWait(c, serviceOptions()));
  std::vector<int> granted;
  ASSERT_TRUE(subscribeAndWait(
      c, {{"t/" + tag + "/a", 1}, {"t/" + tag + "/b", 0}, {"t/" + tag + "/c", 2}}, &granted));
  // Three different levels in an order that is neither rising nor falling, so a result that was
  // sorted or grouped by QoS would not match.
  EXPECT_EQ(granted, (std::vector<int>{1, 0, 2}));

  bool done = false;
  bool ok = false;
  // Removes the first and last topics and keeps the middle one, whose message then serves as the
  // signal that the earlier publish has had its chance to arrive.
  c.transport->unsubscribe({"t/" + tag + "/a", "t/" + tag + "/c"}, [&](bool success) {
    done = true;
    ok = success;
  });
  ASSERT_TRUE(waitFor([&] { return done; }));
  EXPECT_TRUE(ok);

  // Unsubscribed topics no longer arrive; the kept one does.
  EXPECT_GE(c.transport->publish("t/" + tag + "/a", "x", 1, false), 0);
  EXPECT_GE(c.transport->publish("t/" + tag + "/b", "y", 1, false), 0);
  ASSERT_TRUE(waitFor([&] { return c.log->receivedOn("t/" + tag + "/b") == 1; }));
  settle();
  EXPECT_EQ(c.log->receivedOn("t/" + tag + "/a"), 0u);
}

TEST_F(MosquittoTransportTest, RequestsWithoutSessionFailOnTheMainQueue) {
  Client& c = client();
  bool subDone = false;
  // Starts as the opposite of the expected result, so the false checked at the end can only have
  // been written by the callback.
  bool subOk = true;
  bool unsubDone = false;
  bool unsubOk = true;
  c.transport->subscribe({{"a/b", 1}}, [&](bool ok, std::vector<int>) {
    subDone = true;
    subOk = ok;
  });
  c.transport->unsubscribe({"a/b"}, [&](bool ok) {
    unsubDone = true;
    unsubOk = ok;
  });
  // The main queue has not run since the requests were made. Callers may rely on the callback
  // coming later, even when the failure is known at once.
  EXPECT_FALSE(subDone);  // never re-entrant
  ASSERT_TRUE(waitFor([&] { return subDone && unsubDone; }));
  EXPECT_FALSE(subOk);
  EXPECT_FALSE(unsubOk);
  // Nothing configured yet: publishes are refused.
  EXPECT_EQ(c.transport->publish("gateway/x", "p", 1, false), -1);
}

TEST_F(MosquittoTransportTest, QueuedQos2PublishesAreDeliveredAfterReconnect) {
  Client& receiver = client();
  Client& sender = client();
  const std::string topic = "gateway/queued-" + uniqueTag();
  ASSERT_TRUE(connectAndWait(receiver, serviceOptions()));
  ASSERT_TRUE(subscribeAndWait(receiver, {{topic, 2}}));

  // Kept for both connects so that the sender returns with the same client id and credentials.
  const MqttOptions o = visitorOptions(0);
  ASSERT_TRUE(connectAndWait(sender, o));
  sender.transport->disconnect();
  // Waits until the session has ended, so that the publishes below are made with no connection to
  // carry them.
  ASSERT_TRUE(waitFor([&] { return sender.log->events.back() == "closed"; }));

  std::vector<int> mids;
  for (int i = 0; i < 3; ++i) {
    mids.push_back(sender.transport->publish(topic, "m" + std::to_string(i), 2, false));
    ASSERT_GT(mids.back(), 0);
  }
  // Offline, only QoS 1 and 2 messages are held. A QoS 0 publish gets -1 and takes no place in the
  // queue, which is why the count below is 3 and not 4.
  EXPECT_EQ(sender.transport->publish(topic, "qos0 offline", 0, false), -1);
  EXPECT_EQ(sender.transport->queuedMessages(), 3);
  settle();
  EXPECT_EQ(receiver.log->receivedOn(topic), 0u);

  ASSERT_TRUE(connectAndWait(sender, o));
  ASSERT_TRUE(waitFor(
      [&] { return receiver.log->receivedOn(topic) == 3 && sender.log->delivered.size() >= 3; }));
  settle();
  ASSERT_EQ(receiver.log->receivedOn(topic), 3u);
  // The messages must arrive in the order they were published, m0 to m2.
  for (int i = 0; i < 3; ++i) EXPECT_EQ(receiver.log->received[i].payload, "m" + std::to_string(i));
  // Both lists are sorted, so this compares which ids were reported and not the order of the
  // reports. A missing, repeated or foreign id still fails.
  std::vector<int> delivered = sender.log->delivered;
  std::sort(delivered.begin(), delivered.end());
  std::sort(mids.begin(), mids.end());
  EXPECT_EQ(delivered, mids);
  EXPECT_EQ(sender.transport->queuedMessages(), 0);
}

// The session after a disconnect is a new one (clean), with a new mosquitto object that
// numbers its messages from 1 again: what was queued goes out on it, and each is reported
// delivered under the id its publish() returned.
TEST_F(MosquittoTransportTest, QueuedPublishesKeepTheirIdsOnTheNextCleanSession) {
  Client& receiver = client();
  Client& sender = client();
  const std::string topic = "gateway/ids-" + uniqueTag();
  ASSERT_TRUE(connectAndWait(receiver, serviceOptions()));
  ASSERT_TRUE(subscribeAndWait(receiver, {{topic, 2}}));
  const MqttOptions o = visitorOptions(0);
  ASSERT_TRUE(connectAndWait(sender, o));
  std::vector<int> before;
  before.reserve(2);
  for (int i = 0; i < 2; ++i) before.push_back(sender.transport->publish(topic, "on", 2, false));
  // Both deliveries must finish before the disconnect, otherwise they would still be pending and
  // mix with the messages queued next.
  ASSERT_TRUE(waitFor([&] { return sender.log->delivered.size() == 2; }));
  sender.transport->disconnect();
  ASSERT_TRUE(waitFor([&] { return sender.log->events.back() == "closed"; }));

  std::vector<int> queued;
  queued.reserve(2);
  for (int i = 0; i < 2; ++i) queued.push_back(sender.transport->publish(topic, "off", 2, false));
  ASSERT_TRUE(connectAndWait(sender, o));
  ASSERT_TRUE(waitFor([&] { return sender.log->delivered.size() == 4; }));
  settle();
  EXPECT_EQ(receiver.log->receivedOn(topic), 4u);
  std::vector<int> published = before;
  published.insert(published.end(), queued.begin(), queued.end());
  // Compared unsorted, so the order counts too. If publish() returned 1, 2 and then 3, 4,
  // reporting the new mosquitto object's own numbers would give 1, 2, 1, 2 and fail here.
  EXPECT_EQ(sender.log->delivered, published);
  EXPECT_EQ(sender.transport->queuedMessages(), 0);
}

TEST_F(MosquittoTransportTest, QueueLimitsRefusePublishesPastThem) {
  struct Case {
    const char* name;
    int maxMessages;
    std::size_t maxBytes;
    std::string payload;
    int accepted;
  };
  // Each case leaves the other limit far out of reach. In the second, three payloads alone make
  // 120 bytes; with the 13-character topic counted as well, two messages come to 106 and three to
  // 159, so two fit.
  const std::vector<Case> cases = {
      {"message count", 3, 1u << 20, "p", 3},
      {"bytes", 100, 120, std::string(40, 'x'), 2},
  };
  for (const Case& tc : cases) {
    SCOPED_TRACE(tc.name);
    Client& c = client();
    MqttOptions o = visitorOptions(0);
    o.maxQueuedMessages = tc.maxMessages;
    o.maxQueuedBytes = tc.maxBytes;
    ASSERT_TRUE(connectAndWait(c, o));
    c.transport->disconnect();
    int accepted = 0;
    // Tries two more than should fit, so the total shows both that the limit is reached and that
    // it holds afterwards.
    for (int i = 0; i < tc.accepted + 2; ++i) {
      accepted += c.transport->publish("gateway/limit", tc.payload, 1, false) > 0 ? 1 : 0;
    }
    EXPECT_EQ(accepted, tc.accepted);
  }
}

TEST_F(MosquittoTransportTest, WillIsPublishedWhenTheSessionDiesUncleanly) {
  Client& service = client();
  const std::string topic = "gateway/will-" + uniqueTag();
  ASSERT_TRUE(connectAndWait(service, serviceOptions()));
  ASSERT_TRUE(subscribeAndWait(service, {{topic, 1}}));

  // Two transports with one client id: the broker drops the first session without a
  // DISCONNECT, which publishes its will.
  Client& first = client();
  Client& second = client();
  MqttOptions o = visitorOptions(0);
  // The will travels in the CONNECT packet, so it has to be set before connecting.
  o.will = true;
  o.willTopic = topic;
  o.willPayload = "gone";
  o.willQos = 1;
  ASSERT_TRUE(connectAndWait(first, o));
  MqttOptions takeover = o;
  // Keeps the client id but drops the will, so the only will that can reach the topic is the first
  // session's.
  takeover.will = false;
  ASSERT_TRUE(connectAndWait(second, takeover));
  ASSERT_TRUE(waitFor([&] { return service.log->receivedOn(topic) == 1; }));
  EXPECT_EQ(service.log->received.back().payload, "gone");
  // The first client's second event, after "connected:0". Losing the session to a takeover counts
  // as closed by the broker, not as its own "closed".
  ASSERT_TRUE(waitFor([&] { return first.log->events.size() == 2; }));
  EXPECT_EQ(first.log->events.back(), "closedByBroker");
}

}  // namespace
}  // namespace ovra::nettest

namespace ovra::nettest {
namespace {

TEST_F(MosquittoTransportTest, OversizedMessageIsDroppedAndTheSessionGoesOn) {
  Client& receiver = client();
  Client& sender = client();
  const std::string topic = "gateway/big-" + uniqueTag();
  MqttOptions o = serviceOptions();
  // Only the receiver gets the 64 KiB limit. The sender keeps its default and publishes 100 KiB.
  o.maxIncomingMessageBytes = 64 * 1024;
  ASSERT_TRUE(connectAndWait(receiver, o));
  ASSERT_TRUE(subscribeAndWait(receiver, {{topic, 1}}));
  ASSERT_TRUE(connectAndWait(sender, serviceOptions()));
  ASSERT_GT(sender.transport->publish(topic, std::string(100 * 1024, 'x'), 1, false), 0);
  // Sent after the big message on the same connection, so its arrival shows that the receiver got
  // past the big one and kept its session.
  ASSERT_GT(sender.transport->publish(topic, "small", 1, false), 0);
  ASSERT_TRUE(waitFor([&] { return receiver.log->receivedOn(topic) > 0; }));
  settle();
  // Counts messages on all topics, so the big one cannot slip through in any form.
  ASSERT_EQ(receiver.log->received.size(), 1u);
  EXPECT_EQ(receiver.log->received[0].payload, "small");
  EXPECT_EQ(receiver.log->events, (std::vector<std::string>{"connected:0"}));
}

TEST_F(MosquittoTransportTest, ReadingPausesWhileTheMainQueueIsBehind) {
  Client& receiver = client();
  Client& sender = client();
  const std::string topic = "gateway/backlog-" + uniqueTag();
  MqttOptions o = serviceOptions();
  o.maxReceivedWaiting = 4;
  ASSERT_TRUE(connectAndWait(receiver, o));
  ASSERT_TRUE(subscribeAndWait(receiver, {{topic, 1}}));
  ASSERT_TRUE(connectAndWait(sender, serviceOptions()));
  const int count = 60;
  // About 4 KiB each, some 240 KiB in all, which is far more than a reader that honours the bound
  // of 4 would take in at once.
  for (int i = 0; i < count; ++i) {
    ASSERT_GT(
        sender.transport->publish(topic, std::to_string(i) + std::string(4096, '.'), 1, false), 0);
  }
  // The main queue does not run: what waits for it reaches the bound and stays near it. The
  // first wait's limit only catches a hang; the watch after it only needs to be long enough
  // for the reader to run past the bound if it did not pause.
  int peak = 0;
  // Sleeps on the main thread without running the queue, so nothing is drained while the peak is
  // sampled.
  auto watch = [&](int rounds, const std::function<bool()>& until) {
    for (int i = 0; i < rounds && !until(); ++i) {
      peak = std::max(peak, receiver.transport->receivedWaiting());
      std::this_thread::sleep_for(5ms);
    }
  };
  // 12000 rounds of 5 ms allow up to 60 seconds; the second watch below always takes its full 200
  // rounds, about one second.
  watch(12000, [&] { return peak >= 4; });
  ASSERT_GE(peak, 4) << "nothing reached the receiver";
  watch(200, [] { return false; });
  // One read of the socket may bring a TLS record's worth past the bound, never the lot.
  EXPECT_LE(peak, 4 + 8);
  // waitFor() runs the main queue again, so the backlog drains and reading must resume for all 60
  // to arrive.
  ASSERT_TRUE(waitFor([&] { return receiver.log->receivedOn(topic) == count; }, 20s));
  for (int i = 0; i < count; ++i) {
    // The dot ends the number, so message 1 cannot be mistaken for message 10. Matching by index
    // also proves that the pause neither lost nor reordered anything.
    EXPECT_TRUE(receiver.log->received[i].payload.starts_with(std::to_string(i) + "."));
  }
  EXPECT_EQ(receiver.log->events, (std::vector<std::string>{"connected:0"}));
}

TEST_F(MosquittoTransportTest, ABadTopicIsRefusedAloneAndTheOthersAreSubscribed) {
  Client& c = client();
  const std::string good = "t/" + uniqueTag() + "/good";
  ASSERT_TRUE(connectAndWait(c, serviceOptions()));
  std::vector<int> granted;
  ASSERT_TRUE(subscribeAndWait(
      c, {{std::string(70'000, 'g'), 2}, {good, 1}, {"t/#/x", 1}, {"t/\x01", 1}}, &granted));
  // 0x80 is the MQTT failure code for a subscription. The first topic exceeds the 65,535-byte
  // limit of an MQTT string, the third has # before the last level and the fourth holds a control
  // character. Each keeps its place, so callers can match results to topics by index.
  EXPECT_EQ(granted, (std::vector<int>{0x80, 1, 0x80, 0x80}));
  ASSERT_GT(c.transport->publish(good, "still here", 1, false), 0);
  ASSERT_TRUE(waitFor([&] { return c.log->receivedOn(good) == 1; }));
  EXPECT_EQ(c.log->events, (std::vector<std::string>{"connected:0"}));
}

}  // namespace
}  // namespace ovra::nettest
