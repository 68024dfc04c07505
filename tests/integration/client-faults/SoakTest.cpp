// 2,000 sends while the broker is killed and started again three times: every send ends with
// exactly one outcome, the delegate sees one clean drop-and-reconnect per restart.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "tests/integration/client-faults/ClientFaultsFixture.h"

namespace ovra::faults {
namespace {

constexpr std::size_t kSends = 2000;
constexpr int kRestarts = 3;
constexpr std::size_t kInFlight = 100;

class SoakTest : public ClientFaultsTest {
 protected:
  void sendSome(std::size_t count) {
    for (std::size_t i = 0; i < count && sends.size() < kSends; ++i) {
      sends.push_back(sendText("soak " + std::to_string(sends.size())));
    }
  }
  // Keeps sending, two texts every 20 ms of the main queue's clock, until done() holds; the
  // bound only catches a hang.
  void sendUntil(const std::function<bool()>& done, platform::Duration bound) {
    platform::Timer sending = queue.every(20ms, [this] { sendSome(2); });
    sendSome(2);
    waitFor(done, bound);
    sending.cancel();
  }
  bool liveSendsSettled() {
    for (const auto& send : sends) {
      if (send->liveAtSend && send->outcomes() == 0) return false;
    }
    return true;
  }

  // Where unsettled sends got stuck: seen by the stand-in, acknowledged by it, or neither.
  std::string diagnosis() {
    const platform::Json got = received();
    std::map<std::string, std::string> fates;
    for (const auto& ack : got["acks"]) fates[ack.value("messageUUID", "")] = ack.value("fate", "");
    int open = 0, acked = 0, unseen = 0;
    for (const auto& send : sends) {
      if (!send->liveAtSend || send->outcomes() > 0) continue;
      ++open;
      const auto it = fates.find(send->message->messageUUID);
      if (it == fates.end()) {
        ++unseen;
      } else if (it->second == "sent") {
        ++acked;
      }
    }
    return std::to_string(open) + " open, " + std::to_string(acked) +
           " acknowledged by the stand-in, " + std::to_string(unseen) +
           " never reached it; pending " +
           std::to_string(client->mutableSendingDictionary().size()) + ", acks " +
           std::to_string(got["acks"].size());
  }

  std::vector<std::shared_ptr<SendRecord>> sends;
};

TEST_F(SoakTest, EverySendEndsOnceThroughThreeBrokerRestarts) {
  ASSERT_NO_FATAL_FAILURE(connectAndSync(0));
  std::vector<std::shared_ptr<SendRecord>> madeAfterKill;
  for (int restart = 0; restart <= kRestarts; ++restart) {
    // Connected: bursts, with the main queue running in between so acks come back. At most
    // kInFlight unacknowledged, so the broker's per-client queues (1024) never overflow on a
    // slow machine: the broker would drop messages, not the client.
    const std::size_t target = kSends * static_cast<std::size_t>(restart + 1) / (kRestarts + 1);
    while (sends.size() < target) {
      if (client->mutableSendingDictionary().size() < kInFlight) sendSome(10);
      settle(10ms);
    }
    if (restart == kRestarts) break;
    ASSERT_TRUE(waitFor([&] { return liveSendsSettled(); }, 60s))
        << "restart " << restart << ": " << diagnosis();

    ASSERT_TRUE(service->killBroker());
    // The client has not seen the drop yet (its events wait on the main queue): these are
    // sends of a live session, queued by the transport and sent after the reconnection.
    const std::size_t before = sends.size();
    sendSome(5);
    madeAfterKill.insert(madeAfterKill.end(), sends.begin() + static_cast<long>(before),
                         sends.end());
    const int drops = events->count("disconnected");
    sendUntil([&] { return events->count("disconnected") != drops; }, 30s);
    ASSERT_EQ(events->count("disconnected"), drops + 1);
    // Back before the client's first attempt, which then succeeds.
    ASSERT_TRUE(service->restartBroker());
    ASSERT_TRUE(waitServiceSubscribed(restart + 2));
    sendUntil([&] { return events->count("reconnected") >= restart + 1; }, 60s);
    ASSERT_EQ(events->count("reconnected"), restart + 1)
        << ::testing::PrintToString(events->states);
  }
  ASSERT_EQ(sends.size(), kSends);
  ASSERT_TRUE(waitFor([&] { return liveSendsSettled(); }, 60s)) << diagnosis();
  settle(1s);

  std::size_t acknowledged = 0;
  std::size_t refused = 0;
  for (std::size_t i = 0; i < sends.size(); ++i) {
    const SendRecord& send = *sends[i];
    ASSERT_EQ(send.outcomes(), 1) << "send " << i;
    if (send.liveAtSend) {
      EXPECT_EQ(send.successes, 1) << "send " << i;
      EXPECT_EQ(send.progressCalls, 1) << "send " << i;
      ++acknowledged;
    } else {
      EXPECT_EQ(send.errors, std::vector<std::int64_t>{4004}) << "send " << i;
      EXPECT_EQ(send.errorText, "当前网络不畅通");
      EXPECT_EQ(send.progressCalls, 0);
      ++refused;
    }
  }
  EXPECT_GT(refused, 0u);
  ASSERT_EQ(madeAfterKill.size(), 5u * kRestarts);
  for (const auto& send : madeAfterKill) EXPECT_EQ(send->successes, 1);
  EXPECT_TRUE(client->mutableSendingDictionary().empty());

  std::vector<std::string> expected = {"connecting", "syncing", "connected", "synced"};
  for (int k = 1; k <= kRestarts; ++k) {
    const std::string report = "reconnecting " + std::to_string(k) + " " + std::to_string(1 << k);
    for (const char* state : {"disconnected", report.c_str(), "syncing", "reconnected", "synced"}) {
      expected.push_back(state);
    }
  }
  EXPECT_EQ(events->states, expected);
  std::printf("soak: %zu acknowledged, %zu refused while disconnected\n", acknowledged, refused);
}

}  // namespace
}  // namespace ovra::faults
