#include "tests/integration/client-faults/ClientFaultsFixture.h"

#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <thread>

#include "OvraClientLib/Common/Utils/KoxLibUtils.h"
#include "OvraClientLib/Src/Message/KoxTextMessage.h"
#include "OvraClientLib/Src/Message/KoxVoiceMessage.h"
#include "platform/foundation/HostConfig.h"
#include "platform/foundation/SecretStore.h"
#include "platform/foundation/UserDefaults.h"
#include "tests/support/client/StandInSettings.h"

namespace ovra::faults {

void ClientFaultsTest::SetUp() {
  const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
  // The process id and test name keep tests that run side by side apart; the removal below clears
  // what an earlier process with the same id may have left.
  dir = std::filesystem::temp_directory_path() /
        ("ovra-faults-" + std::to_string(::getpid()) + "-" + info->name());
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  service = std::make_unique<devservice::test::PrivateDevservice>(info->name());
  // On failure GoogleTest skips the test body but still calls TearDown, which therefore has to
  // cope with a half-built fixture.
  ASSERT_TRUE(service->started()) << "private stand-in did not start";
  stand = std::make_unique<devservice::test::DevserviceTestClient>(service->runFile());
  run = stand->run();

  platform::HostConfig::resetForTesting();
  platform::HostConfig::configure({.bundleId = "com.ovra.faults"});
  platform::UserDefaults::resetForTesting(dir / "defaults.json");
  // Comes last because it needs the run data, and the host settings and defaults are by then the
  // test's own.
  client = &test::freshStandInClient(run, events);
}

void ClientFaultsTest::TearDown() {
  KoxClient::resetForTesting();
  // Late completions of the old client still land on this queue: let them run out here.
  queue.runUntil([] { return false; }, 50ms);
  platform::SecretStore::setSharedForTesting(nullptr);
  platform::UserDefaults::resetForTesting();
  platform::HostConfig::resetForTesting();
  service.reset();
  std::error_code ignored;
  // The error_code overload does not throw on a file system error, so a file that cannot be
  // removed does not fail the test.
  std::filesystem::remove_all(dir, ignored);
}

KoxConnectOption ClientFaultsTest::user(int index) const {
  const platform::Json& u = run["im"]["users"][static_cast<std::size_t>(index)];
  return KoxConnectOption(run["im"]["appId"].get<std::string>(), u["userId"].get<std::string>(),
                          u["accessToken"].get<std::string>());
}

bool ClientFaultsTest::waitFor(const std::function<bool()>& pred, platform::Duration timeout) {
  return queue.runUntil(pred, timeout);
}

void ClientFaultsTest::settle(platform::Duration time) {
  // The predicate is never true, so the queue runs for the whole time. Tests use this to let a
  // second, unwanted callback show up before they count.
  queue.runUntil([] { return false; }, time);
}

void ClientFaultsTest::connectAndSync(int index) {
  std::vector<std::string> errors;
  client->connect(user(index), {},
                  [&](std::int64_t code, const std::string& text) {
                    errors.push_back(std::to_string(code) + " " + text);
                  },
                  {});
  // An error ends the wait at once instead of using up the 30 s. The assertions leave only this
  // helper, so callers wrap it in ASSERT_NO_FATAL_FAILURE.
  ASSERT_TRUE(waitFor([&] { return events->has("synced") || !errors.empty(); }, 30s))
      << ::testing::PrintToString(events->states);
  ASSERT_TRUE(errors.empty()) << errors[0];
}

// Each callback holds the record by shared pointer, so one that comes late still has somewhere to
// write. Successes and errors are added up rather than overwritten, which lets a test tell one
// outcome from two.
std::shared_ptr<SendRecord> recordSend(
    std::shared_ptr<OvraMessage> message, bool liveAtSend,
    const std::function<void(KoxProgressBlock, KoxSendSuccessBlock, KoxSendErrorBlock)>& send) {
  auto record = std::make_shared<SendRecord>();
  record->message = std::move(message);
  record->liveAtSend = liveAtSend;
  send(
      [record](float progress) {
        // Only the final step counts: a report of 0.5 is passed over, so one finished send should
        // leave progressCalls at 1.
        if (progress == 1.0f) ++record->progressCalls;
      },
      [record](std::shared_ptr<OvraMessage>) { ++record->successes; },
      [record](std::shared_ptr<OvraMessage>, std::int64_t code, const std::string& text) {
        record->errors.push_back(code);
        record->errorText = text;
      });
  return record;
}

namespace {

std::shared_ptr<SendRecord> track(KoxClient& client, const KoxMessageSendOption& option,
                                  bool live) {
  // Capturing by reference is enough, as recordSend calls this before it returns.
  return recordSend(option.content, live, [&](auto progress, auto success, auto error) {
    client.sendMessage(option, std::move(progress), std::move(success), std::move(error));
  });
}

}  // namespace

bool ClientFaultsTest::sessionLive() {
  const auto state = client->mqttManager().state();
  // Connecting, failed and other in-between states count as not live.
  return state == JuxMQTTSessionManagerState::Connected ||
         state == JuxMQTTSessionManagerState::Reconnected;
}

std::shared_ptr<SendRecord> ClientFaultsTest::sendText(const std::string& text, int to) {
  auto message = std::make_shared<OvraMessage>(
      KoxLibUtils::getMsgUUID(), "", "text", client->userId(), user(to).userId,
      KoxTextMessage::initMessageWithContent(text), 1, 0, 0.0);
  return track(*client, KoxMessageSendOption(user(to).userId, message), sessionLive());
}

std::shared_ptr<SendRecord> ClientFaultsTest::sendVoice(int to) {
  const auto path = dir / ("voice-" + KoxLibUtils::getMsgUUID() + ".amr");
  // The temporary stream closes at the end of this statement, so the file is complete before the
  // message that points to it is sent.
  std::ofstream(path, std::ios::binary) << "#!AMR\n voice bytes";
  auto message = std::make_shared<OvraMessage>(
      KoxLibUtils::getMsgUUID(), "", "voice", client->userId(), user(to).userId,
      KoxVoiceMessage::initMessageWithContent(path.string(), 2, 17, "", ""), 1, 0, 0.0);
  return track(*client, KoxMessageSendOption(user(to).userId, message), sessionLive());
}

// Asks for the service's record anew on each call and takes the first acknowledgement listed for
// the message. Empty means none is listed yet, so it can be polled from waitForService.
std::string ClientFaultsTest::ackFate(const std::string& uuid) {
  const platform::Json got = received();
  for (const auto& ack : got.value("acks", platform::Json::array())) {
    if (ack.value("messageUUID", "") == uuid) return ack.value("fate", "");
  }
  return {};
}

std::string ClientFaultsTest::serverIdOf(const std::string& uuid) {
  const platform::Json got = received();
  for (const auto& ack : got.value("acks", platform::Json::array())) {
    if (ack.value("messageUUID", "") == uuid) return ack.value("serverId", "");
  }
  return {};
}

bool ClientFaultsTest::waitForService(const std::function<bool(const platform::Json&)>& pred,
                                      platform::Duration timeout) {
  const auto end = std::chrono::steady_clock::now() + timeout;
  while (std::chrono::steady_clock::now() < end) {
    if (pred(received())) return true;
    // Pumps the client's queue between polls, so the client can go on sending and reconnecting
    // while the test waits.
    settle(100ms);
  }
  // One last look catches what arrived during the final 100 ms, and gives a zero timeout one
  // check.
  return pred(received());
}

bool ClientFaultsTest::waitServiceSubscribed(int minConnects, platform::Duration timeout) {
  const auto end = std::chrono::steady_clock::now() + timeout;
  while (std::chrono::steady_clock::now() < end) {
    const platform::Json status = received().value("mqtt", platform::Json::object());
    // The subscribed flag alone could still describe the connection from before a restart, so the
    // connect count must have moved on too: a test passes 2 after its first restart and 3 after
    // its second.
    if (status.value("subscribed", false) && status.value("connects", 0) >= minConnects) {
      return true;
    }
    // Deliberately not running the main queue: the client must not reconnect meanwhile.
    std::this_thread::sleep_for(50ms);
  }
  return false;
}

}  // namespace ovra::faults
