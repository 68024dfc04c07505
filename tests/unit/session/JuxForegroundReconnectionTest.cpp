// Reconnection when the app becomes active again.
#include "OvraClientLib/Src/MQTT/JuxForegroundReconnection.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "tests/unit/session/SessionManagerFixture.h"

namespace ovra {
namespace {

using namespace std::chrono_literals;
using Events = std::vector<std::string>;

// The lifecycle object is shared by the process, so its events reach whatever observes it, not
// just the manager under test.
platform::AppLifecycle& app() { return platform::AppLifecycle::shared(); }

TEST_F(SessionManagerTest, BecomingActiveReconnectsUnlessConnected) {
  struct Case {
    const char* name;
    std::function<void(SessionManagerTest&)> arrange;
    Events events;
    // Counts the connects of the whole case: 1 means activation added none, 2 means the first
    // connect plus the one made by activation.
    std::size_t connects;
  };
  const std::vector<Case> cases = {
      {"connected", [](auto& t) { t.connectAccepted(); }, {}, 1},
      {"closed by broker",
       [](auto& t) {
         t.connectAccepted();
         t.transport().fireClosedByBroker();
         // take() hands over the recorded events and empties the list, so later checks see only
         // what activation causes.
         t.delegate_->take();
       },
       {"state 0"},
       2},
      {"after own disconnect",
       [](auto& t) {
         t.connectAccepted();
         t.manager_->disconnectWithDisconnectHandler();
         t.delegate_->take();
       },
       {"state 0", "state 1"},
       2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A new manager for each case keeps connects and events of the previous case out of the
    // counts.
    makeManager({});
    c.arrange(*this);
    app().willResignActive();
    app().didEnterBackground();
    EXPECT_TRUE(delegate_->take().empty()) << "the connection stays as it is in the background";
    app().didBecomeActive();
    EXPECT_EQ(delegate_->take(), c.events);
    EXPECT_EQ(transport().connects().size(), c.connects);
  }
}

TEST_F(SessionManagerTest, BecomingActiveResetsTheBackOffAndConnectsAtOnce) {
  connectAccepted();
  transport().fireClosedByBroker();
  // Each round lets the pending retry start and then fails it, which lengthens the wait before the
  // next one.
  for (int i = 0; i < 3; ++i) {
    queue_.advanceToNextTimer();
    transport().fireError("down");
  }
  delegate_->take();
  // Taken after the failed retries, so the + 1 below stands for the activation alone.
  const auto connects = transport().connects().size();
  app().didBecomeActive();
  EXPECT_EQ(delegate_->take(), Events{"state 0"});
  EXPECT_EQ(transport().connects().size(), connects + 1);
  // The pending retry stays; it starts nothing while this attempt runs.
  EXPECT_TRUE(manager_->reconnectTimer().isScheduled());
  transport().fireError("still down");
  // One second is enough for the next attempt, because the wait built up over three failures no
  // longer applies.
  queue_.advance(1s);
  EXPECT_EQ(delegate_->take(), (Events{"state 2", "reconnecting 1 2", "state 0"}));
}

TEST_F(SessionManagerTest, BecomingActiveDuringARunningAttemptSupersedesIt) {
  connectAccepted();
  transport().fireClosedByBroker();
  queue_.advance(1s);  // retry running, state 0
  delegate_->take();
  // Kept so that events of this attempt can still be fired after another one has replaced it.
  auto running = transport().listener();
  ASSERT_TRUE(running);
  const int disconnects = transport().disconnects();
  app().didBecomeActive();
  EXPECT_EQ(delegate_->take(), Events{"state 0"});
  // The first connect, the retry and the activation make three.
  EXPECT_EQ(transport().connects().size(), 3u);
  // The running attempt is closed exactly once when the new one takes over.
  EXPECT_EQ(transport().disconnects(), disconnects + 1);
  // The superseded attempt's events act no more, its close included.
  running->onClosed();
  running->onConnected(false);
  EXPECT_TRUE(delegate_->take().empty());
  // This goes to the current attempt, whose events still count, and its success also leaves no
  // retry scheduled.
  transport().fireConnected();
  EXPECT_EQ(delegate_->take(), Events{"state 4"});
  EXPECT_FALSE(manager_->reconnectTimer().isScheduled());
}

TEST_F(SessionManagerTest, SwitchedOffForegroundReconnectionDoesNothingUntilTheNextConnect) {
  connectAccepted();
  manager_->disconnectWithDisconnectHandler();
  // The switch holds only until connectTo, which turns it on again, so a caller that wants it off
  // must repeat the call after connecting.
  manager_->setForegroundReconnectionEnabled(false);
  delegate_->take();
  app().didBecomeActive();
  EXPECT_TRUE(delegate_->take().empty());
  EXPECT_EQ(transport().connects().size(), 1u);

  manager_->connectTo(parameters());
  EXPECT_TRUE(manager_->foregroundReconnectionEnabled());
  transport().fireConnected();
  transport().fireClosedByBroker();
  delegate_->take();
  app().didBecomeActive();
  EXPECT_EQ(delegate_->take(), Events{"state 0"});
}

TEST_F(SessionManagerTest, WithoutForegroundReconnectionActivationIsIgnored) {
  JuxMQTTSessionManagerSettings settings;
  settings.connectInForeground = false;
  makeManager(settings);
  // With connectInForeground false there is no hook object at all, so callers of
  // foregroundReconnection() must expect null.
  EXPECT_EQ(manager_->foregroundReconnection(), nullptr);
  connectAccepted();
  manager_->disconnectWithDisconnectHandler();
  delegate_->take();
  app().didBecomeActive();
  EXPECT_TRUE(delegate_->take().empty());
}

TEST_F(SessionManagerTest, DestroyedManagerStopsObservingTheApp) {
  connectAccepted();
  std::weak_ptr<JuxMQTTSessionManager> weak = manager_;
  manager_.reset();
  // Expiry after a single reset proves that nothing else, the foreground hook included, owns the
  // manager.
  EXPECT_TRUE(weak.expired());
  app().didBecomeActive();
  EXPECT_TRUE(delegate_->take().empty());
}

TEST(JuxForegroundReconnectionTest, ExpiredManagerIsIgnored) {
  platform::ManualMainQueue queue;
  // Declared after the queue, so it is destroyed first and the queue outlives its time as the
  // current one.
  platform::ScopedMainQueue use(queue);
  JuxForegroundReconnection hook{std::weak_ptr<JuxMQTTSessionManager>()};
  // The hook finds no manager behind its weak pointer and has to let the event pass.
  app().didBecomeActive();
  EXPECT_EQ(hook.sessionManager(), nullptr);
}

}  // namespace
}  // namespace ovra
