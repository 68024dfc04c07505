// The stand-in answering late, not at all, with errors or with broken bodies: the client
// reports each fault as designed and works normally afterwards.
#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <string>
#include <vector>

#include "OvraClientLib/OnLine/OnlineRequest/OnlineDataSave.h"
#include "OvraClientLib/OnLine/OnlineRequest/OnlineRequestManager.h"
#include "tests/integration/client-faults/ClientFaultsFixture.h"

namespace ovra::faults {
namespace {

// A fault for the next `count` calls of an endpoint.
struct Fault {
  const char* mode;
  int httpStatus;
  int count;
};

platform::Json failBody(const std::string& endpoint, const Fault& fault) {
  return {{"endpoint", endpoint},
          {"mode", fault.mode},
          {"httpStatus", fault.httpStatus},
          {"count", fault.count},
          {"ms", 8000}};
}

class ServiceFaultsTest : public ClientFaultsTest {
 protected:
  // connect() until its one outcome; "ok" or "<code> <text>".
  std::string login(int index = 0) {
    std::vector<std::string> outcomes;
    client->connect(
        user(index), [&] { outcomes.push_back("ok"); },
        [&](std::int64_t code, const std::string& text) {
          outcomes.push_back(std::to_string(code) + " " + text);
        },
        {});
    // Three attempts of up to 5 s each when the service does not answer.
    if (!waitFor([&] { return !outcomes.empty(); }, 30s)) return "none";
    settle(300ms);
    return outcomes.size() == 1 ? outcomes[0] : "several";
  }
};

TEST_F(ServiceFaultsTest, LateAcknowledgementsSucceedOnceAfterTheDelay) {
  ASSERT_NO_FATAL_FAILURE(connectAndSync(0));
  control("delay-acks", {{"userId", user(0).userId}, {"ms", 2500}, {"count", 3}});
  std::vector<std::shared_ptr<SendRecord>> sends;
  for (int i = 0; i < 3; ++i) sends.push_back(sendText("late " + std::to_string(i)));
  ASSERT_TRUE(waitFor([&] {
    for (const auto& s : sends) {
      if (s->outcomes() == 0) return false;
    }
    return true;
  }));
  settle();
  // Each send's acknowledgement was one the stand-in held back.
  const platform::Json service = received();
  std::map<std::string, std::string> fates;
  for (const auto& a : service["acks"]) fates[a.value("messageUUID", "")] = a.value("fate", "");
  for (const auto& s : sends) EXPECT_EQ(fates[s->message->messageUUID], "delayed");
  for (const auto& s : sends) {
    EXPECT_EQ(s->successes, 1);
    EXPECT_EQ(s->progressCalls, 1);
  }
  auto next = sendText("on time");
  ASSERT_TRUE(waitFor([&] { return next->outcomes() > 0; }, 5s));
  EXPECT_EQ(next->successes, 1);
}

TEST_F(ServiceFaultsTest, DroppedAcknowledgementsAreRecoveredByTheRepeatedPublish) {
  ASSERT_NO_FATAL_FAILURE(connectAndSync(0));
  control("drop-acks", {{"userId", user(0).userId}, {"count", 2}});
  auto first = sendText("dropped 1");
  auto second = sendText("dropped 2");
  ASSERT_TRUE(waitForService([&](const platform::Json&) {
    return ackFate(first->message->messageUUID) == "dropped" &&
           ackFate(second->message->messageUUID) == "dropped";
  }));
  auto third = sendText("acknowledged");
  ASSERT_TRUE(waitFor([&] { return third->outcomes() > 0; }));
  settle();
  EXPECT_EQ(third->successes, 1);
  // Entries wait for their acknowledgement; no error is made up meanwhile.
  EXPECT_EQ(first->outcomes(), 0);
  EXPECT_EQ(second->outcomes(), 0);
  EXPECT_EQ(client->mutableSendingDictionary().size(), 2u);
  // Once the wait is over they are published again: the stand-in knows their UUIDs and
  // acknowledges them under their first server ids.
  ASSERT_TRUE(waitFor([&] { return first->outcomes() > 0 && second->outcomes() > 0; },
                      KoxClient::kAckRepeatAfter + 30s));
  settle();
  const platform::Json got = received();
  for (const auto& send : {first, second}) {
    EXPECT_EQ(send->successes, 1);
    EXPECT_TRUE(send->errors.empty());
    int acks = 0;
    for (const auto& ack : got["acks"]) acks += ack["messageUUID"] == send->message->messageUUID;
    EXPECT_EQ(acks, 2);  // the dropped one and the one for the repeat
  }
  EXPECT_TRUE(client->mutableSendingDictionary().empty());
}

TEST_F(ServiceFaultsTest, LoginRetriesThroughRestFaultsAndReportsTheThirdFailure) {
  struct Case {
    Fault fault;
    std::string outcome;
  };
  const std::vector<Case> cases = {
      {{"status", 500, 2}, "ok"},
      {{"malformed", 200, 1}, "ok"},
      {{"hang", 0, 1}, "ok"},  // the first attempt times out after 5 s
      {{"status", 503, 3}, "4003 HTTP 503"},
      {{"malformed", 200, 3}, "4003 返回数据不是JSON"},
      {{"status", 200, 3}, "4003 injected failure"},  // a well-formed refusal
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.fault.mode) + " x" + std::to_string(c.fault.count));
    control("fail", failBody("user/login", c.fault));
    EXPECT_EQ(login(), c.outcome);
    if (c.outcome != "ok") {
      EXPECT_EQ(login(), "ok");  // and the next login works
    }
  }
  ASSERT_TRUE(waitFor(
      [&] { return client->mqttManager().state() == JuxMQTTSessionManagerState::Connected; }));
  auto after = sendText("after the faults");
  ASSERT_TRUE(waitFor([&] { return after->outcomes() > 0; }));
  EXPECT_EQ(after->successes, 1);
}

TEST_F(ServiceFaultsTest, FailedFileCommitFailsTheMediaSendOnce) {
  ASSERT_NO_FATAL_FAILURE(connectAndSync(0));
  for (const Fault& fault :
       {Fault{"status", 500, 1}, Fault{"malformed", 200, 1}, Fault{"status", 200, 1}}) {
    SCOPED_TRACE(fault.mode + std::string(" ") + std::to_string(fault.httpStatus));
    control("fail", failBody("file/commit", fault));
    auto send = sendVoice();
    ASSERT_TRUE(waitFor([&] { return send->outcomes() > 0; }));
    settle();
    EXPECT_EQ(send->errors, std::vector<std::int64_t>{4004});
    EXPECT_EQ(send->errorText, "上传文件失败");
    EXPECT_EQ(send->successes, 0);
  }
  auto ok = sendVoice();
  ASSERT_TRUE(waitFor([&] { return ok->outcomes() > 0; }));
  EXPECT_EQ(ok->successes, 1) << ok->errorText;
  EXPECT_TRUE(client->mutableSendingDictionary().empty());
}

TEST_F(ServiceFaultsTest, CustomerServiceRequestsReportFaultsWith4003) {
  auto& save = OnlineDataSave::shareOnlineDataSave();
  save.saveOnlineUrl(run["onlineUrl"].get<std::string>());
  save.saveEnterpriseId(run["online"]["enterpriseId"].get<std::string>());
  save.saveAccessId(run["online"]["accessId"].get<std::string>());
  save.saveAccessSecret(run["online"]["accessSecret"].get<std::string>());
  save.saveVisitorId("faults-visitor");
  auto settings = [&] {
    std::vector<std::string> outcomes;
    OnlineRequestManager::sharedCustomerManager().getAppSettings(
        [&] { outcomes.push_back("ok"); },
        [&](std::int64_t code, const std::string& text) {
          outcomes.push_back(std::to_string(code) + " " + text);
        });
    if (!waitFor([&] { return !outcomes.empty(); }, 15s)) return std::string("none");
    settle(200ms);
    return outcomes.size() == 1 ? outcomes[0] : std::string("several");
  };
  struct Case {
    Fault fault;
    std::string outcome;  // "" : any 4003 with a text
  };
  const std::vector<Case> cases = {
      {{"status", 500, 1}, "4003 injected failure"},  // the body's message
      {{"status", 200, 1}, "4003 injected failure"},  // a well-formed refusal
      {{"malformed", 200, 1}, "4003 返回数据不是JSON"},
      {{"hang", 0, 1}, ""},  // the 5 s time-out
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.fault.mode);
    control("fail", failBody("api/app/setting", c.fault));
    const std::string outcome = settings();
    if (c.outcome.empty()) {
      EXPECT_TRUE(outcome.starts_with("4003 ")) << outcome;
      EXPECT_GT(outcome.size(), 5u);
    } else {
      EXPECT_EQ(outcome, c.outcome);
    }
    EXPECT_EQ(settings(), "ok");
  }
}

}  // namespace
}  // namespace ovra::faults
