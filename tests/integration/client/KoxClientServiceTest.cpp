// The client end to end: login at the stand-in, TLS connect to the real broker, states, a
// text acknowledged by the service and messages pushed through the control API.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "OvraClientLib/Common/NetWork/Request/KoxRequestConfig.h"
#include "OvraClientLib/Common/Utils/KoxLibUtils.h"
#include "OvraClientLib/Src/Contact/KoxContactDetail.h"
#include "OvraClientLib/Src/KoxClient.h"
#include "OvraClientLib/Src/Message/KoxTextMessage.h"
#include "OvraClientLib/Src/Message/KoxVoiceMessage.h"
#include "platform/foundation/AsioMainQueue.h"
#include "platform/foundation/HostConfig.h"
#include "platform/foundation/Json.h"
#include "platform/foundation/ManualMainQueue.h"
#include "platform/net/Http.h"
#include "tests/support/client/ClientStateRecorder.h"
#include "tests/support/client/StandInSettings.h"

namespace ovra {
namespace {

using namespace std::chrono_literals;
using platform::Json;

using Events = test::ClientStateRecorder;

class ClientServiceTest : public ::testing::Test {
 protected:
  // A missing run.json ends SetUp before client is set. GoogleTest then skips the test body, so no
  // test sees the null pointer, but TearDown still runs.
  void SetUp() override {
    run = test::readStandInRun();
    ASSERT_TRUE(run.is_object()) << "run.json missing";
    client = &test::freshStandInClient(run, events);
  }
  // The reset happens while queue, run and events still exist, because the fixture's members are
  // destroyed only after TearDown.
  void TearDown() override { KoxClient::resetForTesting(); }

  KoxConnectOption user(int i) const {
    const Json& u = run["im"]["users"][i];
    return KoxConnectOption(run["im"]["appId"].get<std::string>(), u["userId"].get<std::string>(),
                            u["accessToken"].get<std::string>());
  }
  // A false result means the time ran out with pred still not holding, so callers have to check
  // it.
  bool waitFor(const std::function<bool()>& pred, platform::Duration timeout = 15s) {
    return platform::RunLoop::runUntil(pred, timeout);
  }
  // A refused request is recorded as a non-fatal failure with the reply's details. The returned
  // false lets the caller stop through ASSERT_TRUE.
  bool control(const std::string& route, const Json& body) {
    const platform::HttpResponse reply = test::postStandInControl(run, route, body);
    if (!reply.ok())
      ADD_FAILURE() << "control " << reply.status << " " << reply.error << " " << reply.body;
    return reply.ok();
  }

  platform::AsioMainQueue queue;
  // Must stay declared after queue, which it refers to: members are destroyed in reverse order, so
  // the scope ends before its queue does.
  platform::ScopedMainQueue use{queue};
  Json run;
  std::shared_ptr<Events> events = std::make_shared<Events>();
  // Not owned: points at the client that freshStandInClient returned by reference.
  KoxClient* client = nullptr;
};

TEST_F(ClientServiceTest, LogsInConnectsSendsAndReceives) {
  int successes = 0;
  std::vector<std::string> errors;
  client->connect(
      user(0), [&] { ++successes; },
      [&](std::int64_t code, const std::string& m) {
        errors.push_back(std::to_string(code) + " " + m);
      },
      {});
  const bool up = waitFor([&] { return events->has("connected"); });
  // Reported before the assertion on up, so a failed login shows its code and text and not just a
  // timeout.
  for (const auto& e : errors) ADD_FAILURE() << e;
  ASSERT_TRUE(up);
  EXPECT_EQ(successes, 1);
  EXPECT_TRUE(errors.empty());
  EXPECT_FALSE(client->publishTopic().empty());
  // The index is valid because "connected" has already been recorded, so states is not empty.
  EXPECT_EQ(events->states[0], "connecting");
  EXPECT_TRUE(waitFor([&] { return events->has("synced"); }, 5s));

  int acked = 0, failed = 0;
  auto message = std::make_shared<OvraMessage>(
      KoxLibUtils::getMsgUUID(), "", "text", user(0).userId, user(1).userId,
      KoxTextMessage::initMessageWithContent("hello"), 1, 0, 0.0);
  client->sendMessage(
      KoxMessageSendOption(user(1).userId, message), [](float) {},
      [&](std::shared_ptr<OvraMessage>) { ++acked; },
      [&](std::shared_ptr<OvraMessage>, std::int64_t, const std::string&) { ++failed; });
  // Only an acknowledgement ends this wait. A send that fails shows up here as a timeout, not in
  // the check of failed.
  ASSERT_TRUE(waitFor([&] { return acked > 0; }));
  EXPECT_EQ(failed, 0);

  // Each content is pasted into the envelope unquoted, so it has to be valid JSON by itself. The
  // "lbs" one is a JSON string that holds JSON, the others are objects. "private" stands for a
  // type the client delivers as "unSupport".
  const std::vector<std::pair<std::string, std::string>> fixtures = {
      {"image", R"({"thumbnailImage":{"fileId":"T","width":4,"height":3}})"},
      {"voice", R"({"fileId":"V","duration":3,"size":9})"},
      {"lbs", R"("{\"latitude\":1.5,\"longitude\":2}")"},
      {"private", "{}"},
  };
  for (const auto& [type, content] : fixtures) {
    const std::string raw = R"([MESSAGE]|{"msgId":"m-)" + type + R"(","senderId":"peer","type":")" +
                            type + R"(","msgFrom":1,"content":)" + content + "}";
    ASSERT_TRUE(control("push", Json{{"userId", user(0).userId}, {"raw", raw}})) << type;
  }
  // Uses >= so that a surplus message does not cause a timeout; the comparison of the sorted types
  // then fails on it.
  ASSERT_TRUE(waitFor([&] { return events->received.size() >= fixtures.size(); }));
  // The delivery hop runs on a concurrent queue: arrival order is not guaranteed.
  std::vector<std::string> types;
  for (const auto& m : events->received) types.push_back(m ? m->type : "<none>");
  std::sort(types.begin(), types.end());
  EXPECT_EQ(types, (std::vector<std::string>{"image", "lbs", "unSupport", "voice"}));

  bool loggedOut = false;
  client->disconnect(std::nullopt, [&] { loggedOut = true; }, {});
  ASSERT_TRUE(waitFor([&] { return loggedOut; }));
  // Checked without another wait: the state has to be recorded by the time the logout callback has
  // been seen.
  EXPECT_TRUE(events->has("disconnected"));
}

TEST_F(ClientServiceTest, MediaSendIsCommittedPublishedAndAcknowledged) {
  // With empty callbacks a failed login is noticed only when the wait for "connected" times out.
  client->connect(user(0), {}, {}, {});
  ASSERT_TRUE(waitFor([&] { return events->has("connected"); }));
  const auto path =
      std::filesystem::temp_directory_path() /
      ("voice-" + std::to_string(std::chrono::steady_clock::now().time_since_epoch().count()));
  // The temporary stream is closed at the end of this statement, so the bytes are on disk before
  // the send reads the path. The text is 17 bytes long, matching the 17 given to the voice message
  // below; change both together.
  std::ofstream(path, std::ios::binary) << "#!AMR voice bytes";
  int acked = 0;
  std::vector<std::string> errors;
  auto message = std::make_shared<OvraMessage>(
      KoxLibUtils::getMsgUUID(), "", "voice", user(0).userId, user(1).userId,
      KoxVoiceMessage::initMessageWithContent(path.string(), 1200, 17, "", ""), 1, 0, 0.0);
  client->sendMessage(
      KoxMessageSendOption(user(1).userId, message), [](float) {},
      [&](std::shared_ptr<OvraMessage>) { ++acked; },
      [&](std::shared_ptr<OvraMessage>, std::int64_t code, const std::string& text) {
        errors.push_back(std::to_string(code) + " " + text);
      });
  const bool done = waitFor([&] { return acked > 0 || !errors.empty(); });
  // Removed after the outcome, when the upload no longer needs it, and before the assertions,
  // which could leave the test early and keep the file.
  std::filesystem::remove(path);
  for (const auto& e : errors) ADD_FAILURE() << e;
  ASSERT_TRUE(done);
  EXPECT_EQ(acked, 1);
}

TEST_F(ClientServiceTest, HeldDeviceTokenIsUploadedAndUserInfoIsRead) {
  // Set before connect, so the client has to hold the token until it has logged in.
  client->setDeviceTokenData(std::string("\x0a\x1b\x2c\x3d", 4));
  int connected = 0;
  std::vector<std::string> errors;
  auto onError = [&](std::int64_t code, const std::string& text) {
    errors.push_back(std::to_string(code) + " " + text);
  };
  client->connect(user(0), [&] { ++connected; }, onError, {});
  // With a held token the connect succeeds once the upload is answered, which can come after
  // the MQTT connection's event.
  ASSERT_TRUE(waitFor([&] { return connected > 0 || !errors.empty(); }));
  for (const auto& e : errors) ADD_FAILURE() << e;
  EXPECT_EQ(connected, 1);

  std::shared_ptr<KoxContactDetail> contact;
  client->getUserInfo(
      user(1).userId, [&](std::shared_ptr<KoxContactDetail> d) { contact = std::move(d); },
      onError);
  ASSERT_TRUE(waitFor([&] { return contact || !errors.empty(); }));
  // errors[0] is evaluated only when the assertion fails. The wait above ended with a contact or
  // an error, so a null contact means errors has an entry.
  ASSERT_TRUE(contact) << errors[0];
  EXPECT_EQ(contact->userId, user(1).userId);
}

TEST_F(ClientServiceTest, LoginRetriesThroughInjectedFailures) {
  // A login makes three attempts. One fault is absorbed by the second attempt, while three use
  // them all up and give a single error. Both counts are consumed here, leaving no fault for a
  // later login.
  ASSERT_TRUE(control("fail", Json{{"endpoint", "user/login"}, {"count", 1}}));
  int successes = 0;
  std::vector<std::string> errors;
  client->connect(
      user(0), [&] { ++successes; },
      [&](std::int64_t code, const std::string&) { errors.push_back(std::to_string(code)); }, {});
  ASSERT_TRUE(waitFor([&] { return successes + errors.size() > 0; }));
  EXPECT_EQ(successes, 1);
  ASSERT_TRUE(control("fail", Json{{"endpoint", "user/login"}, {"count", 3}}));
  // Only successes is reset. errors keeps its content, so the final comparison with one "4003"
  // also shows that the first login reported no error.
  successes = 0;
  client->connect(
      user(0), [&] { ++successes; },
      [&](std::int64_t code, const std::string&) { errors.push_back(std::to_string(code)); }, {});
  ASSERT_TRUE(waitFor([&] { return successes + errors.size() > 0; }));
  EXPECT_EQ(successes, 0);
  EXPECT_EQ(errors, std::vector<std::string>{"4003"});
}

TEST_F(ClientServiceTest, LoginOnAnotherDeviceKicksThisOneOut) {
  client->connect(user(1), {}, {}, {});
  // Synced: the user topic is subscribed, so the kick-out cannot pass by unseen.
  ASSERT_TRUE(waitFor([&] { return events->has("synced"); }));
  // A second device of the same user logs in with kickout on.
  const KoxConnectOption other = user(1);
  const platform::HttpRequest r = test::otherDeviceLogin(run, other, "other-device-0001");
  bool answered = false;
  // Sent past the client under test, which can learn of the other login only through its own
  // connection. Any reply sets answered, even a refusal; the wait for "kickout" is the real check.
  platform::HttpClient::shared().send(r, [&](const platform::HttpResponse&) { answered = true; });
  ASSERT_TRUE(waitFor([&] { return answered; }));
  ASSERT_TRUE(waitFor([&] { return events->has("kickout"); }));
  EXPECT_EQ(std::count(events->states.begin(), events->states.end(), "kickout"), 1);
  EXPECT_FALSE(client->pingTimerActive());
}

// Runs after the others (gtest order within the file): the service saw every log report.
TEST_F(ClientServiceTest, ZzLogReportsCarriedNoSecrets) {
  const std::optional<Json> answer = test::standInReceived(run);
  ASSERT_TRUE(answer);
  const Json& received = *answer;
  ASSERT_TRUE(received.contains("logReportViolations")) << platform::dumpJson(received);
  EXPECT_EQ(received["logReportViolations"], 0) << received["logReportViolationKinds"];
}

}  // namespace
}  // namespace ovra
