// A fresh facade on the ui test driver's virtual clock for each test: temp sandbox and
// defaults, memory secrets, a new messaging client, no banners, active app, zero badge; and
// recorders of notifications and host delegate calls.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "OvraClientKit/Src/KoxReceiveMessageDelegate.h"
#include "OvraClientKit/Src/KoxTotalUnreadCountChangedDelegate.h"
#include "OvraClientKit/Src/OvraClientKit.h"
#include "OvraClientLib/Src/Contact/KoxContactDetail.h"
#include "OvraClientLib/Src/KoxClient.h"
#include "OvraClientLib/Src/Message/OvraMessage.h"
#include "platform/foundation/AppLifecycle.h"
#include "platform/foundation/Json.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/SecretStore.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/ui/Application.h"
#include "platform/ui/LocalNotificationCenter.h"
#include "tests/support/ui/UiTestDriver.h"
#include "tests/unit/foundation/TempDir.h"

namespace ovra::test {

// Every call, in order, as one text each.
class HostRecorder : public KoxConnectionStatusChangeDelegate,
                     public KoxReceiveMessageDelegate,
                     public KoxTotalUnreadCountChangedDelegate {
 public:
  // Keeps a reference, so the log must outlive the recorder. Passing the fixture's own log puts
  // host calls and notifications into one sequence.
  explicit HostRecorder(std::vector<std::string>& log) : log_(log) {}
  void onConnecting() override { note("onConnecting"); }
  void onConnected() override { note("onConnected"); }
  void onDataSyncing() override { note("onDataSyncing"); }
  void onDataSynced() override { note("onDataSynced"); }
  void onDisConnected() override { note("onDisConnected"); }
  void onReConnecting(std::int32_t r, std::int32_t i) override {
    note("onReConnecting " + std::to_string(r) + " " + std::to_string(i));
  }
  void onReConnected() override { note("onReConnected"); }
  void onKickOut() override { note("onKickOut"); }
  // A null message is logged as "-" instead of being dereferenced. Message "7" with 3 left,
  // received while connected, becomes "host:receive 7 3 [on]".
  void onKoxReceiveMessage(std::shared_ptr<OvraMessage> m, std::int32_t left) override {
    note("receive " + (m ? m->msg_id : std::string("-")) + " " + std::to_string(left));
  }
  void onMessageRecalled(std::shared_ptr<OvraMessage> m) override {
    note("recalled " + (m ? m->msg_id : std::string("-")));
  }
  void onChanged(std::int64_t count) override { note("changed " + std::to_string(count)); }

 private:
  // Reads the connection state at the moment of the call, so a test can see whether the kit had
  // already switched state when the host was told.
  void note(const std::string& text) {
    log_.push_back("host:" + text +
                   (OvraClientKit::sharedOvraKit().mqttConnected() ? " [on]" : " [off]"));
  }
  std::vector<std::string>& log_;
};

class FacadeTest : public ::testing::Test {
 protected:
  // The stores, the client and the platform objects are reset before the kit, so whatever the kit
  // reads during its own reset is already fresh. The lookup is installed after that reset.
  void SetUp() override {
    platform::UserDefaults::resetForTesting();
    platform::SecretStore::setSharedForTesting(platform::SecretStore::makeMemoryBackend());
    KoxClient::resetForTesting();
    platform::AppLifecycle::shared().resetForTesting();
    platform::LocalNotificationCenter::shared().resetForTesting();
    platform::Application::shared().setApplicationIconBadgeNumber(0);
    kit().resetForTesting();
    kit().setProfileLookupForTesting(
        [this](const std::string& userId,
               std::function<void(std::shared_ptr<KoxContactDetail>)> success,
               OvraClientKit::ErrorBlock error) {
          // Recorded before the outcome is chosen, so failed lookups are counted too. The answer
          // comes synchronously, inside the caller's own call.
          lookups.push_back(userId);
          // Read at each lookup, like alias below, so a test may change either one between two
          // lookups.
          if (profileFails) {
            if (error) error(4003, "no profile");
            return;
          }
          auto profile = std::make_shared<KoxContactDetail>();
          profile->userAlias = alias;
          if (success) success(profile);
        });
    // Observing starts after the resets above, so a notification posted during them does not reach
    // the log.
    for (std::string_view name :
         {kKoxUpdateConnectStatusNotification, kKoxMessageReceivedNotification,
          kKoxMessageRecalledNotification, kKoxMessageUpdateChatUINotification,
          KOvraClientLibLastMessageReceivedNotification}) {
      tokens.push_back(platform::NotificationCenter::defaultCenter().observe(
          name, [this](const platform::Notification& n) {
            // Both lists grow together: entry i of notes is the full notification, while log holds
            // its text form and may also contain entries from host callbacks.
            notes.push_back(n);
            log.push_back("note:" + describe(n));
          }));
    }
  }
  void TearDown() override {
    // The observers are let go first, because their closures write into this fixture and would
    // otherwise record what the resets post. The kit, reset last in SetUp, then goes before the
    // objects it works with.
    tokens.clear();
    kit().resetForTesting();
    platform::LocalNotificationCenter::shared().resetForTesting();
    platform::AppLifecycle::shared().resetForTesting();
    platform::Application::shared().setApplicationIconBadgeNumber(0);
    KoxClient::resetForTesting();
    platform::UserDefaults::resetForTesting();
  }

  // Parts appear in a fixed order: name, JSON text, message id, sendSuccess, connection state. The
  // middle three are left out when the notification does not carry them, so expected texts must
  // match the spacing exactly.
  static std::string describe(const platform::Notification& n) {
    std::string out = n.name;
    if (const platform::Json* json = n.object.get<platform::Json>()) out += " " + json->dump();
    if (auto m = n.object.getShared<OvraMessage>()) out += " " + m->msg_id;
    if (auto it = n.userInfo.find("sendSuccess"); it != n.userInfo.end()) {
      out += std::string(" sendSuccess=") + (it->second.valueOr<bool>(false) ? "1" : "0");
    }
    // Taken when the notification is delivered, not when the test compares the text.
    out += OvraClientKit::sharedOvraKit().mqttConnected() ? " [on]" : " [off]";
    return out;
  }

  static OvraClientKit& kit() { return OvraClientKit::sharedOvraKit(); }
  static std::vector<platform::LocalNotificationRequest> pending() {
    return platform::LocalNotificationCenter::shared().pendingRequests();
  }

  // The id "7" gives the uuid "uuid-7" and the message id "7". The id is passed without a move
  // because two arguments read it and their order of evaluation is unspecified.
  static std::shared_ptr<OvraMessage> message(std::string id, std::string receiver,
                                              std::int64_t from, std::string type = "text",
                                              OvraMessageContent content = {}) {
    return std::make_shared<OvraMessage>("uuid-" + id, id, std::move(type), "sender-1",
                                         std::move(receiver), std::move(content), from, 2, 1.7e12);
  }

  // Declared first, so it is built before the ui driver and the recorders and destroyed after
  // them.
  platform::testing::TempDir sandbox;
  UiTestDriver ui;
  std::vector<std::string> log;
  std::vector<platform::Notification> notes;
  // Declared after log and notes, which the observers write to, so the tokens are also destroyed
  // before those lists.
  std::vector<platform::ObserverToken> tokens;
  std::vector<std::string> lookups;
  std::string alias = "小王";
  bool profileFails = false;
};

}  // namespace ovra::test
