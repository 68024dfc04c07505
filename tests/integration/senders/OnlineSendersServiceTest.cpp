// The visitor's text end to end: online start-up and connect flow at the stand-in, TLS
// connect to the real broker, the text published and acknowledged by the service.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "OvraClientLib/OnLine/OnLineMessage/MessageSend/OnlineEventSendManager.h"
#include "OvraClientLib/OnLine/OnLineMessage/MessageSend/OnlineMessageSendManager.h"
#include "OvraClientLib/OnLine/OnlineOption/OnlineInitOption.h"
#include "OvraClientLib/OnLine/OnlineRequest/OnlineDataSave.h"
#include "OvraClientLib/OnLine/OnlineRequest/OnlineRequestManager.h"
#include "OvraClientLib/Src/KoxClient.h"
#include "OvraClientLib/Src/Message/KoxTextMessage.h"
#include "platform/foundation/AsioMainQueue.h"
#include "platform/foundation/HostConfig.h"
#include "platform/foundation/Json.h"
#include "platform/foundation/ManualMainQueue.h"
#include "platform/foundation/SecretStore.h"
#include "platform/foundation/UserDefaults.h"

#include <unistd.h>

namespace ovra {
namespace {

using namespace std::chrono_literals;
using platform::Json;

class States : public KoxConnectionStatusChangeDelegate {
 public:
  bool connected = false;
  void onConnecting() override {}
  void onConnected() override { connected = true; }
  void onDataSyncing() override {}
  void onDataSynced() override {}
  void onDisConnected() override {}
  void onReConnecting(std::int32_t, std::int32_t) override {}
  void onReConnected() override { connected = true; }
  void onKickOut() override {}
};

Json readRun() {
  const char* path = std::getenv("OVRA_DEVSERVICE_RUN");
  if (!path) return nullptr;
  std::ifstream in(path);
  return platform::parseJsonOptional(std::string(std::istreambuf_iterator<char>(in), {}))
      .value_or(Json());
}

class OnlineSendersServiceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    run = readRun();
    ASSERT_TRUE(run.is_object()) << "run.json missing";
    defaults = std::filesystem::temp_directory_path() /
               ("senders-it-" + std::to_string(::getpid()) + ".json");
    platform::UserDefaults::resetForTesting(defaults);
    platform::SecretStore::setSharedForTesting(platform::SecretStore::makeMemoryBackend());
    platform::HostConfig::setSetting(KoxClient::kMqttPortSetting,
                                     std::to_string(run["broker"]["port"].get<int>()));
    platform::HostConfig::setSetting(KoxClient::kCaFileSetting,
                                     run["broker"]["caFile"].get<std::string>());
    KoxClient::resetForTesting();
    OnlineInitOption::shareOnlineInitOption().initWithOptionIsDebug(
        false, run["apiUrl"].get<std::string>(), run["onlineUrl"].get<std::string>(),
        run["online"]["accessSecret"].get<std::string>(),
        run["online"]["accessId"].get<std::string>(),
        run["online"]["enterpriseId"].get<std::string>());
    KoxClient::sharedKoxClient().setKoxConnectionStatusChangeDelegate(states);
  }
  void TearDown() override {
    KoxClient::resetForTesting();
    platform::UserDefaults::resetForTesting();
    std::filesystem::remove(defaults);
  }
  bool waitFor(const std::function<bool()>& pred, platform::Duration timeout = 15s) {
    return platform::RunLoop::runUntil(pred, timeout);
  }

  platform::AsioMainQueue queue;
  platform::ScopedMainQueue use{queue};
  Json run;
  std::filesystem::path defaults;
  std::shared_ptr<States> states = std::make_shared<States>();
};

TEST_F(OnlineSendersServiceTest, VisitorTextIsAcknowledgedOnceWithTheAcknowledgedEnvelope) {
  auto& manager = OnlineRequestManager::sharedCustomerManager();
  std::vector<std::string> errors;
  auto onError = [&](std::int64_t code, const std::string& text) {
    errors.push_back(std::to_string(code) + " " + text);
  };
  manager.getUserInfoWithUserId("senders-visitor-1", "访客", "13800000000", "", {}, onError, {});
  ASSERT_TRUE(waitFor([&] { return states->connected || !errors.empty(); }));
  ASSERT_TRUE(errors.empty()) << errors[0];

  std::string session;
  bool opened = false;
  manager.visitorReadyWithDict(
      Json::object(),
      [&](std::shared_ptr<OvraSessionInfoModel> m) {
        session = m ? m->mainUniqueId : "";
        opened = true;
      },
      onError);
  ASSERT_TRUE(waitFor([&] { return opened || !errors.empty(); }));
  ASSERT_FALSE(session.empty());

  int online = 0;
  OnlineEventSendManager::sharedOnlineEventSendManager().chatOnlineEventWithSuccess(
      [&] { ++online; }, onError);

  int acked = 0;
  std::shared_ptr<OvraMessage> envelope;
  OnlineMessageSendManager::sharedOnlineMessageSendManager().sendTextMessageWithMessageStr(
      "你好",
      [&](std::shared_ptr<OvraMessage> m) {
        ++acked;
        envelope = std::move(m);
      },
      onError);
  ASSERT_TRUE(waitFor([&] { return acked > 0 || !errors.empty(); }));
  EXPECT_TRUE(errors.empty()) << errors[0];
  EXPECT_TRUE(waitFor([&] { return online > 0; }, 5s));
  // No second success for the same message.
  waitFor([] { return false; }, 1s);
  EXPECT_EQ(acked, 1);
  ASSERT_TRUE(envelope);
  EXPECT_EQ(envelope->status, 2);
  EXPECT_EQ(envelope->msg_from, 3);
  EXPECT_EQ(envelope->receiverId, OnlineDataSave::shareOnlineDataSave().getEndpointId());
  auto text = envelope->contentAs<KoxTextMessage>();
  ASSERT_TRUE(text);
  const Json payload = platform::parseJsonOptional(text->extra).value_or(Json());
  EXPECT_EQ(payload.value("content", ""), "你好");
  EXPECT_EQ(payload.value("mainUniqueId", ""), session);
  EXPECT_EQ(payload.value("event", ""), "chatMessage");
}

}  // namespace
}  // namespace ovra
