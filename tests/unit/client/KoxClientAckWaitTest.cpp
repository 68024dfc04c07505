// How long a send waits for its "[MESSAGE ACK]": published again once the repeat time has
// passed since its last publish, given up with 4004 once the bound has passed since its first,
// whatever the connection did meanwhile; an acknowledgement in time settles it once.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "OvraClientLib/Src/Message/KoxTextMessage.h"
#include "tests/unit/client/ClientFixture.h"

namespace ovra::clienttest {
namespace {

using namespace std::chrono_literals;

constexpr auto kRepeat = KoxClient::kAckRepeatAfter;
constexpr auto kGiveUp = KoxClient::kAckGiveUpAfter;

struct Outcomes {
  int progress = 0;
  int success = 0;
  std::vector<std::string> errors;
};

class AckWaitTest : public ClientTest {
 protected:
  // One send of each road that waits for an acknowledgement; returns what it publishes.
  struct Kind {
    const char* name;
    const char* uuid;  // the acknowledgement names it
    std::function<std::string(AckWaitTest&, Outcomes&, const std::string&)> send;
  };
  static std::vector<Kind> kinds() {
    return {
        {"text", "UUID-T",
         [](AckWaitTest& t, Outcomes& o, const std::string& uuid) { return t.sendText(o, uuid); }},
        {"recall", "UUID-R",
         [](AckWaitTest& t, Outcomes& o, const std::string& uuid) { return t.recall(o, uuid); }},
    };
  }

  std::string sendText(Outcomes& o, const std::string& uuid) {
    auto message =
        std::make_shared<OvraMessage>(uuid, "", "text", "u1", "peer",
                                      KoxTextMessage::initMessageWithContent("hi", ""), 3, 0, 0.0);
    client->sendMessage(KoxMessageSendOption("peer", message), progressOf(o), successOf(o),
                        errorOf(o));
    return published().back();
  }
  std::string recall(Outcomes& o, const std::string& uuid) {
    auto sent =
        std::make_shared<OvraMessage>(uuid, "srv-1", "text", "u1", "peer", nullptr, 1, 2, 0.0);
    client->revokeMessage(KoxMessageRevokeOption("peer", sent, "srv-1"), progressOf(o),
                          successOf(o), errorOf(o));
    return published().back();
  }
  static KoxProgressBlock progressOf(Outcomes& o) {
    return [&o](float p) { o.progress += p == 1.0f ? 1 : 100; };
  }
  static KoxSendSuccessBlock successOf(Outcomes& o) {
    return [&o](std::shared_ptr<OvraMessage>) { ++o.success; };
  }
  static KoxSendErrorBlock errorOf(Outcomes& o) {
    return [&o](std::shared_ptr<OvraMessage> m, std::int64_t code, const std::string& text) {
      o.errors.push_back(std::to_string(code) + " " + text + (m ? "" : " <no message>"));
    };
  }
  std::size_t timesPublished(const std::string& payload) const {
    const auto all = published();
    return static_cast<std::size_t>(std::count(all.begin(), all.end(), payload));
  }
  void advance(platform::Duration d) {
    queue.advance(d);
    queue.drain();
  }
};

TEST_F(AckWaitTest, ASendWithoutItsAckIsPublishedAgainThenFailsOnce) {
  loginAndConnect();
  for (const Kind& kind : kinds()) {
    SCOPED_TRACE(kind.name);
    Outcomes o;
    const std::string payload = kind.send(*this, o, kind.uuid);
    advance(kRepeat - 1ms);
    EXPECT_EQ(timesPublished(payload), 1u) << "just inside the wait";
    advance(1ms);
    EXPECT_EQ(timesPublished(payload), 2u) << "published again as the wait ends";
    advance(kGiveUp - kRepeat - 1ms);
    EXPECT_TRUE(o.errors.empty()) << "just inside the bound";
    EXPECT_EQ(client->mutableSendingDictionary().size(), 1u);
    advance(1ms);
    EXPECT_EQ(o.errors, (std::vector<std::string>{"4004 当前网络不畅通"}));
    EXPECT_TRUE(client->mutableSendingDictionary().empty());
    // Nothing more of it: no third publish, no second failure, and a late ack names no send.
    push("[MESSAGE ACK]|app1|u1|true|" + std::string(kind.uuid) + "|srv-1");
    advance(kGiveUp * 3);
    EXPECT_EQ(timesPublished(payload), 2u);
    EXPECT_EQ(o.errors.size(), 1u);
    EXPECT_EQ(o.success, 0);
    EXPECT_EQ(o.progress, 0);
  }
}

TEST_F(AckWaitTest, AnAckWithinTheBoundSettlesTheSendOnce) {
  loginAndConnect();
  struct Case {
    const char* name;
    platform::Duration ackAfter;
    std::size_t publishes;
  };
  const std::vector<Case> cases = {
      {"before the repeat", kRepeat - 1ms, 1},
      {"after the repeat", kRepeat + 1ms, 2},
      {"just inside the bound", kGiveUp - 1ms, 2},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Outcomes o;
    const std::string uuid = "UUID-IN-" + std::to_string(++n);
    const std::string payload = sendText(o, uuid);
    advance(c.ackAfter);
    push("[MESSAGE ACK]|app1|u1|true|" + uuid + "|srv-" + std::to_string(n));
    advance(kGiveUp * 2);
    EXPECT_EQ(o.success, 1);
    EXPECT_EQ(o.progress, 1);
    EXPECT_TRUE(o.errors.empty());
    EXPECT_EQ(timesPublished(payload), c.publishes);
    EXPECT_TRUE(client->mutableSendingDictionary().empty());
  }
}

// The connection goes before the repeat is due: nothing can be published, the reconnection
// publishes it again, and the bound still counts from the first publish.
TEST_F(AckWaitTest, ASendPendingThroughADropIsRepublishedByTheReconnectionAndStillBounded) {
  loginAndConnect();
  Outcomes o;
  const std::string payload = sendText(o, "UUID-DROP");
  advance(10s);
  fakes.last()->fireClosedByBroker();
  queue.drain();
  advance(kRepeat);  // the repeat falls due while the connection is down
  EXPECT_EQ(timesPublished(payload), 1u);
  EXPECT_TRUE(o.errors.empty());
  fakes.last()->fireConnected();
  queue.drain();
  auto& subscribes = fakes.last()->subscribes();
  ASSERT_FALSE(subscribes.empty());
  fakes.last()->completeSubscribe(subscribes.size() - 1, true, {2});
  queue.drain();
  EXPECT_EQ(timesPublished(payload), 2u) << "published again with the reconnection";
  const auto sinceFirst = 10s + kRepeat;
  advance(kGiveUp - sinceFirst - 1ms);
  EXPECT_TRUE(o.errors.empty());
  advance(1ms);
  EXPECT_EQ(o.errors, (std::vector<std::string>{"4004 当前网络不畅通"}));
  EXPECT_TRUE(client->mutableSendingDictionary().empty());
}

// Each send keeps its own times: one failing leaves a later one waiting its full bound.
TEST_F(AckWaitTest, EachSendIsBoundedFromItsOwnPublish) {
  loginAndConnect();
  Outcomes first;
  Outcomes second;
  sendText(first, "UUID-FIRST");
  advance(20s);
  sendText(second, "UUID-SECOND");
  advance(kGiveUp - 20s);
  EXPECT_EQ(first.errors.size(), 1u);
  EXPECT_TRUE(second.errors.empty());
  ASSERT_EQ(client->mutableSendingDictionary().size(), 1u);
  push("[MESSAGE ACK]|app1|u1|true|UUID-SECOND|srv-2");
  EXPECT_EQ(second.success, 1);
  advance(kGiveUp);
  EXPECT_TRUE(second.errors.empty());
}

}  // namespace
}  // namespace ovra::clienttest
