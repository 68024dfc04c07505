// The online senders: payload and carrier of every outgoing message and event as published,
// acknowledgement handling, their own error reports and the upload local ids.
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "OvraClientLib/OnLine/OnLineMessage/MessageSend/OnlineEventSendManager.h"
#include "OvraClientLib/OnLine/OnLineMessage/MessageSend/OnlineMessageSendManager.h"
#include "OvraClientLib/OnLine/OnlineRequest/OnlineDataSave.h"
#include "OvraClientLib/Src/Message/KoxTextMessage.h"
#include "platform/foundation/DateFormat.h"
#include "tests/unit/client/ClientFixture.h"

namespace ovra {
namespace {

using platform::Json;

// 1,700,000,000.789 s since 1970.
constexpr std::int64_t kNowMs = 1700000000789;
// kNowMs with its milliseconds dropped: 1700000000789 becomes 1700000000000, held as text because
// the payloads carry createTime as a string.
const char* kSentTime = "1700000000000";

using Sent = std::function<void()>;

// Counts outcomes of one send.
struct Outcome {
  int successes = 0;
  std::vector<std::string> errors;
  std::shared_ptr<OvraMessage> acked;
  // The returned blocks keep a plain pointer to this Outcome, so it must stay alive and in place
  // for as long as a send may still answer.
  OnlineMessageSendManager::SendSuccessBlock onMessage() {
    return [this](std::shared_ptr<OvraMessage> m) {
      ++successes;
      acked = std::move(m);
    };
  }
  OnlineEventSendManager::SuccessBlock onEvent() {
    return [this] { ++successes; };
  }
  OnlineEventSendManager::ErrorBlock onError() {
    return [this](std::int64_t code, const std::string& text) {
      // Code and text are joined by one space, which lets a test compare both at once, as in "4004
      // 当前网络不畅通".
      errors.push_back(std::to_string(code) + " " + text);
    };
  }
};

class OnlineSendersTest : public clienttest::ClientTest {
 protected:
  void SetUp() override {
    ClientTest::SetUp();
    // The clock stands still, so createTime, the record's timestamp and the upload local ids can
    // be compared with exact values.
    platform::setWallClockForTesting([] { return kNowMs; });
    // These values come back in the expected payloads and carrier fields: endpoint3 as receiver,
    // visitor7 as sender. Changing one here means changing the expectations too.
    auto& save = OnlineDataSave::shareOnlineDataSave();
    save.saveEnterpriseId("ent1");
    save.saveAppId("app9");
    save.saveVisitorId("visitor7");
    save.saveVisitorName("访客七");
    save.saveVisitorHeaderUrl("https://img.test/v7.png");
    save.saveEndpointId("endpoint3");
  }
  void TearDown() override {
    // The fixed clock is process-wide, so it is removed here rather than left for tests that
    // follow.
    platform::setWallClockForTesting({});
    ClientTest::TearDown();
  }

  // The last "[MESSAGE]|3|" publish: its record and the online payload inside its extra.
  struct Published {
    // record is the "message" object of the publish; payload is parsed out of extraText, which is
    // kept as sent so its formatting can be checked.
    Json record;
    Json payload;
    std::string extraText;
  };
  // Searches from the newest publish backwards, so other traffic sent after the message does not
  // hide it. Returns nullopt when no publish has the prefix.
  std::optional<Published> lastOnlinePublish() const {
    const std::string prefix = "[MESSAGE]|3|";
    const std::vector<std::string> all = published();
    for (auto it = all.rbegin(); it != all.rend(); ++it) {
      // rfind with position 0 can match only at the very start, which makes this a starts-with
      // test.
      if (it->rfind(prefix, 0) != 0) continue;
      Published p;
      // The payload lies under three layers of JSON: the text after the prefix holds "message",
      // whose "content" is a string of JSON, whose "extra" is again a string of JSON.
      p.record = platform::parseJsonOptional(it->substr(prefix.size())).value_or(Json())["message"];
      const Json content =
          platform::parseJsonOptional(p.record.value("content", std::string())).value_or(Json());
      // The default "<absent>" separates a missing content member from an empty one: only a
      // present, empty string passes.
      EXPECT_EQ(content.value("content", std::string("<absent>")), "");
      p.extraText = content.value("extra", std::string());
      p.payload = platform::parseJsonOptional(p.extraText).value_or(Json());
      return p;
    }
    return std::nullopt;
  }
};

// The complete payload of a text message for the visitor saved in SetUp; only the session id and
// the text differ between cases.
Json textPayloadWith(const std::string& mainUniqueId, const std::string& text) {
  return Json{{"enterpriseId", "ent1"}, {"mainUniqueId", mainUniqueId}, {"appId", "app9"},
              {"contactType", "11"},    {"createTime", kSentTime},      {"type", "event"},
              {"event", "chatMessage"}, {"sender", "visitor7"},         {"sendName", "访客七"},
              {"senderType", "2"},      {"messageType", "1"},           {"content", text}};
}

// Serves both as the card handed to the sender and as the expected content, so a card that was
// altered or turned into a string on the way fails the comparison.
Json cardObject() {
  return Json{{"subTitle", "杯子"},
              {"description", "白"},
              {"price", "¥9"},
              {"time", "今天"},
              {"img", "https://i/c.png"},
              {"status", "1"},
              {"extraInfo", Json::array({"a", "b"})},
              {"senderType", "2"}};
}

// The four members that the event payloads share; cases with more to carry add it through
// withMember.
Json eventPayloadWith(const std::string& event) {
  return Json{
      {"enterpriseId", "ent1"}, {"mainUniqueId", "main5"}, {"type", "event"}, {"event", event}};
}

// One send and the payload it must produce. openSession decides whether "main5" or an empty id is
// saved before the send, so it has to agree with the mainUniqueId in expected.
struct PayloadCase {
  std::string name;
  bool openSession;
  std::function<void(Outcome&)> send;
  Json expected;
};

// The send lambdas run after this function has returned. That works because messages and events
// are references to the shared managers; a plain local captured the same way would dangle.
std::vector<PayloadCase> payloadCases() {
  auto& messages = OnlineMessageSendManager::sharedOnlineMessageSendManager();
  auto& events = OnlineEventSendManager::sharedOnlineEventSendManager();
  // Works on its own copy of the object, so the base payload passed in stays as it was.
  auto withMember = [](Json j, const char* key, Json value) {
    j[key] = std::move(value);
    return j;
  };
  // The three input hint cases differ in one point: typed text and empty text both produce a
  // content member, while nullopt leaves the member out altogether.
  return {
      {"TextCarriesTheSessionAndTextUnchanged", true,
       [&](Outcome& o) {
         messages.sendTextMessageWithMessageStr("转人工 \"quoted\"\n", o.onMessage(), o.onError());
       },
       textPayloadWith("main5", "转人工 \"quoted\"\n")},
      {"TextBeforeAnySessionCarriesEmptyMainUniqueId", false,
       [&](Outcome& o) {
         messages.sendTextMessageWithMessageStr("hi", o.onMessage(), o.onError());
       },
       textPayloadWith("", "hi")},
      {"CardCarriesNestedObjectAndStartTimeEqualToCreateTime", true,
       [&](Outcome& o) {
         // The card repeats the visitor's id and name under two keys each and has messageType "10"
         // and contactType "10", where a text has "1" and "11".
         messages.sendCommodityCardMessageWithMessageStr(cardObject(), o.onMessage(), o.onError());
       },
       Json{{"enterpriseId", "ent1"},
            {"mainUniqueId", "main5"},
            {"appId", "app9"},
            {"contactType", "10"},
            {"createTime", kSentTime},
            {"type", "event"},
            {"event", "chatMessage"},
            {"sender", "visitor7"},
            {"visitorId", "visitor7"},
            {"sendName", "访客七"},
            {"visitorName", "访客七"},
            {"senderType", "2"},
            {"messageType", "10"},
            {"startTime", kSentTime},
            {"headerUrl", "https://img.test/v7.png"},
            {"status", "1"},
            {"onlineStatus", "1"},
            {"content", cardObject()}}},
      {"ChatOnline", true,
       [&](Outcome& o) { events.chatOnlineEventWithSuccess(o.onEvent(), o.onError()); },
       eventPayloadWith("chatOnline")},
      {"ChatOffline", true,
       [&](Outcome& o) { events.chatOfflineEventWithSuccess(o.onEvent(), o.onError()); },
       eventPayloadWith("chatOffline")},
      {"ChatClose", true,
       [&](Outcome& o) { events.chatCloseEventWithSuccess(o.onEvent(), o.onError()); },
       eventPayloadWith("chatClose")},
      {"LeaveQueue", true,
       [&](Outcome& o) { events.leaveQueueEventWithSuccess(o.onEvent(), o.onError()); },
       eventPayloadWith("chatLeaveQueue")},
      {"InputHintCarriesTheTypedText", true,
       [&](Outcome& o) { events.inputHintEventWithText("正在输", o.onEvent(), o.onError()); },
       withMember(eventPayloadWith("inputHint"), "content", "正在输")},
      {"InputHintWithEmptyTextCarriesEmptyContent", true,
       [&](Outcome& o) { events.inputHintEventWithText("", o.onEvent(), o.onError()); },
       withMember(eventPayloadWith("inputHint"), "content", "")},
      {"InputHintWithoutTextHasNoContentMember", true,
       [&](Outcome& o) { events.inputHintEventWithText(std::nullopt, o.onEvent(), o.onError()); },
       eventPayloadWith("inputHint")},
      {"LeaveMessageCarriesTheAnswersObject", true,
       [&](Outcome& o) {
         // The answers stay a nested object under "payloads", and a non-ASCII key must survive the
         // trip as well.
         events.upLoadChatLeaveMessageEventWithPayloads(Json{{"phone", "139"}, {"留言", "回电"}},
                                                        o.onEvent(), o.onError());
       },
       withMember(eventPayloadWith("chatLeaveMessage"), "payloads",
                  Json{{"phone", "139"}, {"留言", "回电"}})},
  };
}

// All cases run on one connection and none is acknowledged, so the publishes and the pending
// entries pile up from case to case. Each check therefore looks at the newest one.
TEST_F(OnlineSendersTest, EveryOutgoingPayloadAndItsCarrierAreAsPublished) {
  loginAndConnect();
  for (const auto& c : payloadCases()) {
    SCOPED_TRACE(c.name);
    // Saved for every case, the empty id included: the store is shared, and "main5" from the first
    // case would otherwise reach the second.
    OnlineDataSave::shareOnlineDataSave().saveMainUniqueId(c.openSession ? "main5" : "");
    const std::size_t before = published().size();
    Outcome outcome;
    c.send(outcome);
    // Without this check a case that sent nothing would be judged by the publish of the case
    // before it.
    ASSERT_GT(published().size(), before);
    auto sent = lastOnlinePublish();
    ASSERT_TRUE(sent.has_value());
    // Whole objects are compared, so a surplus member fails just like a missing one. The raw text
    // is printed on failure.
    EXPECT_EQ(sent->payload, c.expected) << sent->extraText;
    // Pretty-printed JSON text.
    EXPECT_NE(sent->extraText.find('\n'), std::string::npos);
    EXPECT_EQ(sent->record.value("type", ""), "text");
    EXPECT_EQ(sent->record.value("msgFrom", 0), 3);
    EXPECT_EQ(sent->record.value("receiverId", ""), "endpoint3");
    EXPECT_EQ(sent->record.value("targetId", ""), "endpoint3");
    ASSERT_FALSE(client->mutableSendingDictionary().empty());
    // The newest pending entry belongs to the send just made.
    const auto& pending = *client->mutableSendingDictionary().back().message;
    EXPECT_EQ(pending.senderId, "visitor7");
    EXPECT_EQ(pending.receiverId, "endpoint3");
    // The state before acknowledgement: no message id and status 0. The acknowledgement test below
    // sees status 2.
    EXPECT_EQ(pending.msg_id, "");
    EXPECT_EQ(pending.status, 0);
    EXPECT_EQ(pending.msg_from, 3);
    // A UUID in text form has 32 hex digits and 4 hyphens, 36 characters.
    EXPECT_EQ(pending.messageUUID.size(), 36u);
    // The same cut-off second as kSentTime, here as a number.
    EXPECT_EQ(pending.timestamp, 1700000000000.0);
    EXPECT_EQ(sent->record.value("messageUUID", ""), pending.messageUUID);
    // Publishing alone answers neither block; success has to wait for the acknowledgement.
    EXPECT_EQ(outcome.successes, 0);
    EXPECT_TRUE(outcome.errors.empty());
  }
}

// Two sends are pending together and are acknowledged one at a time, which shows that the UUID
// picks the block to call.
TEST_F(OnlineSendersTest, AcknowledgementFiresSuccessOnceWithTheAcknowledgedEnvelope) {
  loginAndConnect();
  Outcome text, close;
  OnlineMessageSendManager::sharedOnlineMessageSendManager().sendTextMessageWithMessageStr(
      "hello", text.onMessage(), text.onError());
  // Read before the next send, because back() then refers to the close event.
  const std::string textId = client->mutableSendingDictionary().back().message->messageUUID;
  OnlineEventSendManager::sharedOnlineEventSendManager().chatCloseEventWithSuccess(close.onEvent(),
                                                                                   close.onError());
  const std::string closeId = client->mutableSendingDictionary().back().message->messageUUID;

  // The same acknowledgement arrives twice, and the second must find nothing to call: successes is
  // 1, not 2.
  for (int i = 0; i < 2; ++i) push("[MESSAGE ACK]|x|1|true|" + textId + "|srv-1");
  EXPECT_EQ(text.successes, 1);
  ASSERT_TRUE(text.acked);
  EXPECT_EQ(text.acked->status, 2);
  EXPECT_EQ(text.acked->messageUUID, textId);
  auto content = text.acked->contentAs<KoxTextMessage>();
  ASSERT_TRUE(content);
  // The envelope handed back has the published layout: its own content is empty and the text sits
  // in the JSON of extra.
  EXPECT_EQ(content->content, "");
  EXPECT_EQ(platform::parseJsonOptional(content->extra).value_or(Json()).value("content", ""),
            "hello");
  // The close event is still waiting, since only the text's UUID has been acknowledged so far.
  EXPECT_EQ(close.successes, 0);

  push("[MESSAGE ACK]|x|1|true|" + closeId + "|srv-2");
  EXPECT_EQ(close.successes, 1);
  EXPECT_TRUE(text.errors.empty());
  EXPECT_TRUE(close.errors.empty());
}

// A retry goes out under the first send's UUID; a blank one gets a fresh UUID.
TEST_F(OnlineSendersTest, ATextSentAgainKeepsTheUuidItIsGiven) {
  loginAndConnect();
  auto& messages = OnlineMessageSendManager::sharedOnlineMessageSendManager();
  Outcome given, blank;
  // This overload takes the UUID as its second argument, and the pending entry must carry it
  // unchanged.
  messages.sendTextMessageWithMessageStr("再发一次", "6F9619FF-8B86-D011-B42D-00C04FC964FF",
                                         given.onMessage(), given.onError());
  EXPECT_EQ(client->mutableSendingDictionary().back().message->messageUUID,
            "6F9619FF-8B86-D011-B42D-00C04FC964FF");
  messages.sendTextMessageWithMessageStr("新的", "", blank.onMessage(), blank.onError());
  const std::string fresh = client->mutableSendingDictionary().back().message->messageUUID;
  EXPECT_EQ(fresh.size(), 36u);
  EXPECT_NE(fresh, "6F9619FF-8B86-D011-B42D-00C04FC964FF");
  // Acknowledging the given UUID answers the first send only; the one with the fresh UUID goes on
  // waiting.
  push("[MESSAGE ACK]|x|1|true|6F9619FF-8B86-D011-B42D-00C04FC964FF|srv-9");
  EXPECT_EQ(given.successes, 1);
  ASSERT_TRUE(given.acked);
  EXPECT_EQ(given.acked->messageUUID, "6F9619FF-8B86-D011-B42D-00C04FC964FF");
  EXPECT_EQ(blank.successes, 0);
}

// There is no loginAndConnect here, so each send fails. The outcome is read straight after the
// call without draining the queue, so the error must arrive before the sender returns.
TEST_F(OnlineSendersTest, EverySenderReportsNotConnectedToItsCaller) {
  for (const auto& c : payloadCases()) {
    SCOPED_TRACE(c.name);
    Outcome outcome;
    c.send(outcome);
    // Comparing the whole list also proves that the error is reported once and not repeated.
    EXPECT_EQ(outcome.errors, std::vector<std::string>{"4004 当前网络不畅通"});
    EXPECT_EQ(outcome.successes, 0);
  }
}

TEST_F(OnlineSendersTest, SendersWithoutCallbacksDoNotCrashOnErrorOrAck) {
  // Sent before any connection, this takes the error path with an empty error block; the text
  // below takes the acknowledgement path with an empty success block.
  OnlineEventSendManager::sharedOnlineEventSendManager().chatOnlineEventWithSuccess({}, {});
  loginAndConnect();
  OnlineMessageSendManager::sharedOnlineMessageSendManager().sendTextMessageWithMessageStr("x", {},
                                                                                           {});
  const std::string id = client->mutableSendingDictionary().back().message->messageUUID;
  push("[MESSAGE ACK]|x|1|true|" + id + "|srv-3");
  // The empty list shows that the acknowledgement was processed even though there was no block to
  // call.
  EXPECT_TRUE(client->mutableSendingDictionary().empty());
}

// Runs without the fixture, so it sets and removes the fixed clock itself. Both managers must turn
// 1700000000789 into 1700000000000.
TEST(OnlineSendersClock, NowTimestampDropsTheMilliseconds) {
  platform::setWallClockForTesting([] { return kNowMs; });
  EXPECT_EQ(OnlineMessageSendManager::getNowTimestamp(), 1700000000000);
  EXPECT_EQ(OnlineEventSendManager::getNowTimestamp(), 1700000000000);
  platform::setWallClockForTesting({});
}

// result is raw JSON placed behind "result": in the answer, and fileKey is the key the success
// block must then receive.
struct UploadKeyCase {
  std::string name;
  std::string result;
  std::string fileKey;
};

// Every upload names the key the service stored the file under: its row from the history
// carries that key, and the kit keeps what the visitor sent by it.
TEST_F(OnlineSendersTest, EveryUploadSucceedsWithMillisecondLocalIdAndFileKey) {
  OnlineDataSave::shareOnlineDataSave().saveOnlineUrl("http://cs.test");
  // A missing key is no failure: without values, or with values lacking fileKey, the upload still
  // succeeds and passes an empty key.
  const std::vector<UploadKeyCase> cases = {
      {"KeyInsideValues", R"({"values":{"fileKey":"k/1.jpg"}})", "k/1.jpg"},
      {"NoValues", R"({"other":1})", ""},
      {"ValuesWithoutKey", R"({"values":{}})", ""},
  };
  auto& m = OnlineMessageSendManager::sharedOnlineMessageSendManager();
  using Send = std::function<void(OnlineMessageSendManager::UploadSuccessBlock,
                                  OnlineMessageSendManager::ErrorBlock)>;
  // Pairs each sender with the path its request goes to, which is how the test finds the request
  // to answer.
  const std::vector<std::pair<std::string, Send>> uploads = {
      {"message/image", [&](auto s, auto e) { m.sendImageMessageWithImageData("JPEG", s, e); }},
      {"message/voice", [&](auto s, auto e) { m.sendVoiceMessageWithVoiceData("W", s, e); }},
      {"message/video", [&](auto s, auto e) { m.sendVideoMessageWithVideoData("V", s, e); }},
      {"message/file",
       [&](auto s, auto e) { m.sendFileMessageWithFileData("PDF", "application/pdf", s, e); }},
  };
  for (const auto& [path, send] : uploads) {
    // Four senders with three answers each give twelve uploads, all under the same fixed clock.
    for (const auto& c : cases) {
      SCOPED_TRACE(c.name + " " + path);
      // Holds two entries after success and three, starting with "error", after a failure, so one
      // comparison tells them apart and a failure prints its cause.
      std::vector<std::string> got;
      auto onOk = [&](const std::string& localId, const std::string& key) { got = {localId, key}; };
      auto onError = [&](std::int64_t code, const std::string& text) {
        got = {"error", std::to_string(code), text};
      };
      send(onOk, onError);
      // For the second case the body reads {"status":200,"result":{"other":1}}.
      ASSERT_TRUE(http.answer(path, R"({"status":200,"result":)" + c.result + "}"));
      // Whatever the answer put on the main queue has to run before got is read.
      queue.drain();
      // The local id keeps the milliseconds that createTime drops: 1700000000789, then "-0", the
      // same in each round.
      EXPECT_EQ(got, (std::vector<std::string>{"1700000000789-0", c.fileKey}));
    }
  }
}

// path names the request that send produces, so the answer can be matched to it.
struct UploadCase {
  std::string name;
  std::string path;
  std::function<void(OnlineMessageSendManager::UploadSuccessBlock,
                     OnlineMessageSendManager::ErrorBlock)>
      send;
};

TEST_F(OnlineSendersTest, UploadsReportLocalIdOrTheRequestManagersError) {
  OnlineDataSave::shareOnlineDataSave().saveOnlineUrl("http://cs.test");
  auto& m = OnlineMessageSendManager::sharedOnlineMessageSendManager();
  const std::vector<UploadCase> cases = {
      {"Voice", "message/voice",
       [&](auto s, auto e) { m.sendVoiceMessageWithVoiceData("W", s, e); }},
      {"Video", "message/video",
       [&](auto s, auto e) { m.sendVideoMessageWithVideoData("V", s, e); }},
      {"File", "message/file",
       [&](auto s, auto e) { m.sendFileMessageWithFileData("F", "pdf", s, e); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> got;
    // Only the local id is kept here; the file key has its own test above.
    auto onOk = [&](const std::string& localId, const std::string&) { got = {localId}; };
    auto onError = [&](std::int64_t code, const std::string& text) {
      got = {std::to_string(code), text};
    };
    c.send(onOk, onError);
    ASSERT_TRUE(http.answer(c.path, R"({"status":200,"result":{}})"));
    queue.drain();
    EXPECT_EQ(got, std::vector<std::string>{"1700000000789-0"});
    // The second send of the same case overwrites got, so a missing error callback would leave the
    // local id there and fail the check below.
    c.send(onOk, onError);
    ASSERT_TRUE(http.answer(c.path, R"({"status":500,"description":"满了"})"));
    queue.drain();
    // The service's status 500 does not reach the caller. The code becomes 4003, while the
    // description is passed on as the text.
    EXPECT_EQ(got, (std::vector<std::string>{"4003", "满了"}));
  }
}

}  // namespace
}  // namespace ovra
