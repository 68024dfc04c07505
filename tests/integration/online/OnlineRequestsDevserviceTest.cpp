/*
 * Sends the online request manager's calls to a running service whose address and credentials come
 * from a JSON run file. SetUp copies those values into the shared OnlineDataSave and replaces the
 * messaging connection with a stub that succeeds at once, so only the requests themselves need a
 * real peer. The tests start a call, then run the main queue until a callback sets a flag. Most
 * open a visitor session first; the manager and the saved data are shared objects, so the stub has
 * to be taken out again after each test.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "../../unit/online/OnlineTestEnv.h"
#include "OvraClientLib/Common/Utils/KoxLibUtils.h"
#include "OvraClientLib/OnLine/OnlineRequest/OnlineRequestManager.h"
#include "platform/foundation/AsioMainQueue.h"
#include "platform/foundation/Json.h"
#include "platform/foundation/ManualMainQueue.h"

namespace ovra::testing {
namespace {

using namespace std::chrono_literals;
using platform::Json;

// An unset variable, an unreadable file and malformed JSON all end as an empty object, so SetUp
// needs a single check to report them.
Json runFile() {
  const char* path = std::getenv("OVRA_DEVSERVICE_RUN");
  if (!path) return Json::object();
  std::ifstream in(path);
  return platform::parseJsonOptional(std::string(std::istreambuf_iterator<char>(in), {}))
      .value_or(Json::object());
}

class OnlineRequestsDevserviceTest : public OnlineTestEnv {
 protected:
  void SetUp() override {
    OnlineTestEnv::SetUp();
    run_ = runFile();
    // Fatal, so SetUp leaves before the lookups below, which need the run file's values.
    ASSERT_TRUE(run_.contains("onlineUrl")) << "OVRA_DEVSERVICE_RUN not readable";
    auto& save = OnlineDataSave::shareOnlineDataSave();
    save.saveOnlineUrl(run_["onlineUrl"].get<std::string>());
    save.saveEnterpriseId(run_["online"]["enterpriseId"].get<std::string>());
    save.saveAccessId(run_["online"]["accessId"].get<std::string>());
    save.saveAccessSecret(run_["online"]["accessSecret"].get<std::string>());
    OnlineRequestManager::Messaging messaging;
    // Calls success synchronously and ignores the error and last callbacks. It captures this to
    // record the options, so it must not outlive the fixture.
    messaging.connect = [this](const KoxConnectOption& option, std::function<void()> success,
                               OnlineRequestManager::ErrorBlock, std::function<void()>) {
      connects_.push_back(option);
      if (success) success();
    };
    messaging.ping = [] {};
    manager().setMessagingForTesting(messaging);
  }
  void TearDown() override {
    // Removes the stub from the shared manager before the fixture it points to is destroyed.
    manager().setMessagingForTesting({});
    OnlineTestEnv::TearDown();
  }
  static OnlineRequestManager& manager() { return OnlineRequestManager::sharedCustomerManager(); }
  // Ends on done(); the bound only catches a hang on a busy machine.
  bool wait(const std::function<bool()>& done) { return queue_.runUntil(done, 60s); }

  // Connects visitorId through the token call and opens a session; "" on failure.
  std::string connectAndOpen(const std::string& visitorId) {
    // This step passes no error callback, so a failed connect is noticed only when the 60-second
    // wait runs out.
    bool connected = false;
    manager().getUserInfoWithUserId(visitorId, "访客", "13800000000", "", [&] { connected = true; },
                                    {}, {});
    if (!wait([&] { return connected; })) return {};
    std::string session;
    bool done = false;
    // Both callbacks set done, so a refusal ends the wait early and leaves the session empty, as
    // does a null model.
    manager().visitorReadyWithDict(
        Json::object(),
        [&](std::shared_ptr<OvraSessionInfoModel> m) {
          session = m ? m->mainUniqueId : "";
          done = true;
        },
        [&](std::int64_t, const std::string&) { done = true; });
    wait([&] { return done; });
    return session;
  }

  Json run_;
  std::vector<KoxConnectOption> connects_;
  platform::AsioMainQueue queue_;
  platform::ScopedMainQueue use_{queue_};
};

TEST_F(OnlineRequestsDevserviceTest, SignedConnectFlowAndVisitorReadyAreAccepted) {
  const std::string session = connectAndOpen("it-visitor-1");
  // The stub ran exactly once, and the two checks below show that the options handed to it were
  // filled in.
  ASSERT_EQ(connects_.size(), 1u);
  EXPECT_FALSE(connects_[0].appId.empty());
  EXPECT_FALSE(connects_[0].accessToken.empty());
  auto& save = OnlineDataSave::shareOnlineDataSave();
  EXPECT_FALSE(save.getEndpointId().empty());
  EXPECT_FALSE(save.getAppSetting().empty());
  ASSERT_FALSE(session.empty());
  EXPECT_EQ(save.getMainUniqueId(), session);
  EXPECT_EQ(save.getMainUniqueIdRunningStatus(session), "StartStatus");
}

TEST_F(OnlineRequestsDevserviceTest, WrongSignIsRejected) {
  OnlineDataSave::shareOnlineDataSave().saveVisitorId("it-visitor-2");
  // Replaces the valid secret stored by SetUp, while the address and the other credentials stay
  // right, so the rejection can be put down to the secret.
  OnlineDataSave::shareOnlineDataSave().saveAccessSecret("not-the-secret");
  bool failed = false;
  std::int64_t code = 0;
  // No success callback is given: if the service accepted the call, the wait below would time out
  // and fail.
  manager().getInvestigationUrlSuccess({}, [&](std::int64_t c, const std::string&) {
    failed = true;
    code = c;
  });
  ASSERT_TRUE(wait([&] { return failed; }));
  EXPECT_EQ(code, 4003);
}

TEST_F(OnlineRequestsDevserviceTest, HistoryPageAndImageUpload) {
  // Opens a session first, since the upload and the history request are made on behalf of a
  // connected visitor.
  ASSERT_FALSE(connectAndOpen("it-visitor-3").empty());
  bool uploaded = false;
  bool uploadFailed = false;
  // The length is given explicitly: 4 leading bytes plus the 10 characters of " fake jpeg" make
  // 14.
  manager().sendImgMessageWithImageData(
      std::string("\xFF\xD8\xFF\xE0 fake jpeg", 14), [&](const Json&) { uploaded = true; },
      [&](std::int64_t, const std::string&) { uploadFailed = true; });
  // Waiting for either outcome lets a failed upload end the test quickly instead of using up the
  // full bound.
  ASSERT_TRUE(wait([&] { return uploaded || uploadFailed; }));
  EXPECT_TRUE(uploaded);

  bool paged = false;
  bool pageFailed = false;
  std::vector<std::shared_ptr<OnlineChatRecordModel>> records;
  manager().getChatRecordListLastTime(
      std::to_string(KoxLibUtils::getNowTimestamp() + 1000), "20",
      [&](auto page) {
        records = std::move(page);
        paged = true;
      },
      [&](std::int64_t, const std::string&) { pageFailed = true; });
  ASSERT_TRUE(wait([&] { return paged || pageFailed; }));
  EXPECT_TRUE(paged);
}

}  // namespace
}  // namespace ovra::testing
