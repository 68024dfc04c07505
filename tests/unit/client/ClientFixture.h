// Shared fixture of the client tests: the shared client on fake MQTT transports, a fake HTTP
// client answered by hand, recording delegates and the virtual-clock main queue.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <deque>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

#include "OvraClientLib/Common/NetWork/Request/KoxRequestConfig.h"
#include "OvraClientLib/Common/Utils/KoxLibUtils.h"
#include "OvraClientLib/Src/KoxClient.h"
#include "OvraClientLib/Src/KoxHDeviceIdentifier.h"
#include "platform/foundation/AppLifecycle.h"
#include "platform/foundation/HostConfig.h"
#include "platform/foundation/ManualMainQueue.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/Paths.h"
#include "platform/foundation/SecretStore.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/foundation/WorkerPool.h"
#include "platform/net/Http.h"
#include "tests/support/net/FakeMqttTransport.h"

namespace ovra::clienttest {

// Keeps each request with its completion until the test answers it.
class HeldHttpClient : public platform::HttpClient {
 public:
  // One held request. answered keeps a completion from being run a second time by answer().
  struct Call {
    platform::HttpRequest request;
    platform::HttpCompletion completion;
    bool answered = false;
  };
  // Registers itself as the process-wide client and clears that slot when destroyed, so only one
  // instance should be alive at a time.
  HeldHttpClient() { platform::HttpClient::setShared(this); }
  ~HeldHttpClient() override { platform::HttpClient::setShared(nullptr); }

  // Nothing completes here; the caller waits until the test calls answer(). The id is the new
  // count, so ids start at 1 while indexes in calls start at 0: the first request has id 1 and
  // index 0.
  platform::HttpRequestId send(platform::HttpRequest request,
                               platform::HttpCompletion completion) override {
    calls.push_back({std::move(request), std::move(completion)});
    return calls.size();
  }
  // Does nothing, so a cancelled request stays in calls and answer() can still run its completion.
  void cancel(platform::HttpRequestId) override {}

  // Indexes of calls whose URL contains path.
  std::vector<std::size_t> callsTo(const std::string& path) const {
    std::vector<std::size_t> out;
    for (std::size_t i = 0; i < calls.size(); ++i) {
      if (calls[i].request.url.find(path) != std::string::npos) out.push_back(i);
    }
    return out;
  }
  // Answers the oldest unanswered call to path with a JSON body (empty error: a failure).
  bool answer(const std::string& path, const std::string& body, const std::string& error = "") {
    // Indexes come in sending order, so repeated calls to answer() with the same path work through
    // its requests from the oldest on.
    for (auto i : callsTo(path)) {
      if (calls[i].answered) continue;
      // Set before the completion runs, since the completion may send again or lead to another
      // answer(), which must not pick this call.
      calls[i].answered = true;
      platform::HttpResponse reply;
      // An error text turns the status to 0, as for a request that got no HTTP reply; error
      // statuses such as 500 cannot be produced here.
      reply.status = error.empty() ? 200 : 0;
      reply.body = body;
      reply.error = error;
      calls[i].completion(reply);
      return true;
    }
    // False means nothing to that path is waiting, which tests assert on to show that a request
    // was sent.
    return false;
  }
  // Returns the first match. The marker tells a missing key from one sent with an empty value. The
  // index is not checked, so it should come from callsTo().
  std::string formValue(std::size_t i, const std::string& key) const {
    for (const auto& [k, v] : calls[i].request.form) {
      if (k == key) return v;
    }
    return "<absent>";
  }
  // Every byte that left in any request (URL, form, JSON body).
  std::string everything() const {
    std::string all;
    for (const auto& c : calls) {
      all += c.request.url + "\n" + c.request.json + "\n";
      for (const auto& [k, v] : c.request.form) all += k + "=" + v + "\n";
    }
    return all;
  }

  // A deque because push_back leaves references to its elements valid: a completion run from
  // answer() may send another request while its own Call is still in use.
  std::deque<Call> calls;
};

// Puts all connection callbacks into one list of strings, so a test can compare their order across
// kinds.
class RecordingConnect : public KoxConnectionStatusChangeDelegate {
 public:
  std::vector<std::string> events;
  void onConnecting() override { events.push_back("connecting"); }
  void onConnected() override { events.push_back("connected"); }
  void onDataSyncing() override { events.push_back("syncing"); }
  void onDataSynced() override { events.push_back("synced"); }
  void onDisConnected() override { events.push_back("disconnected"); }
  void onReConnecting(std::int32_t r, std::int32_t i) override {
    events.push_back("reconnecting " + std::to_string(r) + " " + std::to_string(i));
  }
  void onReConnected() override { events.push_back("reconnected"); }
  void onKickOut() override { events.push_back("kickout"); }
  // Hands over the events and leaves the list empty, so each call shows only what happened since
  // the last one.
  std::vector<std::string> take() { return std::exchange(events, {}); }
};

// The two callbacks fill separate lists. received keeps null messages too, so its size counts
// deliveries and an entry must be checked before use.
class RecordingReceive : public KoxClientReceiveMessageDelegate {
 public:
  std::vector<std::shared_ptr<OvraMessage>> received;
  std::vector<std::int32_t> typed;
  void onReceived(std::shared_ptr<OvraMessage> message, std::int32_t) override {
    received.push_back(std::move(message));
  }
  void onReceivedWithMessageType(std::shared_ptr<OvraMessage>, std::int32_t type) override {
    typed.push_back(type);
  }
};

inline const char* kApiUrl = "http://api.test/api/sdk/v1";

// pubTopics is pasted in as raw JSON, so it has to be an array's text; "[]" gives a login without
// publish topics.
inline std::string loginOk(const std::string& pubTopics = R"(["gw/a","gw/b","gw/c"])") {
  return R"({"result":0,"description":"ok","data":{"pubTopics":)" + pubTopics +
         R"(,"subTopics":["user/u1"],"mqtt":{"username":"mu","password":"SECRET-PASS",)"
         R"("clientEndPoint":"broker.test","clientId":"cid"}}})";
}

class ClientTest : public ::testing::Test {
 protected:
  // Puts the process-wide state back to a known start before the client is used. The stores and
  // sandbox are replaced first, then the client is reset onto the fake transports, and only then
  // is the shared instance fetched and set up.
  void SetUp() override {
    platform::HostConfig::resetForTesting();
    platform::AppLifecycle::shared().resetForTesting();
    platform::SecretStore::setSharedForTesting(platform::SecretStore::makeMemoryBackend());
    // The process id in both paths keeps test processes that run at the same time out of each
    // other's files.
    defaultsFile_ = std::filesystem::temp_directory_path() /
                    ("client-test-" + std::to_string(::getpid()) + ".json");
    platform::UserDefaults::resetForTesting(defaultsFile_);
    sandbox_ = std::filesystem::temp_directory_path() /
               ("client-test-sandbox-" + std::to_string(::getpid()));
    platform::Paths::setSandboxRoot(sandbox_);
    platform::NotificationCenter::defaultCenter().removeAllObserversForTesting();
    KoxLibUtils::resetForTesting();
    KoxRequestConfig::shared().resetForTesting();
    KoxClient::resetForTesting(fakes.factory());
    client = &KoxClient::sharedKoxClient();
    client->initWithOption(KoxInitOption(false, kApiUrl, false));
    client->setKoxConnectionStatusChangeDelegate(connect);
    client->setKoxReceiveMessageDelegate(receive);
  }
  void TearDown() override {
    // Resets the client while the queue, the HTTP client and the transports are still alive, and
    // before its files are deleted.
    KoxClient::resetForTesting(fakes.factory());
    std::filesystem::remove(defaultsFile_);
    std::filesystem::remove_all(sandbox_);
  }

  KoxConnectOption option() const { return KoxConnectOption("app1", "u1", "TOKEN-XYZ"); }

  // Login answered with loginOk, broker accepts, subscriptions granted.
  void loginAndConnect() {
    // The steps depend on each other: connect sends the login, its answer leads to a transport,
    // the accepted connection leads to subscriptions, and each of those is then granted. The queue
    // is drained between them so that posted work has run before the next step looks for its
    // effects.
    client->connect(
        option(), [this] { ++successes; },
        [this](std::int64_t code, const std::string& m) {
          errors.push_back(std::to_string(code) + " " + m);
        },
        {});
    // A fatal failure leaves only this helper, not the test that called it.
    ASSERT_TRUE(http.answer("user/login", loginOk()));
    ASSERT_NE(fakes.last(), nullptr);
    fakes.last()->fireConnected();
    queue.drain();
    // The size is read again on each pass, so a subscription added while another completes is
    // granted too.
    for (std::size_t i = 0; i < fakes.last()->subscribes().size(); ++i) {
      fakes.last()->completeSubscribe(i, true, {2});
    }
    queue.drain();
  }

  void push(const std::string& payload) {
    // Goes straight to the decoder, past the transport, so it works without a connection.
    client->handleMessage(payload, "user/u1", false);
    settle();
  }
  // Workers get as long as they need (the bounds only catch a hang), so a loaded machine
  // sees the same deliveries as an idle one.
  void settle() {
    // Workers may post to the main queue and main-queue work may start workers again, so one round
    // is not enough; three cover a chain of that many hops.
    for (int i = 0; i < 3; ++i) {
      platform::globalQueue().waitIdle(std::chrono::seconds(60));
      queue.drain();
    }
  }
  std::vector<std::string> published() const {
    std::vector<std::string> out;
    // Walks the transports in the order they were created and skips empty slots, so the result is
    // ordered within each transport rather than by time across them.
    for (std::size_t i = 0; i < fakes.created(); ++i) {
      if (auto* t = fakes.at(i)) {
        for (const auto& p : t->publishes()) out.push_back(p.payload);
      }
    }
    return out;
  }

  platform::ManualMainQueue queue;
  // Declared after queue, which it refers to, so it is destroyed first.
  platform::ScopedMainQueue useQueue{queue};
  test::FakeMqttTransportFactory fakes;
  HeldHttpClient http;
  std::shared_ptr<RecordingConnect> connect = std::make_shared<RecordingConnect>();
  std::shared_ptr<RecordingReceive> receive = std::make_shared<RecordingReceive>();
  KoxClient* client = nullptr;
  int successes = 0;
  std::vector<std::string> errors;
  std::filesystem::path defaultsFile_;
  std::filesystem::path sandbox_;
};

}  // namespace ovra::clienttest
