// Login, broker connection, states, sending and logout of the messaging client.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>

#include <string>
#include <vector>

#include "OvraClientLib/Src/KoxServerUrlSave.h"
#include "OvraClientLib/Src/Message/KoxTextMessage.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/Paths.h"
#include "tests/support/client/ScopedSdkBundle.h"
#include "tests/unit/client/ClientFixture.h"

namespace ovra::clienttest {
namespace {

using platform::Json;

// One connect may send up to three login requests and must still end in a single callback. Each
// row feeds its replies in turn, and the number of requests must equal the number of replies, so
// the client may neither give up early nor go on after a success or a third failure. A final error
// takes the text of the last reply: first, first, third ends as "4003 third".
TEST_F(ClientTest, LoginAttemptsGiveOneOutcome) {
  struct Reply {
    std::string body;
    std::string error;
  };
  struct Case {
    const char* name;
    std::vector<Reply> replies;
    int successes;
    std::vector<std::string> errors;
  };
  const Reply fail1{R"({"result":1,"description":"first"})", ""};
  // Worded differently from fail1 so that the expected error shows which of the three replies was
  // passed on.
  const Reply fail3{R"({"result":1,"description":"third"})", ""};
  const Reply broken{"", "connection refused"};
  const Reply ok{loginOk("[]"), ""};
  const std::vector<Case> cases = {
      {"second attempt succeeds", {fail1, ok}, 1, {}},
      {"three refusals", {fail1, fail1, fail3}, 0, {"4003 third"}},
      {"three request failures", {broken, broken, broken}, 0, {"4003 connection refused"}},
      {"failure then refusal then success", {broken, fail1, ok}, 1, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The rows share one client and one recorder. callsTo gives positions in http.calls, so calls
    // left from an earlier row would be counted in this one.
    http.calls.clear();
    successes = 0;
    errors.clear();
    client->connect(
        option(), [this] { ++successes; },
        [this](std::int64_t code, const std::string& m) {
          errors.push_back(std::to_string(code) + " " + m);
        },
        {});
    for (const auto& r : c.replies) ASSERT_TRUE(http.answer("user/login", r.body, r.error));
    // Runs whatever the last reply has queued, so an unwanted further login would already show in
    // the count below.
    queue.drain();
    EXPECT_EQ(http.callsTo("user/login").size(), c.replies.size());
    EXPECT_EQ(successes, c.successes);
    EXPECT_EQ(errors, c.errors);
  }
}

TEST_F(ClientTest, BundleVersionGoesToDeviceUpdateAndLogReportsAndTheLoginKeepsItsOwn) {
  test::ScopedSdkBundle bundle("1.5.8", "1");
  // With a token held before connect, a successful login leads to a device/update request, which
  // gives this test its second body to inspect.
  client->setDeviceTokenData("\x01\x02");
  client->connect(option(), {}, {}, {});
  const auto logins = http.callsTo("user/login");
  ASSERT_EQ(logins.size(), 1u);
  EXPECT_EQ(http.formValue(logins[0], "sdkVersion"), "1.5.8");
  ASSERT_TRUE(http.answer("user/login", loginOk()));
  const auto updates = http.callsTo("device/update");
  ASSERT_EQ(updates.size(), 1u);
  EXPECT_EQ(http.formValue(updates[0], "sdkVersion"), "1.5.8.1");
  const auto reports = http.callsTo("log/report");
  ASSERT_FALSE(reports.empty());
  for (auto i : reports) {
    const Json body = platform::parseJsonOptional(http.calls[i].request.json).value_or(Json());
    EXPECT_EQ(body["sdkVersion"], "1.5.8.1") << body.value("name", "");
    // The report of the login shows the login body as it was sent.
    if (body["name"] == "调用连接方法") {
      // The log member is itself JSON text inside the JSON body, so it has to be parsed a second
      // time before its own sdkVersion can be read.
      EXPECT_EQ(platform::parseJsonOptional(body.value("log", "")).value_or(Json())["sdkVersion"],
                "1.5.8");
    }
  }
}

// The option's values must reach the form as text: user type 2 as "2" and the kickout flag false
// as "false".
TEST_F(ClientTest, LoginBodyCarriesOptionValuesAndSignature) {
  client->connect(KoxConnectOption("app1", "u1", "TOKEN-XYZ", 2, false, std::nullopt), {}, {}, {});
  auto logins = http.callsTo("user/login");
  ASSERT_EQ(logins.size(), 1u);
  const auto i = logins[0];
  EXPECT_EQ(http.calls[i].request.url, std::string(kApiUrl) + "/user/login");
  EXPECT_EQ(http.formValue(i, "kickout"), "false");
  EXPECT_EQ(http.formValue(i, "userType"), "2");
  EXPECT_EQ(http.formValue(i, "sdkVersion"), "1.5.8");
  EXPECT_EQ(http.formValue(i, "deviceId"), KoxHDeviceIdentifier::deviceIdentifier());
  // The client picks the timestamp and nonce itself, so the expected signature is computed from
  // the values found in the body. A signature made over other values than those sent along with it
  // fails here.
  EXPECT_EQ(http.formValue(i, "signature"),
            KoxLibUtils::requestSignature("app1", "u1", http.formValue(i, "timestamp"),
                                          http.formValue(i, "nonce"), "TOKEN-XYZ"));
  EXPECT_EQ(http.formValue(i, "nonce").size(), 10u);
}

// After the broker accepts the connection a ping goes out first; the sync request follows once the
// subscription is confirmed. The delegate sees connecting, syncing and connected in that order.
TEST_F(ClientTest, ConnectReportsStatesAndPublishesSyncOnceSubscribed) {
  loginAndConnect();
  EXPECT_EQ(successes, 1);
  EXPECT_TRUE(client->bConnected());
  EXPECT_EQ(connect->take(), (std::vector<std::string>{"connecting", "syncing", "connected"}));
  const auto out = published();
  ASSERT_GE(out.size(), 2u);
  const std::string device = KoxHDeviceIdentifier::deviceIdentifier();
  // The sync answer is routed by the subscription: the request waits for its confirmation.
  EXPECT_EQ(out[0], "[PING]|app1|u1|" + device);
  EXPECT_EQ(out[1], "[SYNC REQUEST]|app1|u1|" + device);
  const auto& log = fakes.log();
  // Looks for the first subscribe from the front and the last publish from the back. base() points
  // one past the publish found: for connect, subscribe, publish, publish the positions are 1 and
  // 4. With no subscribe the first search gives end(), with no publish the second gives begin(),
  // and either way the comparison fails.
  const auto subscribed = std::find_if(
      log.begin(), log.end(), [](const std::string& e) { return e.ends_with(".subscribe"); });
  const auto lastPublish = std::find_if(log.rbegin(), log.rend(), [](const std::string& e) {
                             return e.ends_with(".publish");
                           }).base();
  EXPECT_LT(subscribed, lastPublish);
  // The client settles on one topic out of several and the test does not depend on which, so any
  // of the three is accepted.
  EXPECT_TRUE(client->publishTopic() == "gw/a" || client->publishTopic() == "gw/b" ||
              client->publishTopic() == "gw/c");
  const auto& options = fakes.last()->connects().back();
  EXPECT_EQ(options.host, "broker.test");
  EXPECT_EQ(options.port, 8883);
  EXPECT_TRUE(options.tls);
  EXPECT_EQ(options.caFile, "");
}

// The queue's clock is moved by hand, so no real time passes. Two steps of 60 seconds must add
// exactly two messages; a timer started twice would add more and fail.
TEST_F(ClientTest, PingRepeatsEverySixtySeconds) {
  loginAndConnect();
  const auto before = published().size();
  queue.advance(std::chrono::seconds(60));
  queue.advance(std::chrono::seconds(60));
  const auto out = published();
  ASSERT_EQ(out.size(), before + 2);
  EXPECT_EQ(out.back().rfind("[PING]|", 0), 0u);
}

// A ping asked for without an accepted connection is dropped, not saved for later.
TEST_F(ClientTest, PingWaitsForTheAcceptedConnection) {
  client->connect(option(), {}, {}, {});
  ASSERT_TRUE(http.answer("user/login", loginOk()));
  // Asked for while the broker connection is still being made (the session open does so).
  client->sendMQTTMessagePing();
  queue.advance(std::chrono::seconds(60));
  EXPECT_TRUE(published().empty());
  fakes.last()->fireConnected();
  // The transport's event is handled through the queue, so its effects are visible only after a
  // drain. The other tests follow the same fire-then-drain order.
  queue.drain();
  // Exactly one message: the ping of the new connection. Had the earlier request been kept, there
  // would be two. No sync request appears either, because nothing has confirmed the subscription
  // yet.
  EXPECT_EQ(published().size(), 1u);
  EXPECT_EQ(published()[0].rfind("[PING]|", 0), 0u);
  // Nor while the connection is down again.
  fakes.last()->fireClosedByBroker();
  queue.drain();
  client->sendMQTTMessagePing();
  EXPECT_EQ(published().size(), 1u);
}

// Both settings are stored before the login because the connect options are fixed when the broker
// connection is made. The port is kept as text and must arrive as the number 18883.
TEST_F(ClientTest, BrokerPortAndCaFileAreDeploymentSettings) {
  platform::HostConfig::setSetting(KoxClient::kMqttPortSetting, "18883");
  platform::HostConfig::setSetting(KoxClient::kCaFileSetting, "/tmp/ca.pem");
  loginAndConnect();
  EXPECT_EQ(fakes.last()->connects().back().port, 18883);
  EXPECT_EQ(fakes.last()->connects().back().caFile, "/tmp/ca.pem");
}

// An empty topic list means there is nothing to subscribe to, so the login alone completes the
// connect and no transport is created. Other tests use loginOk("[]") for the same reason: to be
// logged in without driving a broker.
TEST_F(ClientTest, LoginWithoutTopicsSucceedsWithoutBroker) {
  client->connect(option(), [this] { ++successes; }, {}, {});
  ASSERT_TRUE(http.answer("user/login", loginOk("[]")));
  EXPECT_EQ(successes, 1);
  EXPECT_EQ(fakes.created(), 0u);
  EXPECT_EQ(client->publishTopic(), "");
}

// Both callbacks of the first connect raise the same counter, so zero proves that the superseded
// caller hears neither success nor error, even when its own reply arrives and is a good one.
TEST_F(ClientTest, SecondConnectSupersedesTheFirst) {
  int first = 0;
  client->connect(
      option(), [&] { ++first; }, [&](std::int64_t, const std::string&) { ++first; }, {});
  client->connect(option(), [this] { ++successes; }, {}, {});
  ASSERT_TRUE(http.answer("user/login", loginOk("[]")));  // the older attempt's reply
  ASSERT_TRUE(http.answer("user/login", loginOk("[]")));
  EXPECT_EQ(first, 0);
  EXPECT_EQ(successes, 1);
}

// Takes the client through token, login, broker connection and logout, then searches every log
// report for the secrets used on the way. Afterwards it checks that the reports still hold the
// harmless fields needed for diagnosis, so dropping whole bodies would not pass either.
TEST_F(ClientTest, LogReportsAndRequestsCarryNoSecrets) {
  client->setDeviceTokenData("\x0a\x0b\x0c\x0d");
  loginAndConnect();
  client->disconnect(OvraDisConnectOption(true), {}, {});
  // The reply repeats the token on purpose: the report of a successful logout must be reduced to
  // its result and description, as the last check of this test requires.
  http.answer("user/logout", R"({"result":0,"description":"bye","token":"TOKEN-XYZ"})");
  const std::string pushToken = client->pushToken()->getDeviceTokenWithNSString();
  // An empty text is found at position 0 of any string, so with an empty token the search below
  // would fail for every report.
  ASSERT_FALSE(pushToken.empty());
  // Signatures depend on a timestamp and a nonce, so they cannot be written down beforehand and
  // are read from the requests actually sent.
  std::vector<std::string> signatures;
  for (const char* path : {"user/login", "user/logout"}) {
    for (auto i : http.callsTo(path)) signatures.push_back(http.formValue(i, "signature"));
  }
  // Must hold before the loop below, which reads signatures[0] and signatures[1] directly.
  ASSERT_EQ(signatures.size(), 2u);
  std::map<std::string, Json> reports;
  for (const auto& call : http.calls) {
    // The login and logout requests have to carry a signature, so only the log reports are
    // searched.
    if (call.request.url.find("log/report") == std::string::npos) continue;
    const std::string& text = call.request.json;
    for (const std::string& secret :
         {std::string("TOKEN-XYZ"), std::string("SECRET-PASS"), std::string("signature"),
          std::string("deviceToken"), pushToken, signatures[0], signatures[1]}) {
      EXPECT_EQ(text.find(secret), std::string::npos) << secret;
    }
    const Json body = platform::parseJsonOptional(text).value_or(Json());
    // Keyed by report name; when a name occurs more than once the last report wins. References
    // taken from this map below stay valid while later lookups add entries, as std::map does not
    // move its elements.
    reports[body.value("name", "")] =
        platform::parseJsonOptional(body.value("log", "")).value_or(Json());
  }
  // The call reports carry what a support engineer needs to tell one start from another.
  const Json& login = reports["调用连接方法"];
  for (const char* key : {"appId", "userId", "deviceId", "sdkVersion", "kickout", "timestamp"}) {
    EXPECT_TRUE(login.contains(key)) << key;
  }
  EXPECT_EQ(login["userId"], "u1");
  const Json& mqtt = reports["调用MQTT连接"];
  EXPECT_EQ(mqtt["clientEndPoint"], "broker.test");
  EXPECT_EQ(mqtt["userName"], "mu");
  EXPECT_EQ(mqtt["clientId"], "cid");
  EXPECT_EQ(mqtt["pushTopic"], client->publishTopic());
  EXPECT_EQ(mqtt["subTopics"], Json::array({"user/u1"}));
  const Json& logout = reports["调用断开连接方法"];
  EXPECT_EQ(logout["userId"], "u1");
  EXPECT_EQ(logout["isReceivePush"], 1);
  EXPECT_TRUE(logout.contains("deviceId"));
  // Replies keep to result and description.
  EXPECT_EQ(reports["调用断开连接方法成功"], (Json{{"result", 0}, {"description", "bye"}}));
}

// Whether a log report counts as sent is decided by the result inside the reply, not by the
// request having gone through. A readable refusal is logged with its code and text; an unreadable
// reply and a transport failure share one line.
TEST_F(ClientTest, LogReportOutcomeComesFromTheReply) {
  struct Case {
    const char* name;
    std::string body;
    std::string error;
    const char* line;
  };
  const std::vector<Case> cases = {
      {"accepted", R"({"result":0,"description":""})", "", "log report sent"},
      {"refused with HTTP 200", R"({"result":1001,"description":"signature mismatch"})", "",
       "log report refused 1001 signature mismatch"},
      {"not JSON", "<html>", "", "log report failed"},
      {"transport failure", "", "connection refused", "log report failed"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Created anew for each row, so a line logged by an earlier row cannot satisfy this one.
    platform::LogCapture capture;
    client->connect(option(), {}, {}, {});
    ASSERT_TRUE(http.answer("log/report", c.body, c.error));
    queue.drain();
    EXPECT_TRUE(capture.contains(c.line)) << capture.joined();
    // A row that fails must not log success as well; looking for the failure line alone would miss
    // that.
    if (std::string(c.line) != "log report sent") {
      EXPECT_FALSE(capture.contains("log report sent"));
    }
    // Settles this row's login and asks for a logout, so the attempt is not left unanswered when
    // the next row connects.
    http.answer("user/login", loginOk("[]"));
    client->disconnect(OvraDisConnectOption(false), {}, {});
    queue.drain();
  }
}

// A text "hi" from u1 to peer. The origin passed as from becomes the second field of the published
// line, so the default gives "[MESSAGE]|3|".
std::shared_ptr<OvraMessage> textMessage(const std::string& uuid, std::int64_t from = 3) {
  return std::make_shared<OvraMessage>(uuid, "", "text", "u1", "peer",
                                       KoxTextMessage::initMessageWithContent("hi", "E"), from, 0,
                                       0.0);
}

// Collects what the callbacks of one send report. sendText hands the client callbacks that refer
// to the probe, so it must outlive any acknowledgement or error that a test still delivers.
struct SendProbe {
  int progress = 0;
  int success = 0;
  std::vector<std::int64_t> errors;
  std::shared_ptr<OvraMessage> acked;
};

void sendText(KoxClient& client, SendProbe& probe, const std::string& uuid, std::int64_t from = 3) {
  client.sendMessage(
      KoxMessageSendOption("peer", textMessage(uuid, from)),
      [&probe](float p) { probe.progress += p == 1.0f ? 1 : 100; },
      [&probe](std::shared_ptr<OvraMessage> m) {
        ++probe.success;
        probe.acked = std::move(m);
      },
      [&probe](std::shared_ptr<OvraMessage>, std::int64_t code, const std::string&) {
        probe.errors.push_back(code);
      });
}

// Follows one text from the wire line to its acknowledgement. The UUID chosen by the sender ties
// the two together, and the acknowledgement removes the entry from the sending dictionary.
TEST_F(ClientTest, TextIsPublishedAndAcknowledgedOnce) {
  loginAndConnect();
  int notified = 0;
  auto token = platform::NotificationCenter::defaultCenter().observe(
      KoxMessageUpdateChatUIFromLibNotification,
      [&](const platform::Notification&) { ++notified; });
  SendProbe probe;
  sendText(*client, probe, "UUID-1");
  const std::string payload = published().back();
  ASSERT_EQ(payload.rfind("[MESSAGE]|3|", 0), 0u);
  // The prefix "[MESSAGE]|3|" is 12 characters long: 9 for the tag, then a bar, the digit and
  // another bar. What follows is the JSON object.
  auto wire = platform::parseJsonOptional(payload.substr(12));
  ASSERT_TRUE(wire);
  const Json& record = (*wire)["message"];
  EXPECT_EQ(record["type"], "text");
  EXPECT_EQ(record["messageUUID"], "UUID-1");
  EXPECT_EQ(record["receiverId"], "peer");
  // content and pushPayload are JSON texts stored as strings inside the record, so each needs a
  // parse of its own.
  EXPECT_EQ(*platform::parseJsonOptional(record["content"].get<std::string>()),
            (Json{{"content", "hi"}, {"extra", "E"}}));
  auto pushObject = platform::parseJsonOptional(record["pushPayload"].get<std::string>());
  EXPECT_EQ((*pushObject)["pushContent"], "hi");
  EXPECT_EQ((*pushObject)["pushEnable"], false);

  // The same acknowledgement comes twice. The first removes the pending entry, so the second finds
  // nothing to complete and all counts stay at 1.
  push("[MESSAGE ACK]|app1|u1|true|UUID-1|srv-9");
  push("[MESSAGE ACK]|app1|u1|true|UUID-1|srv-9");
  EXPECT_EQ(probe.progress, 1);
  EXPECT_EQ(probe.success, 1);
  EXPECT_TRUE(probe.errors.empty());
  EXPECT_EQ(notified, 1);
  ASSERT_TRUE(probe.acked);
  EXPECT_EQ(probe.acked->status, 2);
  EXPECT_TRUE(client->mutableSendingDictionary().empty());
}

// Four acknowledgements that must not finish a send: a false flag, an empty server id, a missing
// server id, and a UUID that was never sent. After each one the entry is still waiting, so a later
// valid acknowledgement can complete it.
TEST_F(ClientTest, AckThatDoesNotConfirmLeavesSendPending) {
  loginAndConnect();
  SendProbe probe;
  sendText(*client, probe, "UUID-2");
  for (const char* ack :
       {"[MESSAGE ACK]|app1|u1|false|UUID-2|srv", "[MESSAGE ACK]|app1|u1|true|UUID-2|",
        "[MESSAGE ACK]|app1|u1|true|UUID-2", "[MESSAGE ACK]|app1|u1|true|OTHER|srv"}) {
    SCOPED_TRACE(ack);
    push(ack);
    EXPECT_EQ(probe.success, 0);
    EXPECT_EQ(client->mutableSendingDictionary().size(), 1u);
  }
}

// While the broker connection is still being made, a send fails at once with 4004, without being
// published or kept for the time the connection is up.
TEST_F(ClientTest, SendWhileNotConnectedFailsOnceAndIsNotKept) {
  client->connect(option(), {}, {}, {});
  ASSERT_TRUE(http.answer("user/login", loginOk()));  // broker not answered: connecting
  SendProbe probe;
  const auto before = published().size();
  sendText(*client, probe, "UUID-3");
  EXPECT_EQ(probe.errors, (std::vector<std::int64_t>{4004}));
  EXPECT_TRUE(client->mutableSendingDictionary().empty());
  EXPECT_EQ(published().size(), before);
  // The caller has already been told of the failure, so a matching acknowledgement must not bring
  // a second, contrary outcome.
  push("[MESSAGE ACK]|app1|u1|true|UUID-3|srv");
  EXPECT_EQ(probe.success, 0);
}

TEST_F(ClientTest, SendRefusedByTheTransportFailsOnceAndIsNotKept) {
  loginAndConnect();
  // A full outgoing queue refuses the publish: no ack can come, so the send must not wait.
  fakes.last()->setPublishResult(-1);
  SendProbe probe;
  sendText(*client, probe, "UUID-5");
  EXPECT_EQ(probe.errors, (std::vector<std::int64_t>{4004}));
  EXPECT_TRUE(client->mutableSendingDictionary().empty());
  // A negative publish result is not a refusal in itself: -1 fails the send, while after -2 it
  // stays pending and its acknowledgement completes it. Treating the two alike would report a
  // failure for a message that can still be acknowledged.
  fakes.last()->setPublishResult(-2);
  SendProbe next;
  sendText(*client, next, "UUID-6");
  push("[MESSAGE ACK]|app1|u1|true|UUID-6|srv");
  EXPECT_EQ(next.success, 1);
  EXPECT_TRUE(next.errors.empty());
  EXPECT_EQ(probe.success, 0);
}

// Only origins 1 and 3 can be published: any other is refused at once, before anything is
// published or kept waiting for an acknowledgement that could never come.
TEST_F(ClientTest, TextOfAnUnknownOriginIsRefusedBeforeItIsPublishedOrKept) {
  struct Case {
    std::int64_t from;
    const char* prefix;  // "" when refused
  };
  const std::vector<Case> cases = {
      {1, "[MESSAGE]|1|"}, {3, "[MESSAGE]|3|"}, {0, ""}, {2, ""}, {4, ""}, {-3, ""}};
  loginAndConnect();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.from);
    // A UUID of its own for each row, so an acknowledgement can only match the send made in that
    // row.
    const std::string uuid = "UUID-FROM-" + std::to_string(c.from);
    const auto before = published().size();
    SendProbe probe;
    sendText(*client, probe, uuid, c.from);
    // An empty prefix marks an origin that must be refused: one 4004 error, no new message and no
    // pending entry.
    if (*c.prefix == '\0') {
      EXPECT_EQ(probe.errors, (std::vector<std::int64_t>{4004}));
      EXPECT_EQ(published().size(), before);
      EXPECT_TRUE(client->mutableSendingDictionary().empty());
      continue;
    }
    ASSERT_EQ(published().size(), before + 1);
    // Searching backwards from position 0 can match only at the very start, so this tests that the
    // line begins with the prefix.
    EXPECT_EQ(published().back().rfind(c.prefix, 0), 0u);
    push("[MESSAGE ACK]|app1|u1|true|" + uuid + "|srv");
    EXPECT_EQ(probe.success, 1);
    EXPECT_TRUE(probe.errors.empty());
  }
}

TEST_F(ClientTest, PushSourceJoinsPushExtra) {
  loginAndConnect();
  client->setSendPushExtra(4);
  client->setSendPushExtra(7);
  SendProbe probe;
  sendText(*client, probe, "UUID-4");
  // The extra sits two layers down: skip the 12-character prefix to reach the record, then parse
  // its pushPayload text to reach the push object.
  auto wire = platform::parseJsonOptional(published().back().substr(12));
  auto pushObject =
      platform::parseJsonOptional((*wire)["message"]["pushPayload"].get<std::string>());
  EXPECT_EQ((*pushObject)["extra"]["customer_lumvo"], "Ostrel");
}

// A successful logout must leave nothing running that would act for the old session: neither the
// ping timer nor the reconnection on return to the foreground.
TEST_F(ClientTest, LogoutReportsDisconnectBeforeSuccessAndStopsPing) {
  loginAndConnect();
  // Throws away the states recorded during the login, so the events examined below belong to the
  // logout.
  connect->take();
  std::vector<std::string> order;
  client->disconnect(OvraDisConnectOption(true), [&] { order.push_back("success"); }, {});
  auto logouts = http.callsTo("user/logout");
  ASSERT_EQ(logouts.size(), 1u);
  EXPECT_EQ(http.formValue(logouts[0], "isReceivePush"), "1");
  ASSERT_TRUE(http.answer("user/logout", R"({"result":0})"));
  auto events = connect->take();
  ASSERT_FALSE(events.empty());
  EXPECT_EQ(events.back(), "disconnected");
  EXPECT_EQ(order, std::vector<std::string>{"success"});
  EXPECT_FALSE(client->bConnected());
  EXPECT_FALSE(client->pingTimerActive());
  EXPECT_FALSE(client->mqttManager().foregroundReconnectionEnabled());
}

// A refusal by the service and a failed request both reach the caller as 4003 with the respective
// text. Neither ends the session, which is also why the second row can log out again without a new
// login.
TEST_F(ClientTest, LogoutFailuresKeepTheSession) {
  struct Case {
    const char* body;
    const char* error;
    std::string expected;
  };
  const std::vector<Case> cases = {{R"({"result":5,"description":"no"})", "", "4003 no"},
                                   {"", "timed out", "4003 timed out"}};
  loginAndConnect();
  for (const auto& c : cases) {
    errors.clear();
    client->disconnect(std::nullopt, {}, [this](std::int64_t code, const std::string& m) {
      errors.push_back(std::to_string(code) + " " + m);
    });
    ASSERT_TRUE(http.answer("user/logout", c.body, c.error));
    EXPECT_EQ(errors, std::vector<std::string>{c.expected});
    EXPECT_TRUE(client->bConnected());
  }
}

// With no connection the error is produced locally: the callback has run by the time disconnect
// returns, and no reply is fed in.
TEST_F(ClientTest, LogoutBeforeConnectFails) {
  client->disconnect(std::nullopt, {}, [this](std::int64_t code, const std::string& m) {
    errors.push_back(std::to_string(code) + " " + m);
  });
  EXPECT_EQ(errors, std::vector<std::string>{"4003 未链接服务器"});
}

// A send that is unacknowledged when the broker closes the connection is neither failed nor
// forgotten. It stays pending through the reconnection, and an acknowledgement arriving afterwards
// completes it.
TEST_F(ClientTest, BrokerDropReportsDisconnectThenReconnects) {
  loginAndConnect();
  connect->take();
  SendProbe probe;
  sendText(*client, probe, "UUID-DROP");
  fakes.last()->fireClosedByBroker();
  queue.drain();
  EXPECT_EQ(connect->take(), std::vector<std::string>{"disconnected"});
  queue.advance(std::chrono::seconds(1));
  EXPECT_EQ(connect->take(), std::vector<std::string>{"reconnecting 1 2"});
  fakes.last()->fireConnected();
  queue.drain();
  auto events = connect->take();
  EXPECT_EQ(events, (std::vector<std::string>{"syncing", "reconnected"}));
  push("[MESSAGE ACK]|app1|u1|true|UUID-DROP|srv");  // sent before the drop
  EXPECT_EQ(probe.success, 1);
  EXPECT_TRUE(probe.errors.empty());
}

// The kit sends its opening lines from onConnected and onReConnected; their answers are routed
// by the subscription, so it must be on the wire by then (a clustered broker drops an answer
// that comes before it).
TEST_F(ClientTest, ConnectedAndReconnectedComeAfterTheSubscribeIsSent) {
  // Sends a message from inside the delegate's callbacks and notes how many subscribes the
  // transport had seen by then. Its two pointers have to be set before the client can call it, so
  // they are filled in ahead of the login.
  struct Speaker : RecordingConnect {
    KoxClient* client = nullptr;
    test::FakeMqttTransportFactory* fakes = nullptr;
    SendProbe probe;
    std::vector<std::size_t> subscribesSeen;
    void speak() {
      subscribesSeen.push_back(fakes->last()->subscribes().size());
      // Numbered by the count of callbacks so far, so the two sends, UUID-OPEN-1 and UUID-OPEN-2,
      // do not share a pending entry.
      sendText(*client, probe, "UUID-OPEN-" + std::to_string(subscribesSeen.size()));
    }
    void onConnected() override { speak(); }
    void onReConnected() override { speak(); }
  };
  auto speaker = std::make_shared<Speaker>();
  speaker->client = client;
  speaker->fakes = &fakes;
  client->setKoxConnectionStatusChangeDelegate(speaker);
  loginAndConnect();
  fakes.last()->fireClosedByBroker();
  queue.drain();
  queue.advance(std::chrono::seconds(1));
  fakes.last()->fireConnected();
  queue.drain();
  // The transport keeps its subscribes across connections: one exists when onConnected runs and
  // two when onReConnected runs. A callback made too early would read 0 or 1 instead.
  EXPECT_EQ(speaker->subscribesSeen, (std::vector<std::size_t>{1, 2}));
  EXPECT_TRUE(speaker->probe.errors.empty());
  // On the wire (a run of publishes as one entry): each connection's SUBSCRIBE before
  // anything it publishes.
  std::vector<std::string> wire;
  for (const auto& call : fakes.log()) {
    if (call.ends_with(".subscribe") || call.ends_with(".connect")) wire.push_back(call);
    // Two publishes in a row add one entry, so the number of messages does not matter. A publish
    // ahead of the subscribe would still show, as connect, publish, subscribe, publish.
    if (call.ends_with(".publish") && (wire.empty() || wire.back() != call)) wire.push_back(call);
  }
  EXPECT_EQ(wire, (std::vector<std::string>{"t0.connect", "t0.subscribe", "t0.publish",
                                            "t0.connect", "t0.subscribe", "t0.publish"}));
}

// The connection is driven step by step because the broker's answer to the subscribe has to be
// chosen here. A refused subscription is treated like a lost connection: disconnected, then a
// retry one second later, with the held message published again once a subscription is granted.
TEST_F(ClientTest, RefusedSubscriptionReconnectsUntilTheDataIsSynced) {
  client->connect(option(), {}, {}, {});
  ASSERT_TRUE(http.answer("user/login", loginOk()));
  fakes.last()->fireConnected();
  queue.drain();
  connect->take();
  SendProbe probe;
  sendText(*client, probe, "UUID-HELD");
  const std::string sent = published().back();
  // 0x80 is the failure code of an MQTT subscribe acknowledgement. The exchange itself completes,
  // but the topic is refused, so the client must look at the code and not just at the completion.
  ASSERT_TRUE(fakes.last()->completeSubscribe(0, true, {0x80}));
  queue.drain();
  EXPECT_EQ(connect->take(), std::vector<std::string>{"disconnected"});
  queue.advance(std::chrono::seconds(1));
  EXPECT_EQ(connect->take(), std::vector<std::string>{"reconnecting 1 2"});
  fakes.last()->fireConnected();
  queue.drain();
  EXPECT_EQ(connect->take(), (std::vector<std::string>{"syncing", "reconnected"}));
  // Taken after the reconnection but before the subscription is confirmed, so the counts below
  // cover just what the confirmation sets free: one sync request and one copy of the held message.
  const auto before = published().size();
  auto& subscribes = fakes.last()->subscribes();
  ASSERT_EQ(subscribes.size(), 2u);
  fakes.last()->completeSubscribe(1, true, {2});
  queue.drain();
  const auto after = published();
  ASSERT_GT(after.size(), before);
  EXPECT_EQ(std::count_if(after.begin() + static_cast<long>(before), after.end(),
                          [](const std::string& p) { return p.rfind("[SYNC REQUEST]|", 0) == 0; }),
            1);
  EXPECT_EQ(std::count(after.begin() + static_cast<long>(before), after.end(), sent), 1);
  push("[SYNC DATA]|app1|u1|1|[]");
  EXPECT_EQ(connect->take(), std::vector<std::string>{"synced"});
}

TEST_F(ClientTest, StartSavesTheServerUrlThroughTheSharedHolder) {
  auto& saved = KoxServerUrlSave::shareServerUrlSave();
  EXPECT_EQ(&saved, &KoxServerUrlSave::shareServerUrlSave());
  // The last URL is empty on purpose: it has to be stored as an empty text, replacing the second
  // one, which differs from having no stored value.
  for (const char* url : {"http://first.test/api", "http://second.test/api", ""}) {
    client->initWithOption(KoxInitOption(false, url, false));
    EXPECT_EQ(saved.IMloginDomainName, url);
    EXPECT_EQ(platform::UserDefaults::standard().string(KoxServerUrlSave::kServerUrlKey),
              std::optional<std::string>(url));
  }
  saved.IMloginDomainName = "http://held.test";
  ASSERT_TRUE(saved.saveData());
  // The key is spelled out here instead of using kServerUrlKey, so renaming the stored key, which
  // would lose the address already saved on a device, makes the test fail.
  EXPECT_EQ(platform::UserDefaults::standard().string("kKox_Last_ServerUrl_Save"),
            std::optional<std::string>("http://held.test"));
}

// The client holds its delegate without owning it, and setting a new one lets go of the old.
TEST_F(ClientTest, TotalUnreadDelegateIsHeldWeaklyAndReplaced) {
  struct Receiver : KoxLibTotalUnreadCountChangedDelegate {
    int calls = 0;
    void onChanged(std::int64_t) override { ++calls; }
  };
  auto first = std::make_shared<Receiver>();
  auto second = std::make_shared<Receiver>();
  client->setKoxLibTotalUnreadCountChangedDelegate(first);
  EXPECT_EQ(client->totalUnreadChangedDelegate().lock(), first);
  client->setKoxLibTotalUnreadCountChangedDelegate(second);
  EXPECT_EQ(client->totalUnreadChangedDelegate().lock(), second);
  // The local pointer is the sole owner, so the client kept no strong reference to the replaced
  // delegate.
  EXPECT_EQ(first.use_count(), 1);
  // Its owner letting go is enough: the client keeps nothing alive.
  std::weak_ptr<Receiver> watch = second;
  second.reset();
  EXPECT_TRUE(watch.expired());
  EXPECT_EQ(client->totalUnreadChangedDelegate().lock(), nullptr);
  // Counts reach the host through the facade's delegate, never from the client itself.
  client->setKoxLibTotalUnreadCountChangedDelegate(first);
  loginAndConnect();
  push("[SYNC DATA]|app1|u1|1|[]");
  client->setTotalUnreadCount(4);
  // Neither the sync data nor a new total of 4 may call the delegate from here; a call from the
  // client would reach the host in addition to the facade's own.
  EXPECT_EQ(first->calls, 0);
}

// A pending send is published again after a reconnection, with the same text and UUID as before,
// so an acknowledgement of either copy completes it. The caller notices nothing of the repetition:
// progress and success are each reported once.
TEST_F(ClientTest, ReconnectionPublishesPendingSendsAgainOnceSubscribed) {
  loginAndConnect();
  SendProbe probe;
  sendText(*client, probe, "UUID-LOST");
  const std::string sent = published().back();
  // Its acknowledgement was with the broker when the connection dropped: it never comes.
  fakes.last()->fireClosedByBroker();
  queue.drain();
  queue.advance(std::chrono::seconds(1));
  // Counted before the new connection is accepted, so a copy published too early, between
  // acceptance and confirmation, would be seen by the first check.
  const auto before = published().size();
  fakes.last()->fireConnected();
  queue.drain();
  // Not before the broker confirmed the subscriptions: an answer would have nowhere to go.
  auto after = published();
  EXPECT_EQ(std::count(after.begin() + static_cast<long>(before), after.end(), sent), 0);
  auto& subscribes = fakes.last()->subscribes();
  ASSERT_FALSE(subscribes.empty());
  // The last subscribe is the one of the new connection; the earlier one was already answered
  // before the drop.
  fakes.last()->completeSubscribe(subscribes.size() - 1, true, {2});
  queue.drain();
  after = published();
  EXPECT_EQ(std::count(after.begin() + static_cast<long>(before), after.end(), sent), 1);
  push("[MESSAGE ACK]|app1|u1|true|UUID-LOST|srv-1");
  push("[MESSAGE ACK]|app1|u1|true|UUID-LOST|srv-1");  // the first copy's, late after all
  EXPECT_EQ(probe.success, 1);
  EXPECT_EQ(probe.progress, 1);
  EXPECT_TRUE(client->mutableSendingDictionary().empty());
}

TEST_F(ClientTest, DeviceIdentifierIsStoredOnceAndKept) {
  const std::string first = KoxHDeviceIdentifier::deviceIdentifier();
  // Besides being useless as an identifier, an empty value would be found in any text and so make
  // the search of the settings file below meaningless.
  EXPECT_FALSE(first.empty());
  EXPECT_EQ(KoxHDeviceIdentifier::deviceIdentifier(), first);
  EXPECT_EQ(
      platform::SecretStore::shared().get(platform::HostConfig::bundleId(), "deviceIdentifier"),
      first);
  // It is kept as a secret: the plain settings file never holds it.
  const auto settings = platform::readFile(defaultsFile_);
  // A settings file that cannot be read counts as empty, which passes: it does not hold the
  // identifier either.
  EXPECT_EQ(settings.valueOr("").find(first), std::string::npos);
}

}  // namespace
}  // namespace ovra::clienttest

namespace ovra::clienttest {
namespace {

// With a token held, the connect has an extra step: login, then device/update, then success. Until
// the upload is accepted the caller hears nothing and bConnected stays false, although the login
// itself has succeeded.
TEST_F(ClientTest, HeldPushTokenIsUploadedBeforeSuccess) {
  // The length is given explicitly, as the token is raw bytes and not text. Bytes 01 and ab must
  // reach the login form as the hexadecimal text "01ab".
  client->setDeviceTokenData(std::string("\x01\xab", 2));  // before connect: only kept
  EXPECT_TRUE(http.callsTo("device/update").empty());
  client->connect(option(), [this] { ++successes; }, {}, {});
  auto logins = http.callsTo("user/login");
  ASSERT_EQ(logins.size(), 1u);
  EXPECT_EQ(http.formValue(logins[0], "deviceToken"), "01ab");
  ASSERT_TRUE(http.answer("user/login", loginOk("[]")));
  EXPECT_EQ(successes, 0);
  EXPECT_FALSE(client->bConnected());
  ASSERT_TRUE(http.answer("device/update", R"({"result":0})"));
  EXPECT_EQ(successes, 1);
  EXPECT_TRUE(client->bConnected());
}

// A refused upload spoils the whole attempt, so the client starts again from the login, not from
// the upload. After three such rounds the caller gets one error, with the text of the upload's
// reply.
TEST_F(ClientTest, FailingPushTokenUploadFailsTheConnectOnce) {
  client->setDeviceTokenData("tok");
  client->connect(
      option(), [this] { ++successes; },
      [this](std::int64_t code, const std::string& m) {
        errors.push_back(std::to_string(code) + " " + m);
      },
      {});
  for (int i = 0; i < 3; ++i) {
    ASSERT_TRUE(http.answer("user/login", loginOk("[]")));
    ASSERT_TRUE(http.answer("device/update", R"({"result":1,"description":"bad token"})"));
  }
  EXPECT_EQ(successes, 0);
  EXPECT_EQ(errors, std::vector<std::string>{"4003 bad token"});
}

}  // namespace
}  // namespace ovra::clienttest

namespace ovra::clienttest {
namespace {

// A recall names the message by its server id but waits under the message's own UUID: the
// published line ends in srv-1, while the acknowledgement that completes it is matched by UUID-R.
TEST_F(ClientTest, RecallPublishesRevokeAndWaitsForTheAck) {
  loginAndConnect();
  int success = 0;
  std::vector<std::int64_t> codes;
  auto onError = [&](std::shared_ptr<OvraMessage>, std::int64_t code, const std::string&) {
    codes.push_back(code);
  };
  auto sent =
      std::make_shared<OvraMessage>("UUID-R", "srv-1", "text", "u1", "peer", nullptr, 1, 2, 0.0);
  client->revokeMessage(
      KoxMessageRevokeOption("peer", sent, ""), [](float) {}, {}, onError);
  // An empty server id leaves nothing to recall, so the call fails at once with 4010. The callback
  // has already run when revokeMessage returns.
  EXPECT_EQ(codes, std::vector<std::int64_t>{4010});
  client->revokeMessage(
      KoxMessageRevokeOption("peer", sent, "srv-1"), [](float) {},
      [&](std::shared_ptr<OvraMessage>) { ++success; }, onError);
  EXPECT_EQ(published().back(), "[REVOKE]|app1|u1|peer|srv-1");
  push("[MESSAGE ACK]|app1|u1|true|UUID-R|srv-1");
  EXPECT_EQ(success, 1);
  // A recall the transport refuses fails once and waits for nothing.
  fakes.last()->setPublishResult(-1);
  client->revokeMessage(
      KoxMessageRevokeOption("peer", sent, "srv-1"), [](float) {},
      [&](std::shared_ptr<OvraMessage>) { ++success; }, onError);
  EXPECT_EQ(codes, (std::vector<std::int64_t>{4010, 4004}));
  EXPECT_TRUE(client->mutableSendingDictionary().empty());
  // The refused recall has left no pending entry, so this acknowledgement must not raise the
  // success count to 2.
  push("[MESSAGE ACK]|app1|u1|true|UUID-R|srv-1");
  EXPECT_EQ(success, 1);
}

// Each request ends in one entry of seen, either the mapped user id or the error code and text.
// The call made before the login adds none, which the final list of two entries confirms: neither
// callback runs and no request is sent.
TEST_F(ClientTest, UserInfoMapsTheReplyOrFails) {
  std::vector<std::string> seen;
  auto ask = [&] {
    client->getUserInfo(
        "peer", [&](std::shared_ptr<KoxContactDetail> d) { seen.push_back("ok " + d->userId); },
        [&](std::int64_t code, const std::string& m) {
          seen.push_back(std::to_string(code) + " " + m);
        });
  };
  ask();  // not logged in: nothing at all
  EXPECT_TRUE(http.callsTo("user/get").empty());
  client->connect(option(), {}, {}, {});
  ASSERT_TRUE(http.answer("user/login", loginOk("[]")));
  ask();
  ASSERT_TRUE(http.answer("user/get", R"({"result":0,"data":{"userId":"peer"}})"));
  ask();
  ASSERT_TRUE(http.answer("user/get", R"({"result":2,"description":"gone"})"));
  EXPECT_EQ(seen, (std::vector<std::string>{"ok peer", "4003 gone"}));
}

}  // namespace
}  // namespace ovra::clienttest
