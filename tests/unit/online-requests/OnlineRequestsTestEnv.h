// Fixture of the customer-service request tests: private settings with credentials, a
// manual main queue, a recording HTTP client and a recorded messaging connect.
#pragma once

#include <string>
#include <vector>

#include "../lib/RecordingHttpClient.h"
#include "../online/OnlineTestEnv.h"
#include "OvraClientLib/Common/NetWork/Request/KoxRequestConfig.h"
#include "OvraClientLib/OnLine/OnlineRequest/OnlineRequestManager.h"
#include "platform/foundation/ManualMainQueue.h"

namespace ovra::testing {

// SetUp stores credentials and a visitor id, then replaces the manager's messaging with lambdas
// that record into this fixture. A connect is logged in connects and reports success at once, so
// tests get past connecting without a network; its error and fourth callbacks are never called.
// Replies are scripted through http and posted work waits in queue.
class OnlineRequestsTest : public OnlineTestEnv {
 protected:
  void SetUp() override {
    OnlineTestEnv::SetUp();
    saveCredentials();
    OnlineDataSave::shareOnlineDataSave().saveVisitorId("v1");
    KoxRequestConfig::shared().resetForTesting();
    OnlineRequestManager::Messaging messaging;
    messaging.connect = [this](const KoxConnectOption& option, std::function<void()> success,
                               OnlineRequestManager::ErrorBlock, std::function<void()>) {
      connects.push_back(option);
      if (success) success();
    };
    messaging.ping = [this] { ++pings; };
    manager().setMessagingForTesting(messaging);
  }
  void TearDown() override {
    // The installed lambdas capture this fixture while the manager is shared, so they are replaced
    // before the fixture dies; otherwise a later call would reach a destroyed object.
    manager().setMessagingForTesting({});
    KoxRequestConfig::shared().resetForTesting();
    OnlineTestEnv::TearDown();
  }

  static OnlineRequestManager& manager() { return OnlineRequestManager::sharedCustomerManager(); }
  static OnlineDataSave& save() { return OnlineDataSave::shareOnlineDataSave(); }

  // Scripts the next reply.
  void reply(long status, std::string body, std::string error = {}) {
    platform::HttpResponse r;
    r.status = status;
    r.body = std::move(body);
    r.error = std::move(error);
    http.replies.push_back(r);
  }
  // Returns the first match; the marker tells a missing key from one sent with an empty value.
  static std::string queryValue(const platform::HttpRequest& request, const std::string& key) {
    for (const auto& [name, value] : request.query) {
      if (name == key) return value;
    }
    return "<absent>";
  }
  static bool hasQueryKey(const platform::HttpRequest& request, const std::string& key) {
    return queryValue(request, key) != "<absent>";
  }

  // Members are built in declaration order and destroyed in reverse, so queue has to stand before
  // useQueue, which refers to it.
  platform::ManualMainQueue queue;
  platform::ScopedMainQueue useQueue{queue};
  RecordingHttpClient http;
  std::vector<KoxConnectOption> connects;
  int pings = 0;
};

// Error outcome of a (code, text) callback.
struct Outcome {
  bool success = false;
  bool failed = false;
  std::int64_t code = 0;
  std::string text;
  // The returned callback writes through this, so the Outcome must stay in place until the request
  // has finished.
  OnlineRequestManager::ErrorBlock error() {
    return [this](std::int64_t c, const std::string& t) {
      failed = true;
      code = c;
      text = t;
    };
  }
};

}  // namespace ovra::testing
