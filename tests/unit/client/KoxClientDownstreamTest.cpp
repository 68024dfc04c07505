// The downstream decoder: control tags, message types, online dispatch and bad input.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "OvraClientLib/Src/Message/KoxFileMessage.h"
#include "OvraClientLib/Src/Message/KoxImageMessage.h"
#include "OvraClientLib/Src/Message/KoxLbsMessage.h"
#include "platform/foundation/Log.h"
#include "tests/unit/client/ClientFixture.h"

namespace ovra::clienttest {
namespace {

// Builds a complete "[MESSAGE]" payload with all the keys the decoder requires. content is pasted
// in as raw JSON, so text content needs its own quotes, and extraMembers must begin with a comma,
// as in ,"status":6.
std::string message(const std::string& type, const std::string& content,
                    const std::string& extraMembers = "") {
  return R"([MESSAGE]|{"msgId":"m1","senderId":"s1","receiverId":"u1","type":")" + type +
         R"(","msgFrom":1,"sendTime":1000,"messageUUID":"MU","content":)" + content + extraMembers +
         "}";
}

TEST_F(ClientTest, MessageTypesDecodeIntoTheirEnvelopes) {
  struct Case {
    const char* name;
    std::string payload;
    std::string type;  // "" : delivered without envelope
  };
  // File and lbs contents arrive as JSON text inside a string, the media ones as objects. An
  // unknown type, "private" or status 6 still gives an envelope, but with type "unSupport"; the
  // status wins even over a known type such as "image".
  const std::vector<Case> cases = {
      {"image", message("image", R"({"thumbnailImage":{"fileId":"T","width":4,"height":3}})"),
       "image"},
      {"voice", message("voice", R"({"fileId":"V","duration":3,"size":9})"), "voice"},
      {"video", message("video", R"({"video":{"fileId":"F","duration":2}})"), "video"},
      {"file as text", message("file", R"("{\"url\":\"u\",\"size\":5,\"name\":\"n\"}")"), "file"},
      {"lbs as text", message("lbs", R"("{\"latitude\":1.5,\"longitude\":2}")"), "lbs"},
      {"private", message("private", "{}"), "unSupport"},
      {"unknown type", message("sticker", "{}"), "unSupport"},
      {"unsupported status", message("image", "{}", R"(,"status":6)"), "unSupport"},
      {"text without extra", message("text", R"({"content":"hi"})"), ""},
      {"empty type is text", message("", R"({"content":"hi"})"), ""},
      {"online unknown event", message("text", R"({"extra":"{\"event\":\"chatSwitch\"}"})"), ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // All cases share one client and delegate, so the list is emptied for the size check to count
    // this payload alone.
    receive->received.clear();
    push(c.payload);
    ASSERT_EQ(receive->received.size(), 1u);
    const auto& m = receive->received[0];
    // Delivery without an envelope is still one callback: the list has one entry and that entry is
    // null.
    if (c.type.empty()) {
      EXPECT_EQ(m, nullptr);
      continue;
    }
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->type, c.type);
    EXPECT_EQ(m->senderId, "s1");
    EXPECT_EQ(m->msg_id, "m1");
  }
}

TEST_F(ClientTest, MessagesReachTheDelegateInArrivalOrder) {
  // All 200 are handed over before the single settle(), so they can be pending together, and still
  // each must land at its own index. They share one messageUUID, which shows that equal UUIDs are
  // not merged.
  const int count = 200;
  for (int i = 0; i < count; ++i) {
    client->handleMessage(R"([MESSAGE]|{"msgId":"m)" + std::to_string(i) +
                              R"(","senderId":"s1","receiverId":"u1","type":"image",)"
                              R"("msgFrom":1,"sendTime":1000,"messageUUID":"MU","content":{}})",
                          "user/u1", false);
  }
  settle();
  ASSERT_EQ(receive->received.size(), static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) EXPECT_EQ(receive->received[i]->msg_id, "m" + std::to_string(i));
}

TEST_F(ClientTest, DecodedContentsCarryTheirValues) {
  // The login is answered but no broker connection is made; the contents are decoded all the same.
  client->connect(option(), {}, {}, {});
  http.answer("user/login", loginOk("[]"));
  // The same kind of content in two forms: as JSON text, whose values are read, and below as an
  // object, which still gives a file message but with size 0 instead of 5.
  push(message("file", R"("{\"url\":\"u\",\"size\":5,\"name\":\"n\"}")"));
  push(message("file", R"({"url":"u","size":5})"));
  push(message("image", R"({"thumbnailImage":{"fileId":"T","width":4,"height":3}})"));
  push(message("image", "{}", R"(,"status":6)"));
  ASSERT_EQ(receive->received.size(), 4u);
  auto file = receive->received[0]->contentAs<KoxFileMessage>();
  ASSERT_TRUE(file);
  EXPECT_EQ(file->name, "n");
  EXPECT_EQ(file->fileSize, 5);
  auto objectFile = receive->received[1]->contentAs<KoxFileMessage>();
  ASSERT_TRUE(objectFile);  // an object content reads as absent keys
  EXPECT_EQ(objectFile->fileSize, 0);
  auto image = receive->received[2]->contentAs<KoxImageMessage>();
  ASSERT_TRUE(image);
  EXPECT_NE(image->thumbnailImageURL.find("fileId=T"), std::string::npos);
  const auto& unsupported = *receive->received[3];
  EXPECT_NE(unsupported.messageUUID, "MU");  // a fresh UUID
  // A message the kit cannot show still carries a content object, not null.
  ASSERT_NE(unsupported.rawContent(), nullptr);
}

TEST_F(ClientTest, BadInputIsDroppedWithoutDelivery) {
  struct Case {
    std::string payload;
    const char* delivered;  // nullptr: nothing reaches the delegate
  };
  // Each payload fails for a reason of its own: no tag, broken JSON, missing keys, a section too
  // many, ill-formed UTF-8 or too few fields. substr(10) strips the ten characters of "[MESSAGE]|"
  // so that a damaged tag can be put before a good record. The row of 1 << 20 braces, over a
  // million levels deep, must be refused without exhausting the stack.
  const std::vector<Case> cases = {
      {"", nullptr},
      {"garbage", nullptr},
      {"[MESSAGE]|{bad json", nullptr},
      {"[MESSAGE]|{\"msgId\":\"m\"}", nullptr},
      {"[MESSAGE]|[1,2,3]", nullptr},
      {message("text", "{}") + "|tail", nullptr},
      {std::string("[MESSAGE]|{\"msgId\":\"\xff\xfe\"}"), nullptr},
      // Ill-formed UTF-8 and nothing else wrong: in a record's text, in the content's text,
      // in the online payload, as an overlong form, as an encoded surrogate, before the bar.
      {message("image", R"({"thumbnailImage":{"fileId":"T"}})", ",\"note\":\"\xc3\""), nullptr},
      {message("file", "\"{\\\"url\\\":\\\"u\xff\\\"}\""), nullptr},
      {message("text", "{\"extra\":\"{\\\"event\\\":\\\"chatOpen\xfe\\\"}\"}"), nullptr},
      {message("image", "{}", ",\"note\":\"\xc0\xaf\""), nullptr},
      {message("image", "{}", ",\"note\":\"\xed\xa0\x80\""), nullptr},
      {"[MESS\xff]|" + message("image", "{}").substr(10), nullptr},
      {"[MESSAGE ACK]|a", nullptr},
      {"[KICK OUT]", nullptr},
      {"[KICK OUT]|x", nullptr},
      {"[GROUP JOIN]|t", nullptr},
      {"[REVOKE]|a|b", nullptr},
      {"[MESSAGE]|" + std::string(1 << 20, '{'), nullptr},
      // All five keys present but of the wrong kinds: kept, as a message the kit cannot show.
      {R"([MESSAGE]|{"msgId":1,"senderId":{},"type":7,"msgFrom":"x","content":[]})", "unSupport"},
  };
  for (const auto& c : cases) {
    // Shortened because one payload is over a million characters long and would otherwise fill the
    // failure output.
    SCOPED_TRACE(c.payload.substr(0, 40));
    receive->received.clear();
    push(c.payload);
    if (!c.delivered) {
      EXPECT_TRUE(receive->received.empty());
      continue;
    }
    ASSERT_EQ(receive->received.size(), 1u);
    ASSERT_NE(receive->received[0], nullptr);
    EXPECT_EQ(receive->received[0]->type, c.delivered);
  }
  // The connection took none of it for a control string.
  EXPECT_TRUE(connect->events.empty());
}

TEST_F(ClientTest, SyncPagesReportSyncedOnceAtTheTotal) {
  loginAndConnect();
  // Drops the events of the login, so the checks below see only what the pages cause.
  connect->take();
  int notified = 0;
  auto token = platform::NotificationCenter::defaultCenter().observe(
      kKoxIOnDataSynced, [&](const platform::Notification&) { ++notified; });
  platform::LogCapture capture;
  // The field after the user is the total, 2. The first page makes one of two and reports nothing;
  // the second reaches the total and reports once, even though its body is not JSON, so pages are
  // counted whatever they hold.
  push("[SYNC DATA]|app1|u1|2|[]");
  EXPECT_TRUE(connect->take().empty());
  push("[SYNC DATA]|app1|u1|2|not json");
  EXPECT_EQ(connect->take(), std::vector<std::string>{"synced"});
  EXPECT_EQ(notified, 1);
  EXPECT_TRUE(receive->received.empty());  // pages themselves are no messages
  EXPECT_FALSE(capture.contains("接收消息的格式不正确")) << "nor malformed ones";
}

TEST_F(ClientTest, GroupJoinSubscribesOnlyForThisUserAndPlainTopics) {
  loginAndConnect();
  // The second field is the topic and the last one the user. Only this message passes: the others
  // name another user, contain a wildcard or are too deep.
  push("[GROUP JOIN]|group/g1|x|u1");
  push("[GROUP JOIN]|group/g2|x|someone");
  push("[GROUP JOIN]|group/#|x|u1");
  push("[GROUP JOIN]|group/+/x|x|u1");
  // "group" is one level and the loop adds 200 more, which gives 201.
  std::string deep = "group";
  for (int i = 1; i < 201; ++i) deep += "/d";  // 201 levels: past the broker's limit
  push("[GROUP JOIN]|" + deep + "|x|u1");
  const auto& wanted = client->mqttManager().subscriptions();
  EXPECT_EQ(wanted.count(deep), 0u);
  EXPECT_EQ(wanted.count("group/g1"), 1u);
  EXPECT_EQ(wanted.count("group/g2"), 0u);
  EXPECT_EQ(wanted.count("group/#"), 0u);
  EXPECT_EQ(wanted.count("group/+/x"), 0u);
}

TEST_F(ClientTest, KickOutActsOnceForThisDevice) {
  loginAndConnect();
  connect->take();
  // This device is not in the list, so nothing may happen.
  push("[KICK OUT]|[other-1,other-2]");
  EXPECT_TRUE(connect->take().empty());
  const std::string me = KoxHDeviceIdentifier::deviceIdentifier();
  // The device's own id appears twice, yet there must be one "kickout" and one "disconnected". The
  // subscriptions and the ping timer go as well, so nothing is left to keep the session going.
  push("[KICK OUT]|[other," + me + "," + me + "]");
  auto events = connect->take();
  EXPECT_EQ(std::count(events.begin(), events.end(), "kickout"), 1);
  EXPECT_EQ(std::count(events.begin(), events.end(), "disconnected"), 1);
  EXPECT_TRUE(client->mqttManager().subscriptions().empty());
  EXPECT_FALSE(client->pingTimerActive());
  // Coming to the foreground is simulated here; after a kick-out it must not bring the connection
  // back.
  platform::AppLifecycle::shared().didBecomeActive();
  queue.drain();
  EXPECT_TRUE(connect->take().empty());  // no revival until the next connect
}

TEST_F(ClientTest, RecvMessageCheckNeedsAllFiveKeys) {
  // Every value is the number 1: the check looks for the keys, not for the kinds of their values,
  // in line with the wrongly typed message that is delivered as "unSupport".
  const platform::Json full = {
      {"msgId", 1}, {"senderId", 1}, {"type", 1}, {"msgFrom", 1}, {"content", 1}};
  EXPECT_TRUE(KoxClient::recvMessageCheck(&full));
  for (const char* key : {"msgId", "senderId", "type", "msgFrom", "content"}) {
    // A fresh copy each time, so exactly one key is missing and the failure message can name it.
    platform::Json missing = full;
    missing.erase(key);
    EXPECT_FALSE(KoxClient::recvMessageCheck(&missing)) << key;
  }
  EXPECT_FALSE(KoxClient::recvMessageCheck(nullptr));
}

TEST_F(ClientTest, UnsupportedStatusesFollowTheRule) {
  // The supported statuses have a gap: -1 to 5 and also 8, while 6, 7 and 9 are not, nor is
  // anything tested below -1.
  for (std::int64_t s : {-1, 0, 1, 2, 3, 4, 5, 8})
    EXPECT_FALSE(KoxClient::isUnSupportMessageState(s));
  for (std::int64_t s : {-2, -9, 6, 7, 9, 100}) EXPECT_TRUE(KoxClient::isUnSupportMessageState(s));
}

TEST_F(ClientTest, FileUrlIsSignedAndRoutedByApiVersion) {
  client->connect(option(), {}, {}, {});
  http.answer("user/login", loginOk("[]"));
  // An empty id gives an empty string, not a URL without a file.
  EXPECT_EQ(client->genFileUrlWithFileId(""), "");
  const std::string url = client->genFileUrlWithFileId("abc");
  // Prefix test: rfind from position 0 matches only at the start. The "?" is part of it, so the
  // path must end right there.
  EXPECT_EQ(url.rfind(std::string(kApiUrl) + "/file/download?", 0), 0u);
  EXPECT_NE(url.find("fileId=abc"), std::string::npos);
  // Takes effect on the next URL without a new login: "/file/download?" becomes
  // "/im/file/download?".
  client->setIsApiVersion2(true);
  EXPECT_EQ(
      client->genFileUrlWithFileId("abc").rfind(std::string(kApiUrl) + "/im/file/download?", 0),
      0u);
  EXPECT_TRUE(KoxClient::isGroupId(std::string("g-1")));
  EXPECT_FALSE(KoxClient::isGroupId(std::nullopt));
}

TEST_F(ClientTest, OnlineEnvelopesTakeTheirIdFromThePayload) {
  struct Case {
    const char* name;
    // Already escaped once, because it is pasted between the quotes of a JSON string below.
    std::string extra;
    std::string type;
  };
  // The payload decides the type: a code of 1 gives a close message, a "response" event with
  // messageType 10 a commodity card. In both, messageUniqueId "mu-77" replaces the record's own
  // msgId "srv-1".
  const std::vector<Case> cases = {
      {"customize close", R"({\"code\":1,\"messageUniqueId\":\"mu-77\"})", "ChatCloseMessage"},
      {"customize card",
       R"({\"event\":\"response\",\"messageUniqueId\":\"mu-77\",\"values\":)"
       R"({\"messageType\":10,\"message\":\"{}\"}})",
       "KoxCommodityCardMessage"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    receive->received.clear();
    // Written out because message() fixes msgFrom at 1 and msgId at "m1", while this record has
    // msgFrom 3 and an id that differs from the payload's.
    push(R"([MESSAGE]|{"msgId":"srv-1","senderId":"s1","receiverId":"u1","type":"customize",)"
         R"("msgFrom":3,"sendTime":1000,"messageUUID":"MU","content":{"extra":")" +
         c.extra + R"("}})");
    ASSERT_EQ(receive->received.size(), 1u);
    ASSERT_NE(receive->received[0], nullptr);
    EXPECT_EQ(receive->received[0]->type, c.type);
    EXPECT_EQ(receive->received[0]->msg_id, "mu-77");
  }
}

}  // namespace
}  // namespace ovra::clienttest
