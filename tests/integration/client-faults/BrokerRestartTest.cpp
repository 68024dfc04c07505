// The real client while its broker is killed, or stopped, and started again: the states the
// delegate sees, the back-off reports, sends whose acknowledgements were lost with the old
// connection acknowledged once after the reconnection, and every send after a stop read by
// the service.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <string>
#include <vector>

#include "tests/integration/client-faults/ClientFaultsFixture.h"

namespace ovra::faults {
namespace {

class BrokerRestartTest : public ClientFaultsTest {};

TEST_F(BrokerRestartTest, ReconnectsWithBackOffAndAcknowledgesEarlierSendsOnce) {
  ASSERT_NO_FATAL_FAILURE(connectAndSync(0));
  // The acknowledgements of these go the way of the old connection: never delivered.
  control("drop-acks", {{"userId", user(0).userId}, {"count", 3}});
  std::vector<std::shared_ptr<SendRecord>> sends;
  for (int i = 0; i < 3; ++i) sends.push_back(sendText("before the drop " + std::to_string(i)));
  ASSERT_TRUE(waitForService([&](const platform::Json&) {
    for (const auto& send : sends) {
      if (ackFate(send->message->messageUUID) != "dropped") return false;
    }
    return true;
  }));

  ASSERT_TRUE(service->killBroker());
  // The first attempt (after 1 s) finds the broker still away.
  ASSERT_TRUE(waitFor([&] {
    return events->has("reconnecting 1 2") &&
           client->mqttManager().state() == JuxMQTTSessionManagerState::Error;
  })) << ::testing::PrintToString(events->states);
  for (const auto& send : sends) EXPECT_EQ(send->outcomes(), 0);
  // Brought back while the client waits out its next interval (the main queue is not run
  // here), and read by the stand-in again before the client's next attempt.
  ASSERT_TRUE(service->restartBroker());
  ASSERT_TRUE(waitServiceSubscribed(2));
  ASSERT_TRUE(waitFor([&] { return events->has("reconnected") && events->count("synced") == 2; }))
      << ::testing::PrintToString(events->states);
  // Sent again with the reconnection, and acknowledged this time.
  ASSERT_TRUE(waitFor([&] {
    for (const auto& send : sends) {
      if (send->outcomes() == 0) return false;
    }
    return true;
  }));
  settle();
  for (const auto& send : sends) {
    EXPECT_EQ(send->successes, 1);
    EXPECT_EQ(send->progressCalls, 1);
    EXPECT_TRUE(send->errors.empty());
  }
  EXPECT_TRUE(client->mutableSendingDictionary().empty());
  const platform::Json got = received();
  for (const auto& send : sends) {
    int acks = 0;
    for (const auto& ack : got["acks"]) acks += ack["messageUUID"] == send->message->messageUUID;
    EXPECT_EQ(acks, 2);  // the dropped one and the one after the reconnection
  }
  EXPECT_EQ(events->states,
            (std::vector<std::string>{"connecting", "syncing", "connected", "synced",
                                      "disconnected", "reconnecting 1 2", "reconnecting 2 4",
                                      "syncing", "reconnected", "synced"}));

  // And the session works as before.
  auto after = sendText("after the drop");
  ASSERT_TRUE(waitFor([&] { return after->outcomes() > 0; }));
  EXPECT_EQ(after->successes, 1);
}

// A broker stopped by its operator (not killed) publishes the wills of its sessions on its way
// out, and the service gets the visitor's only half (it answered PUBREC; no PUBREL came). After
// the restart the service reads every send again, in order: none is taken for that old will.
TEST_F(BrokerRestartTest, AfterAStoppedBrokerIsStartedAgainTheServiceReadsEverySend) {
  ASSERT_NO_FATAL_FAILURE(connectAndSync(0));
  ASSERT_TRUE(service->stopBroker());
  ASSERT_TRUE(waitFor([&] { return !sessionLive(); })) << ::testing::PrintToString(events->states);
  ASSERT_TRUE(service->restartBroker());
  ASSERT_TRUE(waitFor([&] { return events->count("synced") == 2; }, 60s))
      << ::testing::PrintToString(events->states);

  std::vector<std::shared_ptr<SendRecord>> sends;
  sends.reserve(4);
  for (int i = 0; i < 4; ++i) sends.push_back(sendText("after the stop " + std::to_string(i)));
  // One client's QoS 2 messages reach the service in the order they were published: once the
  // last has, so has every one before it.
  auto seen = [](const platform::Json& got, const std::string& uuid) {
    for (const auto& ack : got.value("acks", platform::Json::array())) {
      if (ack.value("messageUUID", "") == uuid) return true;
    }
    return false;
  };
  const std::string last = sends.back()->message->messageUUID;
  ASSERT_TRUE(waitForService([&](const platform::Json& got) { return seen(got, last); }));
  const platform::Json got = received();
  for (std::size_t i = 0; i < sends.size(); ++i) {
    EXPECT_TRUE(seen(got, sends[i]->message->messageUUID)) << "send " << i << " never arrived";
  }
  ASSERT_TRUE(waitFor([&] {
    return std::all_of(sends.begin(), sends.end(), [](const auto& s) { return s->outcomes() > 0; });
  }));
  settle();
  for (const auto& send : sends) {
    EXPECT_EQ(send->successes, 1);
    EXPECT_TRUE(send->errors.empty());
  }
}

// A blip after an outage costs seconds: once the reconnection has held, the next outage's
// first attempt comes after the first interval again, not after the one the last outage grew.
TEST_F(BrokerRestartTest, AfterAHeldReconnectionTheNextOutageStartsItsBackOffAgain) {
  using State = JuxMQTTSessionManagerState;
  ASSERT_NO_FATAL_FAILURE(connectAndSync(0));
  ASSERT_TRUE(service->killBroker());
  // The first outage grows the wait past its first interval.
  ASSERT_TRUE(waitFor(
      [&] {
        return events->has("reconnecting 2 4") && client->mqttManager().state() == State::Error;
      },
      60s))
      << ::testing::PrintToString(events->states);
  ASSERT_TRUE(service->restartBroker());
  ASSERT_TRUE(waitServiceSubscribed(2));
  ASSERT_TRUE(
      waitFor([&] { return events->has("reconnected") && events->count("synced") == 2; }, 60s))
      << ::testing::PrintToString(events->states);
  // The reconnection holds, and the back-off starts again from its first interval.
  EXPECT_TRUE(
      waitFor([&] { return client->mqttManager().reconnectTimer().retryTimes() == 0; }, 60s));

  const auto before = static_cast<std::ptrdiff_t>(events->states.size());
  auto firstReport = [&]() -> std::string {
    for (auto it = events->states.begin() + before; it != events->states.end(); ++it) {
      if (it->rfind("reconnecting ", 0) == 0) return *it;
    }
    return {};
  };
  ASSERT_TRUE(service->killBroker());
  ASSERT_TRUE(waitFor([&] { return !firstReport().empty(); }, 120s))
      << ::testing::PrintToString(events->states);
  EXPECT_EQ(firstReport(), "reconnecting 1 2");

  ASSERT_TRUE(service->restartBroker());
  ASSERT_TRUE(waitServiceSubscribed(3));
  EXPECT_TRUE(waitFor(
      [&] { return events->count("reconnected") == 2 && events->count("synced") == 3; }, 60s))
      << ::testing::PrintToString(events->states);
}

}  // namespace
}  // namespace ovra::faults
