// The loopback control API: pushes, injected failures (errors, malformed bodies, no answer)
// and delays, dropped, delayed and held acknowledgements, the record of what was received,
// the service's broker link, and reset.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>

#include "tests/support/devservice/DevserviceTestClient.h"

namespace devservice::test {
namespace {

// A visitor's text as its client publishes it to the gateway.
std::string visitorText(const DevserviceTestClient& c, const std::string& senderId,
                        const std::string& uuid) {
  // The content value is itself JSON held in a string, so a reader has to parse twice: first the
  // envelope, then message.content.
  const nlohmann::json message = {{"message",
                                   {{"appId", c.appId()},
                                    {"senderId", senderId},
                                    {"type", "text"},
                                    {"content", R"({"content":"hi","extra":""})"},
                                    {"msgFrom", 1},
                                    {"messageUUID", uuid}}}};
  // The number after the tag repeats msgFrom in the body, 1 here, so the two have to change
  // together.
  return "[MESSAGE]|1|" + message.dump();
}

// The last fault the stand-in applied to a request of endpoint, or an empty object.
nlohmann::json lastFaultAt(DevserviceTestClient& c, const std::string& endpoint) {
  // Starting from an empty object rather than null lets callers use value() with a default when
  // nothing matched; on a null value it would throw.
  nlohmann::json last = nlohmann::json::object();
  // The record is copied into a local, which keeps the array alive while the loop below walks it.
  const nlohmann::json got = c.received();
  for (const auto& f : got["appliedFaults"]) {
    // There is no break, so a later entry replaces an earlier one and the newest match is
    // returned. The comparison is exact: callers pass the path without its leading slash, as in
    // "api/app/setting".
    if (f.value("endpoint", "") == endpoint) last = f;
  }
  return last;
}

TEST(DevserviceControl, PushSendsRawStringsAndPayloads) {
  DevserviceTestClient c;
  const auto v = c.visitor("control-push");
  MqttProbe probe(c.run(), c.login(v, "control-push-d"));
  ASSERT_TRUE(probe.connected());
  // The default is false, so a reply that lacks "sent" fails the check instead of slipping
  // through.
  EXPECT_EQ(c.control("push", {{"visitorId", "control-push"}, {"raw", "[GROUP QUIT]|x"}})
                .value("sent", false),
            true);
  // The whole string is compared, which shows that a raw push arrives unwrapped and unchanged.
  EXPECT_EQ(probe.waitForPrefix("[GROUP QUIT]"), "[GROUP QUIT]|x");
  c.control("push",
            {{"userId", v.userId}, {"payload", {{"event", "chatOpen"}, {"custom", "value"}}}});
  // The brace in the prefix picks a message whose JSON follows the tag directly. The payload then
  // has to be unwrapped before its fields can be compared.
  const auto payload = onlinePayloadOf(probe.waitForPrefix("[MESSAGE]|{"));
  EXPECT_EQ(payload["event"], "chatOpen");
  EXPECT_EQ(payload["custom"], "value");
  // The pushed payload had no messageUniqueId, so one found here was added on the way to the
  // visitor.
  EXPECT_FALSE(payload.value("messageUniqueId", "").empty());
  c.control("group-join", {{"visitorId", "control-push"}, {"groupId", "g-7"}});
  const std::string join = probe.waitForPrefix("[GROUP JOIN]");
  // The topic is checked by its start and its end, "|group/" and "/g-7|", which leaves the part
  // between them open.
  EXPECT_NE(join.find("|group/"), std::string::npos);
  EXPECT_NE(join.find("/g-7|"), std::string::npos);
  EXPECT_EQ(c.control("push", {{"visitorId", "nobody"}, {"raw", "x"}}).value("_http", 0), 404);
}

TEST(DevserviceControl, FailNextCallsThenRecover) {
  DevserviceTestClient c;
  // The count of 2 matches the two rounds of the loop below, so the third call is the first to get
  // a normal answer. The path is given with a leading slash here and without one in other tests;
  // both forms take effect.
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
  // Same parameters as the failed calls, so the used-up count is what makes this one succeed.
  EXPECT_EQ(c.getJson("/api/app/client_info", params).value("status", 0), 200);

  // Messaging paths are keyed without their version-2 prefix.
  c.control("fail", {{"endpoint", "user/get"}, {"count", 1}, {"httpStatus", 200}});
  auto get = c.signedMessaging(c.imUser(0));
  get.emplace("contactUserId", "user2");
  // The fault was set for "user/get" but the request goes to "account/user/get". With an injected
  // HTTP status of 200 the failure has to show in the body, and the default of 0 makes a reply
  // without "result" fail the check.
  EXPECT_NE(c.getJson(c.apiPath("account/user/get"), get).value("result", 0), 0);
}

TEST(DevserviceControl, DelayHoldsTheReply) {
  DevserviceTestClient c;
  c.control("delay", {{"endpoint", "api/app/chat_record/getChatInfo"}, {"ms", 600}, {"count", 1}});
  auto params = c.signedOnline();
  params.emplace("visitorId", "delay-v");
  params.emplace("mainUniqueId", "none");
  params.emplace("uniqueId", "none");
  // A delayed call still gets its ordinary answer; the delay changes when it comes, not what it
  // says.
  EXPECT_EQ(c.getJson("/api/app/chat_record/getChatInfo", params).value("status", 0), 200);
  // The delay is proved from the service's own record of the fault instead of by timing the call,
  // so a slow machine can't upset the result.
  const auto fault = lastFaultAt(c, "api/app/chat_record/getChatInfo");
  EXPECT_EQ(fault.value("fate", ""), "delayed") << fault.dump();
  EXPECT_EQ(fault.value("ms", 0), 600);
}

TEST(DevserviceControl, DroppedAckIsNotSentButTheMessageIsReceived) {
  DevserviceTestClient c;
  const auto v = c.visitor("drop-v");
  MqttProbe probe(c.run(), c.login(v, "drop-d"));
  ASSERT_TRUE(probe.connected());
  // With a count of 1 the first message uses up the drop and the second is acknowledged normally,
  // which gives the test something definite to wait for.
  c.control("drop-acks", {{"visitorId", "drop-v"}, {"count", 1}});
  probe.publish("gateway/0", visitorText(c, v.userId, "UUID-DROP-1"));
  probe.publish("gateway/0", visitorText(c, v.userId, "UUID-DROP-2"));
  // The second message's ack comes after the first's would have: by then none came for it.
  EXPECT_NE(probe.waitForPrefix("[MESSAGE ACK]", std::chrono::seconds(15)).find("UUID-DROP-2"),
            std::string::npos);
  // Looks through the messages the probe has collected, since an ack for the first message could
  // have come before the one waited for.
  for (const auto& m : probe.messages()) {
    EXPECT_FALSE(m.rfind("[MESSAGE ACK]", 0) == 0 && m.find("UUID-DROP-1") != std::string::npos)
        << m;
  }
  bool seen = false;
  const auto got = c.received();
  for (const auto& u : got["upstream"]) {
    // Once seen is true the right side is no longer evaluated, so a single match among the
    // upstream texts is enough.
    seen = seen || u["text"].get<std::string>().find("UUID-DROP-1") != std::string::npos;
  }
  EXPECT_TRUE(seen);
}

TEST(DevserviceControl, FailModesAnswerMalformedOrNotInTime) {
  DevserviceTestClient c;
  c.control("fail", {{"endpoint", "api/app/setting"}, {"count", 1}, {"mode", "malformed"}});
  auto params = c.signedOnline();
  params.emplace("visitorId", "modes-v");
  // The plain HTTP client is used here because the test needs the status and the unparsed body.
  auto malformed = c.http().Get("/api/app/setting", params, httplib::Headers{});
  // The result converts to false when no response came at all, so this has to hold before the
  // result is dereferenced below.
  ASSERT_TRUE(malformed);
  EXPECT_EQ(malformed->status, 200);
  // The last argument turns exceptions off, so a bad body gives a discarded value instead of
  // throwing.
  EXPECT_TRUE(nlohmann::json::parse(malformed->body, nullptr, false).is_discarded());

  c.control("fail", {{"endpoint", "api/app/setting"}, {"count", 1}, {"mode", "hang"}, {"ms", 900}});
  // The held request ends in a 504 instead of staying open for good, so the client is not blocked
  // past the configured 900 ms by the fault itself.
  EXPECT_EQ(c.getJson("/api/app/setting", params).value("_http", 0), 504);
  // Two faults have now hit this endpoint. The helper returns the later one, so this sees the hang
  // and not the malformed reply.
  const auto fault = lastFaultAt(c, "api/app/setting");
  EXPECT_EQ(fault.value("fate", ""), "hung") << fault.dump();
  EXPECT_EQ(fault.value("ms", 0), 900);
  EXPECT_EQ(c.getJson("/api/app/setting", params).value("message", ""), "OK");
  // An unknown mode is refused when the fault is set, before any request could meet it.
  EXPECT_EQ(c.control("fail", {{"endpoint", "x"}, {"mode", "sometimes"}}).value("_http", 0), 400);
}

TEST(DevserviceControl, AcksAreDelayedOrHeldUntilReleased) {
  DevserviceTestClient c;
  const auto v = c.visitor("ack-fate-v");
  MqttProbe probe(c.run(), c.login(v, "ack-fate-d"));
  ASSERT_TRUE(probe.connected());
  auto send = [&](const std::string& uuid) {
    probe.publish("gateway/0", visitorText(c, v.userId, uuid));
  };
  auto ackFor = [](const std::string& uuid) {
    // The UUID is captured by value because the returned predicate outlives the parameter, which
    // may refer to a temporary made from a literal.
    return [uuid](const std::string& m) {
      return m.rfind("[MESSAGE ACK]", 0) == 0 && m.find(uuid) != std::string::npos;
    };
  };

  c.control("delay-acks", {{"visitorId", "ack-fate-v"}, {"ms", 900}, {"count", 1}});
  send("UUID-DELAY-1");
  // Only the arrival is checked here; the 900 ms are read from the ack record at the end.
  EXPECT_FALSE(probe.waitFor(ackFor("UUID-DELAY-1")).empty());

  c.control("delay-acks", {{"visitorId", "ack-fate-v"}, {"hold", true}, {"count", 1}});
  send("UUID-HOLD-1");
  // Once the stand-in holds it, no ack can have gone out until the release.
  const auto holding = c.waitForReceived(
      [](const nlohmann::json& got) { return got["mqtt"].value("heldAcks", 0) == 1; });
  EXPECT_EQ(holding["mqtt"].value("heldAcks", 0), 1);
  // A zero timeout looks for the ack without giving it time to arrive. The wait for heldAcks above
  // is what makes this early look conclusive.
  EXPECT_TRUE(probe.waitFor(ackFor("UUID-HOLD-1"), std::chrono::milliseconds(0)).empty());
  EXPECT_EQ(c.control("release-acks", nlohmann::json::object()).value("released", 0), 1);
  EXPECT_FALSE(probe.waitFor(ackFor("UUID-HOLD-1")).empty());

  // The count is used up: the next one goes out at once.
  send("UUID-PLAIN-1");
  EXPECT_FALSE(probe.waitFor(ackFor("UUID-PLAIN-1")).empty());
  std::map<std::string, nlohmann::json> fates;
  const auto got = c.received();
  // The list is keyed by UUID so each ack can be looked up by name; a second entry for one UUID
  // would replace the first.
  for (const auto& a : got["acks"]) fates[a["messageUUID"]] = a;
  EXPECT_EQ(fates["UUID-DELAY-1"].value("fate", ""), "delayed");
  EXPECT_EQ(fates["UUID-DELAY-1"].value("delayMs", 0), 900);
  // The recorded fate stays "held" even though the ack has been released by now.
  EXPECT_EQ(fates["UUID-HOLD-1"].value("fate", ""), "held");
  EXPECT_EQ(fates["UUID-PLAIN-1"].value("fate", ""), "sent");
  // Zero is the expected value, so the default is -1; with a default of 0 a missing field would
  // pass unnoticed.
  EXPECT_EQ(fates["UUID-PLAIN-1"].value("delayMs", -1), 0);
  EXPECT_EQ(c.control("delay-acks", {{"count", 1}}).value("_http", 0), 400);
}

// The broker restart must not disturb the shared instance.
TEST(DevserviceControl, ServiceReadsTheGatewayAgainAfterABrokerRestart) {
  PrivateDevservice service("broker-restart");
  ASSERT_TRUE(service.started());
  DevserviceTestClient c(service.runFile());
  // This fixes the starting count at one connection, so the 2 expected later means exactly one
  // reconnect.
  EXPECT_EQ(c.received()["mqtt"].value("connects", 0), 1);
  ASSERT_TRUE(service.killBroker());
  ASSERT_TRUE(service.restartBroker());
  const nlohmann::json status = c.waitForReceived([](const nlohmann::json& got) {
    // Both conditions are needed: "subscribed" alone could still be true from before the broker
    // went down, while the connect count shows that the link is a new one.
    return got["mqtt"].value("subscribed", false) && got["mqtt"].value("connects", 0) >= 2;
  })["mqtt"];
  ASSERT_TRUE(status.value("subscribed", false)) << status.dump();
  EXPECT_EQ(status.value("connects", 0), 2);

  const auto v = c.visitor("restart-v");
  MqttProbe probe(c.run(), c.login(v, "restart-d"));
  ASSERT_TRUE(probe.connected());
  probe.publish("gateway/0", visitorText(c, v.userId, "UUID-AFTER-RESTART"));
  EXPECT_NE(probe.waitForPrefix("[MESSAGE ACK]").find("UUID-AFTER-RESTART"), std::string::npos);
}

// Reset clears state for everyone, so it runs against a private instance.
TEST(DevserviceControl, ResetClearsReceivedItemsAndFaults) {
  PrivateDevservice service("reset");
  ASSERT_TRUE(service.started());
  DevserviceTestClient c(service.runFile());
  const auto v = c.visitor("reset-v");
  c.openSession("reset-v");
  MqttProbe probe(c.run(), c.login(v, "reset-d"));
  ASSERT_TRUE(probe.connected());
  // The server id is the ack's last field.
  auto sendAndAck = [&] {
    // The same UUID is sent on each call, so the two ids compared at the end belong to messages
    // that differ only in when they were sent.
    probe.publish("gateway/0", visitorText(c, v.userId, "UUID-RESET"));
    const std::string ack = probe.waitForPrefix("[MESSAGE ACK]");
    // An ack ending in "|42" gives "42". If none arrived, ack is empty, rfind returns npos, adding
    // 1 wraps to 0, and the result is an empty string that the callers check for.
    return ack.substr(ack.rfind('|') + 1);
  };
  const std::string firstId = sendAndAck();
  ASSERT_FALSE(firstId.empty());
  // None of the five failures is used before the reset, so the later successful call to this
  // endpoint shows that they were cleared and not spent.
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
  // A UUID seen before the reset is a new message after it.
  const std::string secondId = sendAndAck();
  EXPECT_FALSE(secondId.empty());
  EXPECT_NE(secondId, firstId);
}

}  // namespace
}  // namespace devservice::test
