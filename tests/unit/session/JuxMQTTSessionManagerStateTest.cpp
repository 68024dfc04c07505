// State machine, back-off reports, connect handlers, parameter changes and superseded attempts.
#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "tests/unit/session/SessionManagerFixture.h"

namespace ovra {
namespace {

using namespace std::chrono_literals;
using Events = std::vector<std::string>;

// The manager starts out in Starting, so this connect reports only state 1. A connect that follows
// a close reports state 0 before it, as the later tests expect.
TEST_F(SessionManagerTest, FirstConnectGoesThroughConnectingToConnected) {
  EXPECT_EQ(manager_->state(), State::Starting);
  manager_->connectTo(parameters());
  // take() empties the recorded list, so each check sees only the events added since the previous
  // one. Here it separates what connectTo reports by itself from what the broker's acceptance
  // adds.
  EXPECT_EQ(delegate_->take(), Events{"state 1"});
  EXPECT_TRUE(manager_->requiresTearDown());
  transport().fireConnected();
  EXPECT_EQ(delegate_->take(), Events{"state 3"});
  EXPECT_EQ(manager_->state(), State::Connected);
  EXPECT_TRUE(manager_->reconnectFlag());
  EXPECT_EQ(fakes_.created(), 1u);
}

// parameters() does not set willRetain, protocolLevel, inflightWindow or the two queue limits, and
// the fixture passes empty settings. The values expected for those fields are therefore defaults,
// and changing a default breaks this test.
TEST_F(SessionManagerTest, ConnectOptionsCarryTheParametersAndSettings) {
  manager_->connectTo(parameters());
  ASSERT_EQ(transport().connects().size(), 1u);
  const auto& o = transport().connects()[0];
  EXPECT_EQ(o.host, "broker.test");
  EXPECT_EQ(o.port, 8883);
  EXPECT_TRUE(o.tls);
  EXPECT_EQ(o.keepAliveSeconds, 60);
  EXPECT_TRUE(o.cleanSession);
  EXPECT_EQ(o.username, "user-1");
  EXPECT_EQ(o.password, "mqtt-secret");
  EXPECT_TRUE(o.will);
  EXPECT_EQ(o.willTopic, "gw/1");
  EXPECT_EQ(o.willPayload, "Hello");
  EXPECT_EQ(o.willQos, 2);
  EXPECT_FALSE(o.willRetain);
  EXPECT_EQ(o.clientId, "client-1");
  // Level 4 is the number MQTT 3.1.1 sends in its CONNECT packet.
  EXPECT_EQ(o.protocolLevel, 4);
  EXPECT_EQ(o.inflightWindow, 16);
  EXPECT_EQ(o.maxQueuedMessages, 1024);
  // 64 * 1024 * 1024 is 67,108,864 bytes, or 64 MiB.
  EXPECT_EQ(o.maxQueuedBytes, 64u * 1024u * 1024u);
}

TEST_F(SessionManagerTest, WithoutAuthNoUserNameOrPasswordIsSent) {
  auto p = parameters();
  // The user name and password stay filled in, so this shows that the auth flag alone decides
  // whether they are sent.
  p.auth = false;
  manager_->connectTo(p);
  const auto& o = transport().connects().at(0);
  EXPECT_TRUE(o.username.empty());
  EXPECT_TRUE(o.password.empty());
}

// Each row fires one transport event on an accepted connection and checks the reported state,
// whether a retry is armed and which error is kept. A refusal passes the broker's own code
// through, while the other failures map to the kit's constants. A plain close is the one row that
// arms no retry.
TEST_F(SessionManagerTest, EachSessionEventMovesToItsState) {
  struct Case {
    const char* name;
    std::function<void(test::FakeMqttTransport&)> fire;
    Events events;
    bool retryScheduled;
    std::optional<int> errorCode;
  };
  const std::vector<Case> cases = {
      {"refused", [](auto& t) { t.fireRefused(5); }, {"state 2"}, true, 5},
      {"error",
       [](auto& t) { t.fireError("tls handshake failed"); },
       {"state 2"},
       true,
       kJuxMQTTErrorConnection},
      {"protocol error",
       [](auto& t) { t.fireProtocolError("malformed"); },
       {"state 2"},
       true,
       kJuxMQTTErrorProtocol},
      {"closed by broker",
       [](auto& t) { t.fireClosedByBroker(); },
       {"state 6"},
       true,
       std::nullopt},
      {"closed", [](auto& t) { t.fireClosed(); }, {"state 6"}, false, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh manager per row keeps an armed timer or a stored error from reaching the next row.
    // The delegate is shared by all rows, so connectAccepted() has to clear its events before the
    // row fires its own.
    makeManager({});
    connectAccepted();
    c.fire(transport());
    EXPECT_EQ(delegate_->take(), c.events);
    EXPECT_EQ(manager_->reconnectTimer().isScheduled(), c.retryScheduled);
    // Comparing presence with ASSERT ends the test before an empty optional could be dereferenced
    // below.
    ASSERT_EQ(manager_->lastErrorCode().has_value(), c.errorCode.has_value());
    if (c.errorCode) {
      EXPECT_EQ(manager_->lastErrorCode()->code, *c.errorCode);
    }
  }
}

// No time passes on the queue between the call and the checks, so both states and the handler must
// come synchronously from within disconnectWithDisconnectHandler.
TEST_F(SessionManagerTest, OwnDisconnectReportsClosingThenClosedBeforeReturning) {
  connectAccepted();
  bool handlerCalled = false;
  manager_->disconnectWithDisconnectHandler([&](const std::optional<JuxMQTTError>& error) {
    EXPECT_FALSE(error);
    // This reads the list without take(), because the same events are checked again after the call
    // returns.
    EXPECT_EQ(delegate_->events, (Events{"state 5", "state 6"}));
    handlerCalled = true;
  });
  EXPECT_TRUE(handlerCalled);
  EXPECT_EQ(delegate_->take(), (Events{"state 5", "state 6"}));
  EXPECT_EQ(transport().disconnects(), 1);
  EXPECT_FALSE(manager_->reconnectFlag());
  EXPECT_FALSE(manager_->requiresTearDown());
  // The transport's own closed event arrives later and is not reported again; no retry.
  transport().fireClosed();
  transport().fireClosedByBroker();
  // 200 s is well past the longest back-off wait of 64 s, so a retry armed by one of the late
  // events would have shown up by now.
  queue_.advance(200s);
  EXPECT_TRUE(delegate_->take().empty());
}

// Both kinds of drop lead to the same retry path. Once a connection has been accepted, the attempt
// reports state 0 and then state 4, with no state 1 in between.
TEST_F(SessionManagerTest, DropThenRetryReportsTheAttemptAndReconnectedWithoutConnecting) {
  struct Case {
    const char* name;
    std::function<void(test::FakeMqttTransport&)> drop;
    std::string dropState;
  };
  const std::vector<Case> cases = {
      {"closed by broker", [](auto& t) { t.fireClosedByBroker(); }, "state 6"},
      {"connection error", [](auto& t) { t.fireError("reset"); }, "state 2"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    makeManager({});
    connectAccepted();
    // The factory keeps counting across rows, so the row compares against its own starting count
    // and not against a fixed number.
    const auto sessions = fakes_.created();
    c.drop(transport());
    // The first wait is 1 s. Stopping at 999 ms shows that nothing but the drop was reported, and
    // one more millisecond starts the attempt.
    queue_.advance(999ms);
    EXPECT_EQ(delegate_->take(), Events{c.dropState});
    queue_.advance(1ms);
    // The report carries the attempt number and the wait that would follow if this attempt failed:
    // attempt 1, then 2 s.
    EXPECT_EQ(delegate_->take(), (Events{"reconnecting 1 2", "state 0"}));
    EXPECT_EQ(transport().connects().size(), 2u);
    transport().fireConnected();
    EXPECT_EQ(delegate_->take(), Events{"state 4"});
    EXPECT_EQ(fakes_.created(), sessions) << "the same session reconnects";
  }
}

TEST_F(SessionManagerTest, BrokerStayingAwayBacksOffUpTo64Seconds) {
  connectAccepted();
  transport().fireClosedByBroker();
  delegate_->take();
  // Waits before each attempt, and the report each attempt makes.
  struct Step {
    int waitSeconds;
    std::string report;
  };
  // The wait doubles after each attempt: 1, 2, 4, 8, 16, 32, 64. Once it has reached 64 s, both
  // numbers in the report stand still, so the seventh and eighth attempts still say 6 and 64.
  const std::vector<Step> steps = {{1, "reconnecting 1 2"},   {2, "reconnecting 2 4"},
                                   {4, "reconnecting 3 8"},   {8, "reconnecting 4 16"},
                                   {16, "reconnecting 5 32"}, {32, "reconnecting 6 64"},
                                   {64, "reconnecting 6 64"}, {64, "reconnecting 6 64"}};
  std::size_t connects = transport().connects().size();
  for (const auto& s : steps) {
    SCOPED_TRACE(s.report);
    // Advancing to 1 ms before the deadline and then over it pins the wait exactly. A timer that
    // fired early would fail the empty check, and one that fired late would fail the check after
    // it.
    queue_.advance(std::chrono::seconds(s.waitSeconds) - 1ms);
    EXPECT_TRUE(delegate_->take().empty());
    queue_.advance(1ms);
    EXPECT_EQ(delegate_->take(), (Events{s.report, "state 0"}));
    // The counter is raised inside the comparison, so each step must add exactly one connect.
    EXPECT_EQ(transport().connects().size(), ++connects);
    // The failure of this attempt is what arms the wait of the next step.
    transport().fireError("connection refused");
    EXPECT_EQ(delegate_->take(), Events{"state 2"});
  }
}

// Two outages: a connection the broker accepted and that held starts the next outage's
// back-off from the first interval; one dropped sooner (a broker that accepts and drops at
// once) keeps the grown interval, so a flapping broker is not retried every second.
TEST_F(SessionManagerTest, ConnectionThatHeldStartsTheNextOutageFromTheFirstInterval) {
  struct Case {
    const char* name;
    platform::Duration held;  // how long the reconnection stayed up before the second drop
    int firstWaitSeconds;     // the second outage's wait before its first attempt
    std::string report;
  };
  // The limit is inclusive: a connection that lasts exactly kHeldBeforeBackOffRestarts resets the
  // back-off, and one that lasts 1 ms less does not. The two rows that fall short expect the grown
  // wait of 64 s.
  const std::vector<Case> cases = {
      {"held", JuxMQTTSessionManager::kHeldBeforeBackOffRestarts, 1, "reconnecting 1 2"},
      {"held long", 10min, 1, "reconnecting 1 2"},
      {"dropped at once", 0s, 64, "reconnecting 6 64"},
      {"dropped just before it held", JuxMQTTSessionManager::kHeldBeforeBackOffRestarts - 1ms, 64,
       "reconnecting 6 64"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    makeManager({});
    connectAccepted();
    // The first outage grows the wait to its longest.
    transport().fireClosedByBroker();
    // Six failed attempts use up the waits of 1, 2, 4, 8, 16 and 32 s, which leaves 64 s as the
    // current interval. The seventh attempt, made after the loop, comes after that wait and is
    // accepted.
    for (int i = 0; i < 6; ++i) {
      queue_.advanceToNextTimer();
      transport().fireError("down");
    }
    queue_.advanceToNextTimer();
    transport().fireConnected();
    delegate_->take();
    EXPECT_EQ(manager_->state(), State::Reconnected);
    // The connection stays up while the virtual clock moves, and this span alone decides which
    // interval the next drop starts from.
    queue_.advance(c.held);

    transport().fireClosedByBroker();
    queue_.advance(std::chrono::seconds(c.firstWaitSeconds) - 1ms);
    // Just before the deadline the drop itself is the only report. For the rows that wait 64 s,
    // this also rules out an early attempt at 1 s.
    EXPECT_EQ(delegate_->take(), Events{"state 6"});
    queue_.advance(1ms);
    EXPECT_EQ(delegate_->take(), (Events{c.report, "state 0"}));
  }
}

// Only a connection the broker accepted counts: attempts that hang long before they are
// refused or fail keep growing the back-off.
TEST_F(SessionManagerTest, AttemptsThatNeverConnectNeverRestartTheBackOff) {
  connectAccepted();
  transport().fireClosedByBroker();
  delegate_->take();
  for (const char* report : {"reconnecting 1 2", "reconnecting 2 4", "reconnecting 3 8"}) {
    SCOPED_TRACE(report);
    queue_.advanceToNextTimer();
    EXPECT_EQ(delegate_->take(), (Events{report, "state 0"}));
    // The attempt hangs for twice the holding time before it is refused. If the time were counted
    // from the start of the attempt and not from its acceptance, the back-off would restart here
    // and the next report would be 1 2 again.
    queue_.advance(JuxMQTTSessionManager::kHeldBeforeBackOffRestarts * 2);
    transport().fireRefused(3);
    EXPECT_EQ(delegate_->take(), Events{"state 2"});
  }
  // The three refused attempts used the waits of 1, 2 and 4 s, so the fourth is due after 8 s.
  queue_.advance(8s - 1ms);
  EXPECT_TRUE(delegate_->take().empty());
  queue_.advance(1ms);
  EXPECT_EQ(delegate_->take(), (Events{"reconnecting 4 16", "state 0"}));
}

// What counts is whether a connection was ever accepted, not how many attempts were made. The
// retry reports state 0, then state 1 again, and ends in state 3, where a retry after an accepted
// connection ends in state 4.
TEST_F(SessionManagerTest, FirstConnectFailureRetriesAsAFirstConnect) {
  manager_->connectTo(parameters());
  transport().fireRefused(4);
  queue_.advance(1s);
  transport().fireConnected();
  EXPECT_EQ(delegate_->take(),
            (Events{"state 1", "state 2", "reconnecting 1 2", "state 0", "state 1", "state 3"}));
}

TEST_F(SessionManagerTest, ConnectHandlerRunsOnceAfterTheStateReport) {
  struct Case {
    const char* name;
    std::function<void(test::FakeMqttTransport&)> outcome;
    std::optional<int> errorCode;
    std::string lastEvent;
  };
  const std::vector<Case> cases = {
      {"accepted", [](auto& t) { t.fireConnected(); }, std::nullopt, "state 3"},
      {"refused", [](auto& t) { t.fireRefused(5); }, 5, "state 2"},
      {"error", [](auto& t) { t.fireError("x"); }, kJuxMQTTErrorConnection, "state 2"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    makeManager({});
    int calls = 0;
    manager_->connectTo(parameters(), [&](const std::optional<JuxMQTTError>& error) {
      ++calls;
      // The newest recorded event is already the outcome's state when the handler runs, so a
      // handler may rely on the state having been reported.
      EXPECT_EQ(delegate_->events.back(), c.lastEvent);
      ASSERT_EQ(error.has_value(), c.errorCode.has_value());
      if (error) {
        EXPECT_EQ(error->code, *c.errorCode);
      }
    });
    c.outcome(transport());
    // Later attempts of the chain carry no handler.
    queue_.advance(1s);
    transport().fireConnected();
    transport().fireClosedByBroker();
    // In the failed rows the first wait is already spent and the short connection did not reset
    // it, so the next attempt needs 2 s. The accepted row needs only 1 s, which falls within the
    // same step.
    queue_.advance(2s);
    transport().fireConnected();
    EXPECT_EQ(calls, 1);
  }
}

// An explicit second connect closes the live connection first and then counts as a first connect,
// ending in state 3 and not 4. With equal parameters the transport is kept: one created, one
// disconnect, two connects.
TEST_F(SessionManagerTest, SecondConnectWithSameParametersReconnectsTheSameSession) {
  connectAccepted();
  manager_->connectTo(parameters());
  transport().fireConnected();
  EXPECT_EQ(delegate_->take(), (Events{"state 5", "state 6", "state 0", "state 1", "state 3"}));
  EXPECT_EQ(fakes_.created(), 1u);
  EXPECT_EQ(transport().disconnects(), 1);
  EXPECT_EQ(transport().connects().size(), 2u);
}

TEST_F(SessionManagerTest, ChangedParametersCloseTheOldSessionBeforeMakingTheNewOne) {
  struct Case {
    const char* name;
    std::function<void(JuxMQTTConnectParameters&)> change;
  };
  // Each row changes a single field, so a field left out of the comparison of old and new
  // parameters would fail its own row.
  const std::vector<Case> cases = {
      {"password", [](auto& p) { p.pass = "other"; }},
      {"host", [](auto& p) { p.host = "other.test"; }},
      {"port", [](auto& p) { p.port = 1883; }},
      {"client id", [](auto& p) { p.clientId = "client-2"; }},
      {"will topic", [](auto& p) { p.willTopic = "gw/2"; }},
      {"will flag", [](auto& p) { p.will = false; }},
      {"ca file", [](auto& p) { p.caFile = "/etc/ca.pem"; }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    makeManager({});
    connectAccepted();
    // Dropping the earlier entries leaves only what the second connectTo does, so the whole log
    // can be compared.
    fakes_.clearLog();
    auto p = parameters();
    c.change(p);
    manager_->connectTo(p);
    // Every row makes two transports and the factory numbers them across rows. The first row has
    // created() at 2 and uses t0 and t1; the second has 4 and uses t2 and t3.
    const auto first = fakes_.created() - 2;
    const auto second = fakes_.created() - 1;
    const std::string t0 = "t" + std::to_string(first), t1 = "t" + std::to_string(second);
    // The old transport has to be gone before the new one connects, so the two never overlap.
    EXPECT_EQ(fakes_.log(), (Events{t0 + ".disconnect", t0 + ".destroyed", t1 + ".connect"}));
    EXPECT_EQ(delegate_->take(), (Events{"state 5", "state 6", "state 0", "state 1"}));
    transport().fireConnected();
    EXPECT_EQ(delegate_->take(), Events{"state 3"});
  }
}

TEST_F(SessionManagerTest, SupersededAttemptsLateEventsAreIgnored) {
  struct Case {
    const char* name;
    std::function<void(platform::MqttListener&)> late;
  };
  const std::vector<Case> cases = {
      {"connected", [](auto& l) { l.onConnected(false); }},
      {"refused", [](auto& l) { l.onRefused(5); }},
      {"error", [](auto& l) { l.onError("late"); }},
      {"protocol error", [](auto& l) { l.onProtocolError("late"); }},
      {"closed by broker", [](auto& l) { l.onClosedByBroker(); }},
      {"closed", [](auto& l) { l.onClosed(); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    makeManager({});
    int firstHandlerCalls = 0;
    manager_->connectTo(parameters(),
                        [&](const std::optional<JuxMQTTError>&) { ++firstHandlerCalls; });
    // The parameters do not change, so the second connect reuses the same transport. Keeping the
    // first attempt's listener is what lets the test deliver an event to the superseded attempt
    // and not to the current one.
    auto oldListener = transport().listener();
    ASSERT_TRUE(oldListener);
    manager_->connectTo(parameters());
    delegate_->take();
    c.late(*oldListener);
    EXPECT_TRUE(delegate_->take().empty());
    EXPECT_EQ(manager_->state(), State::Connecting);
    // A late failure must not arm a back-off either, or it would later disturb the attempt that is
    // still running.
    EXPECT_FALSE(manager_->reconnectTimer().isScheduled());
    transport().fireConnected();
    EXPECT_EQ(delegate_->take(), Events{"state 3"});
    // The first handler is dropped without a call; being superseded is not reported to it as an
    // error.
    EXPECT_EQ(firstHandlerCalls, 0);
  }
}

TEST_F(SessionManagerTest, NewConnectEndsThePendingBackOffOfTheOldChain) {
  manager_->connectTo(parameters());
  transport().fireError("down");
  ASSERT_TRUE(manager_->reconnectTimer().isScheduled());
  manager_->connectTo(parameters());
  delegate_->take();
  // 100 s exceeds every back-off wait, so a timer left over from the first chain would have fired.
  // The two connects are the two explicit calls.
  queue_.advance(100s);
  EXPECT_TRUE(delegate_->take().empty());
  EXPECT_EQ(transport().connects().size(), 2u);
}

// connectToLast() reuses the earlier parameters. The deliberate disconnect ends the chain, so the
// new connection reports state 3 and not state 4.
TEST_F(SessionManagerTest, ConnectAfterOwnDisconnectIsAFirstConnectAgain) {
  connectAccepted();
  manager_->disconnectWithDisconnectHandler();
  manager_->connectToLast();
  transport().fireConnected();
  EXPECT_EQ(delegate_->take(), (Events{"state 5", "state 6", "state 0", "state 1", "state 3"}));
}

TEST_F(SessionManagerTest, DelegateDestroyedInsideACallbackIsSafe) {
  delegate_->onState = [this](State s) {
    // delegate_ is the test's owning pointer, and the manager does not keep the delegate alive, so
    // this ends its life while its own callback is running. The manager must then carry on through
    // a message, a drop and a retry with nobody to report to.
    if (s == State::Connected) delegate_.reset();
  };
  manager_->connectTo(parameters());
  transport().fireConnected();
  EXPECT_FALSE(manager_->delegate());
  transport().fireReceived("t", "p");
  transport().fireClosedByBroker();
  queue_.advance(1s);
  transport().fireConnected();
  EXPECT_EQ(manager_->state(), State::Reconnected);
}

// The client owns the manager; dropping both from inside a state report must not touch freed
// memory (run under the sanitizer build).
TEST_F(SessionManagerTest, ManagerReleasedByItsDelegateInsideACallbackIsSafe) {
  struct Owner : RecordingSessionDelegate {
    std::shared_ptr<JuxMQTTSessionManager> manager;
  };
  auto owner = std::make_shared<Owner>();
  owner->manager = JuxMQTTSessionManager::create(fakes_.factory());
  owner->manager->setDelegate(owner);
  std::weak_ptr<JuxMQTTSessionManager> weakManager = owner->manager;
  // The lambda captures the owning pointer by reference, so the reset drops the test's only
  // reference to the owner, and with it the owner's reference to the manager.
  owner->onState = [&owner](State s) {
    if (s == State::Connected) owner.reset();
  };
  owner->manager->connectTo(parameters());
  // The fixture's manager plays no part here. Releasing it leaves the owner's manager as the only
  // one.
  manager_.reset();
  // fakes_.last() is used directly because it becomes null once the transport is destroyed, which
  // the final check expects.
  fakes_.last()->fireConnected();
  EXPECT_FALSE(owner);
  EXPECT_TRUE(weakManager.expired());
  EXPECT_EQ(fakes_.last(), nullptr);
}

}  // namespace
}  // namespace ovra
