#include "DownstreamFuzzTarget.h"

#include <chrono>
#include <memory>
#include <string>

#include "OvraClientLib/Src/KoxClient.h"
#include "platform/foundation/ManualMainQueue.h"
#include "platform/foundation/SecretStore.h"
#include "platform/foundation/WorkerPool.h"

namespace ovra::fuzz {

namespace {

// Counts deliveries so the decoded envelopes are touched.
class SinkDelegate : public KoxClientReceiveMessageDelegate {
 public:
  void onReceived(std::shared_ptr<OvraMessage> message, std::int32_t) override {
    if (message) seen += message->type.size();
  }
  void onReceivedWithMessageType(std::shared_ptr<OvraMessage>, std::int32_t) override {}
  std::size_t seen = 0;
};

struct Harness {
  Harness() : scoped(queue) {
    platform::SecretStore::setSharedForTesting(platform::SecretStore::makeMemoryBackend());
    KoxClient::resetForTesting();
    KoxClient::sharedKoxClient().setKoxReceiveMessageDelegate(sink);
  }
  platform::ManualMainQueue queue;
  platform::ScopedMainQueue scoped;
  std::shared_ptr<SinkDelegate> sink = std::make_shared<SinkDelegate>();
};

}  // namespace

void runDownstream(const std::uint8_t* data, std::size_t size) {
  static Harness harness;
  const std::string payload(reinterpret_cast<const char*>(data), size);
  KoxClient& client = KoxClient::sharedKoxClient();
  client.handleMessage(payload, "fuzz", false);
  // Deliveries hop through the main queue and decoding may go through the global queue;
  // settle both so no hop posts to the harness's main queue after the process has torn it
  // down.
  for (int round = 0; round < 8; ++round) {
    platform::globalQueue().waitIdle(std::chrono::seconds(5));
    if (harness.queue.drain() == 0) break;
  }
}

}  // namespace ovra::fuzz
