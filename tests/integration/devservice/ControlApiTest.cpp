// The loopback control API: pushes, injected failures and delays, dropped acknowledgements,
// the record of what was received, and reset.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "DevserviceTestClient.h"

namespace devservice::test {
namespace {

TEST(DevserviceControl, PushSendsRawStringsAndPayloads) {
  DevserviceTestClient c;
  const auto v = c.visitor("control-push");
  MqttProbe probe(c.run(), c.login(v, "control-push-d"));
  ASSERT_TRUE(probe.connected());
  EXPECT_EQ(c.control("push", {{"visitorId", "control-push"}, {"raw", "[GROUP QUIT]|x"}})
                .value("sent", false),
            true);
  EXPECT_EQ(probe.waitForPrefix("[GROUP QUIT]"), "[GROUP QUIT]|x");
  c.control("push",
            {{"userId", v.userId}, {"payload", {{"event", "chatOpen"}, {"custom", "value"}}}});
  const auto payload = onlinePayloadOf(probe.waitForPrefix("[MESSAGE]|{"));
  EXPECT_EQ(payload["event"], "chatOpen");
  EXPECT_EQ(payload["custom"], "value");
  EXPECT_FALSE(payload.value("messageUniqueId", "").empty());
  c.control("group-join", {{"visitorId", "control-push"}, {"groupId", "g-7"}});
  const std::string join = probe.waitForPrefix("[GROUP JOIN]");
  EXPECT_NE(join.find("|group/"), std::string::npos);
  EXPECT_NE(join.find("/g-7|"), std::string::npos);
  EXPECT_EQ(c.control("push", {{"visitorId", "nobody"}, {"raw", "x"}}).value("_http", 0), 404);
}

TEST(DevserviceControl, FailNextCallsThenRecover) {
  DevserviceTestClient c;
  c.control("fail", {{"endpoint", "/api/app/client_info"}, {"count", 2}, {"httpStatus", 503}});
  auto params = c.signedOnline();
  params.emplace("visitorId", "fail-v");
  params.emplace("sender", "agent-01");
  params.emplace("senderType", "1");
  for (int i = 0; i < 2; ++i) {
    const auto failed = c.getJson("/api/app/client_info", params);
    EXPECT_EQ(failed.value("_http", 0), 503);
    EXPECT_EQ(failed.value("message", ""), "injected failure");
  }
  EXPECT_EQ(c.getJson("/api/app/client_info", params).value("status", 0), 200);

  // Messaging paths are keyed without their version-2 prefix.
  c.control("fail", {{"endpoint", "user/get"}, {"count", 1}, {"httpStatus", 200}});
  auto get = c.signedMessaging(c.imUser(0));
  get.emplace("contactUserId", "user2");
  EXPECT_NE(c.getJson(c.apiPath("account/user/get"), get).value("result", 0), 0);
}

TEST(DevserviceControl, DelayHoldsTheReply) {
  DevserviceTestClient c;
  c.control("delay", {{"endpoint", "api/app/chat_record/getChatInfo"}, {"ms", 600}, {"count", 1}});
  auto params = c.signedOnline();
  params.emplace("visitorId", "delay-v");
  params.emplace("mainUniqueId", "none");
  params.emplace("uniqueId", "none");
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(c.getJson("/api/app/chat_record/getChatInfo", params).value("status", 0), 200);
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(550));
}

TEST(DevserviceControl, DroppedAckIsNotSentButTheMessageIsReceived) {
  DevserviceTestClient c;
  const auto v = c.visitor("drop-v");
  MqttProbe probe(c.run(), c.login(v, "drop-d"));
  ASSERT_TRUE(probe.connected());
  c.control("drop-acks", {{"visitorId", "drop-v"}, {"count", 1}});
  const nlohmann::json message = {{"message",
                                   {{"appId", c.appId()},
                                    {"senderId", v.userId},
                                    {"type", "text"},
                                    {"content", R"({"content":"hi","extra":""})"},
                                    {"msgFrom", 1},
                                    {"messageUUID", "UUID-DROP-1"}}}};
  probe.publish("gateway/0", "[MESSAGE]|1|" + message.dump());
  EXPECT_TRUE(probe.waitForPrefix("[MESSAGE ACK]", std::chrono::milliseconds(700)).empty());
  auto second = message;
  second["message"]["messageUUID"] = "UUID-DROP-2";
  probe.publish("gateway/0", "[MESSAGE]|1|" + second.dump());
  EXPECT_NE(probe.waitForPrefix("[MESSAGE ACK]").find("UUID-DROP-2"), std::string::npos);
  bool seen = false;
  const auto got = c.received();
  for (const auto& u : got["upstream"]) {
    seen = seen || u["text"].get<std::string>().find("UUID-DROP-1") != std::string::npos;
  }
  EXPECT_TRUE(seen);
}

// Reset clears state for everyone, so it runs against a private instance.
TEST(DevserviceControl, ResetClearsReceivedItemsAndFaults) {
  PrivateDevservice service("reset");
  ASSERT_TRUE(service.started());
  DevserviceTestClient c(service.runFile());
  c.visitor("reset-v");
  c.openSession("reset-v");
  c.control("fail", {{"endpoint", "api/app/setting"}, {"count", 5}});
  auto before = c.received();
  EXPECT_FALSE(before["visitorReady"].empty());
  EXPECT_FALSE(before["faults"]["failures"].empty());
  EXPECT_EQ(c.control("reset", nlohmann::json::object()).value("reset", false), true);
  const auto after = c.received();
  EXPECT_TRUE(after["upstream"].empty());
  EXPECT_TRUE(after["sessions"].empty());
  EXPECT_TRUE(after["faults"]["failures"].empty());
  auto params = c.signedOnline();
  params.emplace("visitorId", "reset-v");
  EXPECT_EQ(c.getJson("/api/app/setting", params).value("message", ""), "OK");
}

}  // namespace
}  // namespace devservice::test
