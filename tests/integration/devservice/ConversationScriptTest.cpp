// The scripted conversation as a visitor sees it over MQTT.

#include <gtest/gtest.h>

#include "tests/support/devservice/DevserviceTestClient.h"

namespace devservice::test {
namespace {

// One visitor's end of a conversation. The constructor logs in, connects the probe and opens a
// session; send() wraps payloads in the layers the gateway takes, and expect() unwraps what comes
// back. The client passed in is held by reference and must outlive the object.
class Visitor {
 public:
  Visitor(DevserviceTestClient& c, const std::string& visitorId)
      : c_(c),
        id_(visitorId),
        creds_(c.visitor(visitorId)),
        probe_(c.run(), c.login(creds_, visitorId + "-device")) {
    session_ = c.openSession(visitorId);
  }

  // The constructor doesn't report a failed connection, so a test has to assert this before it
  // sends or waits.
  bool connected() const { return probe_.connected(); }
  const std::string& session() const { return session_; }

  // The payload is taken by value because the enterprise and session fields are added to it; a
  // caller's own object stays unchanged.
  void send(nlohmann::json payload) {
    payload["enterpriseId"] = c_.run()["online"]["enterpriseId"];
    payload["mainUniqueId"] = session_;
    // Two layers are turned into strings: the payload goes into "extra" as text, and the object
    // around it is dumped again as "content". A reader has to parse the envelope, then content,
    // then extra.
    const nlohmann::json content = {{"content", ""}, {"extra", payload.dump(2)}};
    const nlohmann::json message = {{"message",
                                     {{"appId", c_.appId()},
                                      {"senderId", creds_.userId},
                                      {"receiverId", c_.run()["im"]["endpointId"]},
                                      {"content", content.dump()},
                                      {"type", "text"},
                                      {"msgFrom", 3},
                                      {"messageUUID", "UUID-" + nonce()},
                                      {"pushPayload", "{}"}}}};
    // The 3 after the tag repeats msgFrom in the body, where visitor text sent by the control
    // tests carries 1 in both places.
    probe_.publish("gateway/0", "[MESSAGE]|3|" + message.dump(2));
  }
  void event(const std::string& name) { send({{"type", "event"}, {"event", name}}); }
  void text(const std::string& text) {
    send({{"type", "event"},
          {"event", "chatMessage"},
          {"sender", id_},
          {"senderType", "2"},
          {"messageType", "1"},
          {"content", text}});
  }

  // The next online payload with this event (and message type, when given).
  nlohmann::json expect(const std::string& event, int messageType = -1) {
    const std::string raw = probe_.waitFor([&](const std::string& m) {
      const auto p = onlinePayloadOf(m);
      // The object test comes first because value() throws on anything else, and the probe also
      // receives messages without an online payload. A negative messageType accepts any type.
      return p.is_object() && p.value("event", "") == event &&
             (messageType < 0 || p.value("messageType", -1) == messageType);
    });
    // Nothing matching gives a null value, so callers test is_object() before they rely on the
    // fields.
    return raw.empty() ? nlohmann::json() : onlinePayloadOf(raw);
  }
  std::string expectRaw(const std::string& prefix) { return probe_.waitForPrefix(prefix); }

 private:
  DevserviceTestClient& c_;
  std::string id_;
  // Has to stay declared before probe_: members are initialized in declaration order, and the
  // probe's login reads these credentials.
  Credentials creds_;
  MqttProbe probe_;
  std::string session_;
};

TEST(DevserviceConversation, ChatOnlineOpensWithRobotAnswer) {
  DevserviceTestClient c;
  Visitor v(c, "script-robot");
  ASSERT_TRUE(v.connected());
  v.event("chatOnline");
  const auto open = v.expect("chatOpen");
  ASSERT_TRUE(open.is_object());
  EXPECT_EQ(open["mainUniqueId"], v.session());
  EXPECT_FALSE(open.value("messageUniqueId", "").empty());
  const auto bridge = v.expect("robotBridge");
  EXPECT_FALSE(bridge.value("robotNickName", "").empty());
  EXPECT_FALSE(bridge.value("robotId", "").empty());
  const auto answer = v.expect("chatMessage", 14);
  ASSERT_TRUE(answer.is_object());
  EXPECT_EQ(answer["senderType"], "4");
  // The content arrives as a string holding a JSON array, so it needs a parse of its own.
  const auto elements = nlohmann::json::parse(answer["content"].get<std::string>());
  std::set<std::string> kinds;
  for (const auto& e : elements) {
    kinds.insert(e["type"].get<std::string>());
  }
  // A set ignores order and repeats, so the answer may hold further element kinds as long as these
  // three are present.
  EXPECT_TRUE(kinds.count("5") && kinds.count("2") && kinds.count("15"));
}

TEST(DevserviceConversation, TransferToAgentQueuesBridgesAndAgentReplies) {
  DevserviceTestClient c;
  // Keeps the queue stage down to 100 ms; it is set before the visitor asks for an agent so that
  // it applies to this transfer.
  c.control("script", {{"queueMs", 100}});
  Visitor v(c, "script-agent");
  ASSERT_TRUE(v.connected());
  v.event("chatOnline");
  // The robot's answer is awaited first, so the request for an agent is sent after the greeting
  // has come through.
  ASSERT_TRUE(v.expect("chatMessage", 14).is_object());
  v.text("转人工");
  EXPECT_FALSE(v.expect("chatQueue").value("location", "").empty());
  EXPECT_TRUE(v.expect("chatLocation").is_object());
  const auto bridge = v.expect("chatBridge");
  ASSERT_TRUE(bridge.is_object());
  EXPECT_EQ(bridge["welcome"].size(), 2u);
  EXPECT_FALSE(bridge.value("sender", "").empty());
  // Each type is awaited on its own, and the type is added to the failure text because the line
  // number alone wouldn't tell which round failed.
  for (int type : {1, 5, 2, 3, 7, 4, 30, 10}) {
    const auto reply = v.expect("chatMessage", type);
    ASSERT_TRUE(reply.is_object()) << "message type " << type;
    EXPECT_EQ(reply["senderType"], "1");
  }
  v.text("在吗");
  // The agent's reply has to contain the visitor's words, which ties it to this question and not
  // to the scripted messages before it.
  EXPECT_NE(v.expect("chatMessage", 1).value("content", "").find("在吗"), std::string::npos);
  // The agent's last message can be withdrawn on command.
  EXPECT_EQ(c.control("withdraw", {{"visitorId", "script-agent"}}).value("sent", false), true);
  EXPECT_FALSE(v.expect("withdraw").value("messageUniqueId", "").empty());
  // Closing leaves the shared stand-in's visitor ready for a robot greeting on the next run.
  v.event("chatClose");
  EXPECT_TRUE(v.expect("chatInvestigation").is_object());
}

TEST(DevserviceConversation, LeavingTheQueueOffersTheFormAndALeftMessageGetsAReceipt) {
  DevserviceTestClient c;
  Visitor v(c, "script-leave");
  ASSERT_TRUE(v.connected());
  // Three seconds in the queue leave time for the leave event to arrive before an agent would take
  // over.
  c.control("script", {{"queueMs", 3000}});
  v.text("转人工");
  ASSERT_TRUE(v.expect("chatQueue").is_object());
  v.event("chatLeaveQueue");
  const auto form = v.expect("chatLeaveMessage");
  ASSERT_TRUE(form.is_object());
  EXPECT_EQ(form["leaveMessageFields"].size(), 3u);
  EXPECT_EQ(form["leaveMessageFields"][0]["must"], "1");
  v.send({{"type", "event"},
          {"event", "chatLeaveMessage"},
          {"payloads", {{"姓名", "张三"}, {"留言内容", "请回电"}}}});
  const auto receipt = v.expect("chatMessage", 12);
  ASSERT_TRUE(receipt.is_object());
  // The receipt carries the submitted fields as JSON text, so the name sent above must come back
  // under the same key.
  EXPECT_EQ(nlohmann::json::parse(receipt["content"].get<std::string>())["姓名"], "张三");
}

TEST(DevserviceConversation, ChatCloseInvitesToTheSurveyOrCloses) {
  DevserviceTestClient c;
  Visitor v(c, "script-close");
  ASSERT_TRUE(v.connected());
  // No answer to this event is checked; the test goes on to find the survey after it.
  v.event("inputHint");
  v.event("chatClose");
  const auto survey = v.expect("chatInvestigation");
  ASSERT_TRUE(survey.is_object());
  EXPECT_EQ(survey["isClose"], true);
  EXPECT_NE(survey.value("investigationUrl", "").find('?'), std::string::npos);
}

TEST(DevserviceConversation, AnAnsweredSurveyIsRecordedAndItsHistoryRowStaysAnswered) {
  DevserviceTestClient c;
  // A fresh name on each run keeps rows and surveys left by earlier runs out of the checks, which
  // expect exactly one recorded answer.
  const std::string visitor = "script-survey-" + nonce();
  Visitor v(c, visitor);
  ASSERT_TRUE(v.connected());
  v.event("chatClose");
  ASSERT_TRUE(v.expect("chatInvestigation").is_object());
  auto surveyRow = [&] {
    auto params = c.signedOnline();
    params.emplace("visitorId", visitor);
    // Five seconds ahead of now, so a row stamped within the current second still lies before this
    // time.
    params.emplace("lastTime", std::to_string(nowSeconds() + 5));
    params.emplace("limit", "20");
    const auto history = c.getJson("/api/app/chat_record/list", params);
    for (const auto& r : history.value("result", nlohmann::json::array())) {
      // The first survey row is returned as a copy. Each call fetches the history again, so the
      // same lambda shows the row before and after the answer.
      if (r.value("type", "") == "chatInvestigation") return r;
    }
    return nlohmann::json();
  };
  ASSERT_TRUE(surveyRow().is_object());
  EXPECT_EQ(surveyRow()["alreadyInvestigation"], "0");

  auto submit = [&] {
    // One timestamp serves both the body and the query, so the signed fields in the two places are
    // made for the same moment.
    const std::string ts = std::to_string(nowSeconds());
    nlohmann::json body = {{"visitorId", visitor},
                           {"mainUniqueId", v.session()},
                           {"uniqueId", surveyRow().value("uniqueId", "")},
                           {"remark", "很好"},
                           {"options", {{{"name", "满意度"}, {"star", 5}, {"label", "态度好"}}}}};
    for (const auto& [k, value] : c.signedOnline(ts)) body[k] = value;
    return c.postJson(
        "/api/app/chat_interact/investigation" + c.onlineQuery(ts) + "&visitorId=" + visitor, body);
  };
  EXPECT_EQ(submit()["result"]["code"], 0);
  const auto row = surveyRow();
  EXPECT_EQ(row["alreadyInvestigation"], "1") << "a reopened chat finds it answered";
  EXPECT_EQ(row["investigationAnswer"]["options"][0]["star"], 5);
  EXPECT_EQ(row["investigationAnswer"]["remark"], "很好");
  // The survey info's first option is the answer, which the answered row shows.
  auto params = c.signedOnline();
  params.emplace("visitorId", visitor);
  params.emplace("startTime", "1");
  const auto info = c.getJson("/api/app/chat_record/investigation", params);
  // The list must be known to have an entry before index 0 is read below.
  ASSERT_FALSE(info["result"]["options"].empty());
  EXPECT_EQ(info["result"]["options"][0]["star"], 5);
  EXPECT_EQ(info["result"]["options"][0]["label"], "态度好");
  EXPECT_EQ(submit()["result"]["code"], 1) << "a second answer is refused";
  int recorded = 0;
  const auto received = c.received();
  // The comparison adds 1 or 0, which counts this visitor's surveys and passes over those of
  // others.
  for (const auto& s : received["surveys"]) recorded += s.value("visitorId", "") == visitor;
  EXPECT_EQ(recorded, 1);
}

TEST(DevserviceConversation, CommodityCardIsEchoedAsCustomizeResponse) {
  DevserviceTestClient c;
  Visitor v(c, "script-card");
  ASSERT_TRUE(v.connected());
  const nlohmann::json card = {{"subTitle", "商品"}, {"price", "1"}, {"senderType", "2"}};
  v.send({{"type", "event"},
          {"event", "chatMessage"},
          {"sender", "script-card"},
          {"senderType", "2"},
          {"messageType", "10"},
          {"content", card}});
  // The raw message is taken because the test also checks the record's own type, which the
  // unwrapped payload wouldn't show.
  const std::string raw = v.expectRaw("[MESSAGE]|{");
  // Cuts at the first bar: "[MESSAGE]|{...}" becomes "{...}", and bars inside the JSON are left
  // alone.
  const auto record = nlohmann::json::parse(raw.substr(raw.find('|') + 1));
  EXPECT_EQ(record["type"], "customize");
  // Undoes the nesting from the inside of the record: content is parsed to reach extra, and extra
  // is parsed again to reach the event.
  const auto extra = nlohmann::json::parse(
      nlohmann::json::parse(record["content"].get<std::string>())["extra"].get<std::string>());
  EXPECT_EQ(extra["event"], "response");
  // The type was sent as the string "10" and comes back as a number; the JSON comparison would not
  // accept the string here.
  EXPECT_EQ(extra["values"]["messageType"], 10);
}

}  // namespace
}  // namespace devservice::test
