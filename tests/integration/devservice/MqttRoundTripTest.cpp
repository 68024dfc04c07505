// The service's MQTT side seen from a plain libmosquitto client: message acknowledgement,
// relay between users (once, also for a message sent again), sync pages, recall, kick-out.

#include <gtest/gtest.h>

#include "tests/support/devservice/DevserviceTestClient.h"

namespace devservice::test {
namespace {

// Drives the service from the client's end of MQTT: a user logs in over REST, a probe connects
// with the login reply, a record goes to a gateway topic and the test waits for the answer by its
// prefix. Records are a tag and fields parted by bars. messageRecord packs the content as a JSON
// string inside the message JSON and puts a bar into it, so such a record may be cut only at its
// leading bars; fields cuts at all of them and suits acknowledgements and notices. What has no
// answering record, such as presence or stored bytes, is polled through the control API.
std::string messageRecord(const std::string& appId, const std::string& sender,
                          const std::string& receiver, const std::string& uuid,
                          const std::string& text) {
  const nlohmann::json content = {{"content", text}, {"extra", "a|b"}};
  const nlohmann::json message = {{"message",
                                   {{"appId", appId},
                                    {"senderId", sender},
                                    {"receiverId", receiver},
                                    {"content", content.dump()},
                                    {"type", "text"},
                                    {"msgFrom", 1},
                                    {"messageUUID", uuid},
                                    {"pushPayload", "{}"},
                                    {"targetId", receiver}}}};
  return "[MESSAGE]|1|" + message.dump(2);
}

// Two messaging users, each on a probe of its own (device ids tag-1 and tag-2).
struct SenderAndReceiver {
  explicit SenderAndReceiver(const std::string& tag)
      : sender(c.run(), c.login(user1, tag + "-1")),
        receiver(c.run(), c.login(user2, tag + "-2")) {}
  // The order of these members matters: they are initialised from top to bottom, and the probes
  // log in through c with user1 and user2. Destruction runs the other way, so both probes are gone
  // before the client.
  DevserviceTestClient c;
  const Credentials user1 = c.imUser(0);
  const Credentials user2 = c.imUser(1);
  MqttProbe sender;
  MqttProbe receiver;
};

// Keeps empty parts, so n bars give n + 1 fields: "[KICK OUT]|[kick-old]" gives two. Empty text
// gives one empty field, so a wait that timed out fails the size checks below, and back() is valid
// on the result.
std::vector<std::string> fields(const std::string& text) {
  std::vector<std::string> out;
  std::size_t start = 0;
  for (std::size_t bar; (bar = text.find('|', start)) != std::string::npos; start = bar + 1) {
    out.push_back(text.substr(start, bar - start));
  }
  out.push_back(text.substr(start));
  return out;
}

TEST(DevserviceMqtt, MessageIsAcknowledgedWithTrueAndServerIdAndRelayed) {
  SenderAndReceiver pair("rt");
  auto& [c, user1, user2, sender, receiver] = pair;
  ASSERT_TRUE(sender.connected());
  ASSERT_TRUE(receiver.connected());

  // The stand-in relays a message id once per run of the shared instance: a fresh id each time.
  const std::string uuid = "UUID-RT-1-" + nonce();
  // The text has a bar of its own, as has the "extra" value, so the relay is checked with bars
  // inside the JSON.
  ASSERT_TRUE(sender.publish(
      "gateway/1", messageRecord(c.appId(), user1.userId, user2.userId, uuid, "你好|世界")));
  const auto ack = fields(sender.waitForPrefix("[MESSAGE ACK]"));
  // Stops the test before ack[5] could read past the end of a shorter or missing answer.
  ASSERT_EQ(ack.size(), 6u);
  EXPECT_EQ(ack[1], c.appId());
  EXPECT_EQ(ack[2], user1.userId);
  EXPECT_EQ(ack[3], "true");
  EXPECT_EQ(ack[4], uuid);
  EXPECT_FALSE(ack[5].empty());

  // The brace in the prefix picks the downstream form, where the JSON follows the first bar at
  // once. Upstream records have a "1" field in between.
  const std::string relayed = receiver.waitForPrefix("[MESSAGE]|{");
  ASSERT_FALSE(relayed.empty());
  const auto record = nlohmann::json::parse(relayed.substr(relayed.find('|') + 1));
  EXPECT_EQ(record["msgId"], ack[5]);
  EXPECT_EQ(record["senderId"], user1.userId);
  EXPECT_EQ(record["messageUUID"], uuid);
  // Parsed a second time because content is itself a string of JSON.
  EXPECT_EQ(nlohmann::json::parse(record["content"].get<std::string>())["content"], "你好|世界");
}

TEST(DevserviceMqtt, SyncRequestGetsExactlyTotalPages) {
  DevserviceTestClient c;
  const auto v = c.visitor("sync-v");
  MqttProbe probe(c.run(), c.login(v, "sync-d"));
  ASSERT_TRUE(probe.connected());
  probe.publish("gateway/0", "[SYNC REQUEST]|" + c.appId() + "|" + v.userId + "|sync-d");
  const auto page = fields(probe.waitForPrefix("[SYNC DATA]"));
  ASSERT_EQ(page.size(), 5u);
  EXPECT_EQ(page[3], "1");
  EXPECT_EQ(page[4], "[]");
  // One page was announced and the first wait has taken it, so anything found here would be a
  // surplus page. Absence can only be shown by waiting, hence the short limit.
  EXPECT_TRUE(probe.waitForPrefix("[SYNC DATA]", std::chrono::milliseconds(300)).empty());
}

TEST(DevserviceMqtt, RevokeGetsRevokeAckAndTheAckThatSettlesIt) {
  DevserviceTestClient c;
  const auto v = c.visitor("revoke-v");
  MqttProbe probe(c.run(), c.login(v, "revoke-d"));
  ASSERT_TRUE(probe.connected());
  // A fixed UUID will do here: the test reads acknowledgements only, and those come for a repeated
  // id too.
  probe.publish("gateway/2", messageRecord(c.appId(), v.userId, "someone", "UUID-RV", "x"));
  const auto ack = fields(probe.waitForPrefix("[MESSAGE ACK]"));
  ASSERT_EQ(ack.size(), 6u);
  // The revoke names the message by the server id from its acknowledgement, not by the UUID the
  // sender chose.
  probe.publish("gateway/2", "[REVOKE]|" + c.appId() + "|" + v.userId + "|someone|" + ack[5]);
  EXPECT_EQ(fields(probe.waitForPrefix("[REVOKE ACK]")).back(), ack[5]);
  // A second [MESSAGE ACK], carrying the UUID of the message revoked; the one for the message
  // itself was taken by the earlier wait.
  const auto settle = fields(probe.waitForPrefix("[MESSAGE ACK]"));
  ASSERT_EQ(settle.size(), 6u);
  EXPECT_EQ(settle[3], "true");
  EXPECT_EQ(settle[4], "UUID-RV");
}

TEST(DevserviceMqtt, LoginWithKickoutTellsTheOldDevice) {
  DevserviceTestClient c;
  const auto v = c.visitor("kick-v");
  MqttProbe old(c.run(), c.login(v, "kick-old"));
  ASSERT_TRUE(old.connected());
  // Same visitor, another device id, and true to ask for the kick-out. A reply without a result
  // reads as -1 and fails.
  ASSERT_EQ(c.login(v, "kick-new", true).value("result", -1), 0);
  EXPECT_EQ(old.waitForPrefix("[KICK OUT]"), "[KICK OUT]|[kick-old]");
}

TEST(DevserviceMqtt, PingMarksTheDeviceOnline) {
  DevserviceTestClient c;
  const auto v = c.visitor("ping-v");
  MqttProbe probe(c.run(), c.login(v, "ping-d"));
  ASSERT_TRUE(probe.connected());
  probe.publish("gateway/3", "[PING]|" + c.appId() + "|" + v.userId + "|ping-d");
  bool online = false;
  // Ends on the effect; the bound only catches a hang on a busy machine.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (!online && std::chrono::steady_clock::now() < deadline) {
    const auto got = c.received();
    for (const auto& d : got["presence"]["devices"]) {
      online = online || (d["deviceId"] == "ping-d" && d["online"] == true);
    }
    if (!online) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  EXPECT_TRUE(online);
}

// JSON holds UTF-8 only: such a publish is kept as hex beside a readable copy, and the control
// API goes on answering (it answered 500 for the rest of the run).
TEST(DevserviceMqtt, UpstreamBytesThatAreNotUtf8AreRecordedAndTheControlApiStillAnswers) {
  DevserviceTestClient c;
  const auto v = c.visitor("bytes-v");
  MqttProbe probe(c.run(), c.login(v, "bytes-d"));
  ASSERT_TRUE(probe.connected());
  const std::string mark = nonce();
  // FF and FE occur nowhere in UTF-8, and C3 opens a two-byte sequence that the end cuts off. Each
  // of the three becomes one U+FFFD in the readable copy: two before the last bar, one after it.
  // The mark is plain ASCII, so the record can still be found by it.
  const std::string bad = "[BYTES]|" + mark + "|\xff\xfe|\xc3";
  ASSERT_TRUE(probe.publish("gateway/1", bad));
  std::string hex;
  // The bytes must be unsigned: as a negative char, 0xFF shifted right would give a negative
  // index. Here it gives 15 and 15, so "ff".
  for (const unsigned char b : bad) {
    static const char* const kDigits = "0123456789abcdef";
    hex += {kDigits[b >> 4], kDigits[b & 15]};
  }
  const auto holds = [&](const nlohmann::json& got, const std::string& text) {
    for (const auto& up : got["upstream"]) {
      if (up.value("text", "").find(text) != std::string::npos) return true;
    }
    return false;
  };
  auto got = c.waitForReceived([&](const nlohmann::json& r) { return holds(r, mark); });
  // Stays null when no record carries the mark, which the is_object() check then reports.
  nlohmann::json kept;
  for (const auto& up : got["upstream"]) {
    if (up.value("text", "").find(mark) != std::string::npos) kept = up;
  }
  ASSERT_TRUE(kept.is_object()) << "the publish was not recorded";
  EXPECT_EQ(kept.value("bytesHex", ""), hex);
  EXPECT_EQ(kept.value("text", ""), "[BYTES]|" + mark + "|\uFFFD\uFFFD|\uFFFD");
  EXPECT_EQ(kept.value("tag", ""), "[BYTES]");
  // Later publishes are recorded and read as before.
  const std::string after = "[BYTES]|" + nonce() + "|after";
  ASSERT_TRUE(probe.publish("gateway/1", after));
  got = c.waitForReceived([&](const nlohmann::json& r) { return holds(r, after); });
  EXPECT_TRUE(holds(got, after));
}

TEST(DevserviceMqtt, MessageSentAgainIsAcknowledgedAgainButRelayedOnce) {
  SenderAndReceiver pair("rt-again");
  auto& [c, user1, user2, sender, receiver] = pair;
  ASSERT_TRUE(sender.connected());
  ASSERT_TRUE(receiver.connected());
  const std::string uuid = "UUID-RT-AGAIN-" + nonce();
  const std::string record = messageRecord(c.appId(), user1.userId, user2.userId, uuid, "twice");
  ASSERT_TRUE(sender.publish("gateway/1", record));
  const auto first = fields(sender.waitForPrefix("[MESSAGE ACK]"));
  // Sent only after the first acknowledgement was read, so the next one must answer this repeat.
  ASSERT_TRUE(sender.publish("gateway/1", record));
  const auto second = fields(sender.waitForPrefix("[MESSAGE ACK]"));
  ASSERT_EQ(first.size(), 6u);
  ASSERT_EQ(second.size(), 6u);
  EXPECT_EQ(second[4], uuid);
  EXPECT_EQ(second[5], first[5]);  // the same server id
  EXPECT_FALSE(receiver.waitForPrefix("[MESSAGE]|{").empty());
  // A later message is relayed after the duplicate would have been: once it is here, the
  // first one has arrived exactly once.
  const std::string later = "UUID-RT-LATER-" + nonce();
  ASSERT_TRUE(sender.publish("gateway/1",
                             messageRecord(c.appId(), user1.userId, user2.userId, later, "after")));
  EXPECT_FALSE(
      receiver
          .waitFor([&](const std::string& m) { return m.find(later) != std::string::npos; },
                   std::chrono::seconds(15))
          .empty());
  int relayed = 0;
  for (const auto& m : receiver.messages()) {
    // rfind with position 0 tests for the prefix alone. The count runs over the receiver's whole
    // list, which still holds the messages that earlier waits returned.
    relayed += m.rfind("[MESSAGE]|{", 0) == 0 && m.find(uuid) != std::string::npos;
  }
  EXPECT_EQ(relayed, 1);
}

}  // namespace
}  // namespace devservice::test
