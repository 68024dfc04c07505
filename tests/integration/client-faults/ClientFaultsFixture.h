// Shared set-up of the client's fault tests: a private stand-in with its own broker (so
// killing the broker or injecting long faults never disturbs other tests), the real client on
// the real clock, a recorder of the delegate's calls and one record per send.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "OvraClientLib/Src/KoxClient.h"
#include "platform/foundation/AsioMainQueue.h"
#include "platform/foundation/Json.h"
#include "platform/foundation/ManualMainQueue.h"
#include "tests/support/client/ClientStateRecorder.h"
#include "tests/support/devservice/DevserviceTestClient.h"

namespace ovra::faults {

using namespace std::chrono_literals;

using Recorder = test::ClientStateRecorder;

// What one send was told.
struct SendRecord {
  std::shared_ptr<OvraMessage> message;
  bool liveAtSend = false;  // the session was connected or reconnected when it was made
  int progressCalls = 0;
  int successes = 0;
  std::vector<std::int64_t> errors;
  std::string errorText;
  int outcomes() const { return successes + static_cast<int>(errors.size()); }
};

// Makes a record, then calls send with a progress, success and error callback writing into it.
std::shared_ptr<SendRecord> recordSend(
    std::shared_ptr<OvraMessage> message, bool liveAtSend,
    const std::function<void(KoxProgressBlock, KoxSendSuccessBlock, KoxSendErrorBlock)>& send);

class ClientFaultsTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  KoxConnectOption user(int index) const;
  // Runs the main queue until pred holds.
  bool waitFor(const std::function<bool()>& pred, platform::Duration timeout = 20s);
  // Runs the main queue for a while: lets late (duplicate) callbacks show up.
  void settle(platform::Duration time = 700ms);
  // Login and broker connect of user(index), until the sync finished.
  void connectAndSync(int index = 0);

  std::shared_ptr<SendRecord> sendText(const std::string& text, int to = 1);
  // A voice message (media road: file commit, then publish) of a small local file.
  std::shared_ptr<SendRecord> sendVoice(int to = 1);
  bool sessionLive();

  platform::Json received() { return stand->received(); }
  platform::Json control(const std::string& route, const platform::Json& body) {
    return stand->control(route, body);
  }
  // What the stand-in did with the acknowledgement of uuid ("" before it got the message).
  std::string ackFate(const std::string& uuid);
  std::string serverIdOf(const std::string& uuid);
  // Polls the stand-in while the main queue runs, until pred(received) holds.
  bool waitForService(const std::function<bool(const platform::Json&)>& pred,
                      platform::Duration timeout = 20s);
  // Blocks, without running the main queue, until the stand-in reads the gateway again
  // after its connect number minConnects.
  bool waitServiceSubscribed(int minConnects, platform::Duration timeout = 20s);

  std::unique_ptr<devservice::test::PrivateDevservice> service;
  std::unique_ptr<devservice::test::DevserviceTestClient> stand;
  platform::Json run;
  platform::AsioMainQueue queue;
  platform::ScopedMainQueue use{queue};
  std::shared_ptr<Recorder> events = std::make_shared<Recorder>();
  KoxClient* client = nullptr;
  std::filesystem::path dir;
};

}  // namespace ovra::faults
