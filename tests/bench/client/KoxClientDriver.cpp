/*
 * Times the messaging client by running the main loop until delegate or send callbacks change a
 * counter, and returns nullopt when an attempt fails. connect() comes first: it replaces the
 * shared client and the event counters, and the sends, decode() and received() then work on that
 * pair. A failed connect or send resets the client, so connect() has to succeed again before the
 * next measurement.
 */
#include "tests/bench/client/KoxClientDriver.h"

#include <algorithm>
#include <cstdio>
#include <functional>

#include "OvraClientLib/Common/Utils/KoxLibUtils.h"
#include "OvraClientLib/Src/Message/KoxTextMessage.h"
#include "platform/foundation/HostConfig.h"
#include "platform/foundation/MainQueue.h"
#include "platform/foundation/SecretStore.h"
#include "tests/support/client/StandInSettings.h"

namespace ovra::bench {
namespace {

using SteadyClock = std::chrono::steady_clock;

double microsSince(SteadyClock::time_point t0) {
  return std::chrono::duration<double, std::micro>(SteadyClock::now() - t0).count();
}

// The wait runs the loop itself, so callbacks can arrive while the caller is held here; a plain
// sleep would leave their flags unchanged.
bool runUntil(const std::function<bool()>& pred, std::chrono::seconds timeout) {
  return platform::RunLoop::runUntil(pred, timeout);
}

}  // namespace

// Keeps counts only. A first connect and a reconnect both raise connected, so a waiter has to test
// for above zero, not for exactly one.
class KoxClientDriver::Events : public KoxConnectionStatusChangeDelegate,
                                public KoxClientReceiveMessageDelegate {
 public:
  void onConnecting() override {}
  void onConnected() override { ++connected; }
  void onDataSyncing() override {}
  void onDataSynced() override { ++synced; }
  void onDisConnected() override {}
  void onReConnecting(std::int32_t, std::int32_t) override {}
  void onReConnected() override { ++connected; }
  void onKickOut() override {}
  void onReceived(std::shared_ptr<OvraMessage>, std::int32_t) override { ++received; }
  void onReceivedWithMessageType(std::shared_ptr<OvraMessage>, std::int32_t) override {}
  int connected = 0;
  int synced = 0;
  std::size_t received = 0;
};

// run is copied, but queue is held by reference and must outlive the driver. events_ exists from
// here on, so received() answers 0 before the first connect().
KoxClientDriver::KoxClientDriver(const nlohmann::json& run, platform::AsioMainQueue& queue)
    : run_(run), queue_(queue), events_(std::make_shared<Events>()) {
  platform::SecretStore::setSharedForTesting(platform::SecretStore::makeMemoryBackend());
  test::useStandInSettings(run_);
}

KoxClientDriver::~KoxClientDriver() { KoxClient::resetForTesting(); }

std::optional<double> KoxClientDriver::connect(int user, std::chrono::seconds timeout) {
  KoxClient::resetForTesting();
  // New counters for each attempt: the wait below must not be satisfied by a connect or sync
  // counted earlier. Both delegates are set before connect() so that no early event is missed.
  events_ = std::make_shared<Events>();
  KoxClient& kox = client();
  kox.initWithOption(KoxInitOption(false, run_["apiUrl"].get<std::string>(), false));
  kox.setKoxConnectionStatusChangeDelegate(events_);
  kox.setKoxReceiveMessageDelegate(events_);
  const auto& u = run_["im"]["users"][user];
  const KoxConnectOption option(run_["im"]["appId"].get<std::string>(),
                                u["userId"].get<std::string>(),
                                u["accessToken"].get<std::string>());
  // Shared: the client keeps its error callback after this call.
  auto failed = std::make_shared<bool>(false);
  const auto t0 = SteadyClock::now();
  kox.connect(option, {},
              [failed](std::int64_t code, const std::string& text) {
                std::fprintf(stderr, "client: connect error %lld %s\n",
                             static_cast<long long>(code), text.c_str());
                *failed = true;
              },
              {});
  // An error ends the wait too, so a refused log-in does not use up the whole time-out, and it
  // counts as failure even if onConnected has also come.
  if (!runUntil([&] { return events_->connected > 0 || *failed; }, timeout) || *failed) {
    std::fprintf(stderr, "client: %s\n", *failed ? "login failed" : "no onConnected in time");
    KoxClient::resetForTesting();
    return std::nullopt;
  }
  const double micros = microsSince(t0);
  // The first sync answer shows the subscription is live; not part of the connect time.
  if (!runUntil([&] { return events_->synced > 0; }, timeout)) {
    std::fprintf(stderr, "client: connected, but no sync answer in time\n");
    KoxClient::resetForTesting();
    return std::nullopt;
  }
  return micros;
}

// Makes a new UUID on each call. The sender is read from the client at that moment, so this
// belongs after a successful connect().
std::shared_ptr<OvraMessage> KoxClientDriver::textMessage() {
  return std::make_shared<OvraMessage>(KoxLibUtils::getMsgUUID(), "", "text", client().userId(),
                                       peer_, KoxTextMessage::initMessageWithContent("ping"), 1, 0,
                                       0.0);
}

std::optional<double> KoxClientDriver::roundTrip(std::chrono::seconds timeout) {
  bool acked = false;
  bool failed = false;
  // Built before the clock starts, so the figure covers the send and its acknowledgement only.
  auto message = textMessage();
  const auto t0 = SteadyClock::now();
  client().sendMessage(
      KoxMessageSendOption(peer_, std::move(message)), [](float) {},
      [&acked](std::shared_ptr<OvraMessage>) { acked = true; },
      [&failed](std::shared_ptr<OvraMessage>, std::int64_t, const std::string&) { failed = true; });
  if (!runUntil([&] { return acked || failed; }, timeout) || failed) {
    // The callbacks refer to this frame: the client that holds them must go with it.
    KoxClient::resetForTesting();
    return std::nullopt;
  }
  return microsSince(t0);
}

// Uses capacity rather than size, so room kept after entries leave still shows: 3 entries in a
// buffer for 8 count as 8 slots. Memory the entries own elsewhere is not included.
std::size_t KoxClientDriver::pendingBytes() {
  return client().mutableSendingDictionary().capacity() * sizeof(KoxClient::PendingSend);
}

std::optional<KoxClientDriver::PendingFigures> KoxClientDriver::pipelined(
    int total, int window, std::chrono::seconds timeout) {
  PendingFigures f;
  const auto& pending = client().mutableSendingDictionary();
  f.startCount = pending.size();
  f.startBytes = pendingBytes();
  int sent = 0;
  int acked = 0;
  int failed = 0;
  // At least 1, because acked % every would divide by zero for totals below 10. A total of 25
  // gives every = 2 and so 12 samples.
  const int every = std::max(1, total / 10);
  std::function<void()> sendOne;
  // Each acknowledgement sends the next message, which keeps the window full. With total 100 and
  // window 10, ten go out at first, the first 90 acknowledgements send one more each, and the last
  // ten send none.
  sendOne = [&] {
    ++sent;
    client().sendMessage(
        KoxMessageSendOption(peer_, textMessage()), [](float) {},
        [&](std::shared_ptr<OvraMessage>) {
          ++acked;
          f.peakCount = std::max(f.peakCount, pending.size());
          f.peakBytes = std::max(f.peakBytes, pendingBytes());
          if (acked % every == 0) f.countOverTime.push_back(pending.size());
          if (sent < total) sendOne();
        },
        [&](std::shared_ptr<OvraMessage>, std::int64_t, const std::string&) { ++failed; });
  };
  const auto t0 = SteadyClock::now();
  for (int i = 0; i < window && sent < total; ++i) sendOne();
  // The callbacks take their readings before they refill the window, so the first burst needs a
  // reading of its own.
  f.peakCount = std::max(f.peakCount, pending.size());
  f.peakBytes = std::max(f.peakBytes, pendingBytes());
  const bool all = runUntil([&] { return acked >= total || failed > 0; }, timeout);
  f.seconds = std::chrono::duration<double>(SteadyClock::now() - t0).count();
  f.endCount = pending.size();
  f.endBytes = pendingBytes();
  // After a time-out or an error, sends may still be pending whose callbacks refer to the locals
  // here, so the client is reset before they go out of scope.
  if (!all || failed > 0) {
    KoxClient::resetForTesting();
    return std::nullopt;
  }
  return f;
}

// Enters at the client's message handler, so no broker or network time is involved.
void KoxClientDriver::decode(const std::string& data) {
  client().handleMessage(data, "user/bench", false);
}

void KoxClientDriver::settle() { queue_.poll(); }

// Counts from the last connect(), which starts a new Events.
std::size_t KoxClientDriver::received() const { return events_->received; }

}  // namespace ovra::bench
