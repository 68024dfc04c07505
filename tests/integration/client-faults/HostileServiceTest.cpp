// The real client while a hostile or broken service publishes straight to its topic: deep
// nesting, huge separator strings, oversized messages and rich text, a group topic no broker
// can take. The client stays connected, delivers nothing of them, and a normal message sent
// afterwards arrives, also after a broker restart.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/foundation/Log.h"
#include "tests/integration/client-faults/ClientFaultsFixture.h"

namespace ovra::faults {
namespace {

std::string record(const std::string& msgId, const std::string& type, const std::string& content) {
  return R"([MESSAGE]|{"msgId":")" + msgId + R"(","senderId":"s1","receiverId":"u1","type":")" +
         type + R"(","msgFrom":1,"sendTime":1000,"messageUUID":"MU","content":)" + content + "}";
}

std::string jsonText(const std::string& text) { return platform::Json(text).dump(); }

std::string normal(const std::string& msgId) {
  return record(msgId, "image", R"({"thumbnailImage":{"fileId":"T","width":4,"height":3}})");
}

class HostileServiceTest : public ClientFaultsTest {
 protected:
  void pushRaw(const std::string& raw) {
    const platform::Json reply = control("push", {{"userId", user(0).userId}, {"raw", raw}});
    ASSERT_EQ(reply.value("sent", false), true) << reply.dump().substr(0, 200);
  }
  // Waits for the message msgId to reach the delegate.
  bool arrives(const std::string& msgId) {
    return waitFor([&] {
      for (const auto& m : events->received) {
        if (m && m->msg_id == msgId) return true;
      }
      return false;
    });
  }
};

TEST_F(HostileServiceTest, HostilePayloadsLeaveTheClientConnected) {
  ASSERT_NO_FATAL_FAILURE(connectAndSync(0));
  const std::string deepArrays = std::string(100'000, '[') + std::string(100'000, ']');
  std::string deepObjects;
  for (int i = 0; i < 30'000; ++i) deepObjects += R"({"a":)";
  deepObjects += "1" + std::string(30'000, '}');
  const std::string chatDeep =
      R"({"event":"chatMessage","messageType":6,"content":)" + jsonText(deepArrays) + "}";
  const std::vector<std::string> payloads = {
      record("h1", "image", deepArrays),
      record("h2", "file", jsonText(deepObjects)),
      record("h3", "sticker", std::string(499'000, '[') + std::string(499'000, ']')),
      record("h4", "video", R"({"video":)" + deepObjects + "}"),
      record("h5", "text", R"({"extra":)" + jsonText(deepObjects) + "}"),
      record("h6", "text", R"({"extra":)" + jsonText(chatDeep) + "}"),
      "[GROUP JOIN]" + std::string(10u << 20, '|'),
      record("h7", "text", jsonText(std::string(3u << 20, 'x'))),
  };
  for (const auto& p : payloads) ASSERT_NO_FATAL_FAILURE(pushRaw(p));
  ASSERT_NO_FATAL_FAILURE(pushRaw(normal("after-hostile")));
  ASSERT_TRUE(arrives("after-hostile"));
  settle();
  ASSERT_EQ(events->received.size(), 1u);
  EXPECT_TRUE(sessionLive());
  EXPECT_FALSE(events->has("disconnected")) << ::testing::PrintToString(events->states);
}

TEST_F(HostileServiceTest, LongGroupTopicIsRefusedAndOwnTopicsSurviveABrokerRestart) {
  ASSERT_NO_FATAL_FAILURE(connectAndSync(0));
  const auto before = client->mqttManager().subscriptions();
  platform::LogCapture capture;
  const std::string longTopic(70'000, 'g');
  ASSERT_NO_FATAL_FAILURE(pushRaw("[GROUP JOIN]|" + longTopic + "|x|" + user(0).userId));
  ASSERT_TRUE(waitFor([&] { return capture.contains("订阅主题无效"); }));
  EXPECT_EQ(client->mqttManager().subscriptions(), before);

  ASSERT_TRUE(service->killBroker());
  ASSERT_TRUE(waitFor([&] { return events->has("disconnected"); }));
  ASSERT_TRUE(service->restartBroker());
  ASSERT_TRUE(waitFor([&] { return events->has("reconnected"); }, 30s))
      << ::testing::PrintToString(events->states);
  ASSERT_TRUE(waitFor(
      [&] { return client->mqttManager().effectiveSubscriptions().size() == before.size(); }));
  ASSERT_NO_FATAL_FAILURE(pushRaw(normal("after-restart")));
  EXPECT_TRUE(arrives("after-restart"));
}

// The broker drops a client that subscribes past its level limit, on every reconnect; such a
// group is refused where it arrives and the client keeps its own topics. A group topic at the
// limit is a normal one.
TEST_F(HostileServiceTest, GroupTopicPastTheLevelLimitIsRefusedAndOwnTopicsKeepReceiving) {
  ASSERT_NO_FATAL_FAILURE(connectAndSync(0));
  const auto before = client->mqttManager().subscriptions();
  // The broker lets a client read group/<its login name>/#; its own topic names that login.
  std::string login;
  for (const auto& [topic, qos] : before) {
    if (topic.rfind("user/", 0) == 0) login = topic.substr(5, topic.find('/', 5) - 5);
  }
  ASSERT_FALSE(login.empty()) << ::testing::PrintToString(before);
  const std::string base = "group/" + login;
  auto topicOf = [&](int levels) {
    std::string topic = base;
    for (int i = 2; i < levels; ++i) topic += "/l";
    return topic;
  };
  const std::string tooDeep = topicOf(201);
  const std::string atLimit = topicOf(200);
  platform::LogCapture capture;
  ASSERT_NO_FATAL_FAILURE(pushRaw("[GROUP JOIN]|" + tooDeep + "|x|" + user(0).userId));
  ASSERT_TRUE(waitFor([&] { return capture.contains("订阅主题无效"); }));
  ASSERT_NO_FATAL_FAILURE(pushRaw("[GROUP JOIN]|" + atLimit + "|x|" + user(0).userId));
  ASSERT_TRUE(
      waitFor([&] { return client->mqttManager().effectiveSubscriptions().count(atLimit) == 1; }));
  EXPECT_EQ(client->mqttManager().subscriptions().count(tooDeep), 0u);
  ASSERT_NO_FATAL_FAILURE(pushRaw(normal("after-group")));
  ASSERT_TRUE(arrives("after-group"));
  settle();
  EXPECT_FALSE(events->has("disconnected")) << ::testing::PrintToString(events->states);

  // A new connection subscribes everything again: the own topics are all granted.
  ASSERT_TRUE(service->killBroker());
  ASSERT_TRUE(waitFor([&] { return events->has("disconnected"); }));
  ASSERT_TRUE(service->restartBroker());
  ASSERT_TRUE(waitFor([&] { return events->has("reconnected"); }, 30s))
      << ::testing::PrintToString(events->states);
  ASSERT_TRUE(waitFor([&] {
    const auto effective = client->mqttManager().effectiveSubscriptions();
    for (const auto& [topic, qos] : before) {
      if (!effective.count(topic)) return false;
    }
    return true;
  }));
  ASSERT_NO_FATAL_FAILURE(pushRaw(normal("after-reconnect")));
  EXPECT_TRUE(arrives("after-reconnect"));
  EXPECT_EQ(client->mqttManager().subscriptions().count(tooDeep), 0u);
}

}  // namespace
}  // namespace ovra::faults
