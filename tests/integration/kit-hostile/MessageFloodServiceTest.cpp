// A flood of texts from the service through the real broker into the open conversation
// screen: read receipts are coalesced, HTTP requests in flight stay bounded, the host lives
// with its descriptors under 256, every text is shown or in the history, and memory comes
// back within 10 % of its start once the screen closes.
#include <gtest/gtest.h>
#include <malloc.h>

#include <string>

#include "OvraClientLib/OnLine/OnlineRequest/OnlineRequestManager.h"
#include "platform/net/CurlHttpClient.h"
#include "tests/integration/kit-chat/ChatServiceFixture.h"
#include "tests/integration/kit-hostile/HostileTestSupport.h"

namespace ovra::test {
namespace {

using platform::Json;
using namespace std::chrono_literals;

constexpr int kTexts = 100'000;
constexpr int kRate = 10'000;  // per second

class MessageFloodServiceTest : public ChatServiceFixture {
 protected:
  std::string visitor = "flood-" + std::to_string(::getpid());
};

TEST_F(MessageFloodServiceTest, HundredThousandTextsLeaveTheHostAliveAndBounded) {
  ASSERT_NO_FATAL_FAILURE(connectAs(visitor));
  openChat();
  ASSERT_TRUE(waitFor([&] { return kit().mqttConnected(); }));
  settle(2s);
  const std::int64_t start = residentBytes();
  const std::size_t rowsBefore = rows();

  // The stand-in publishes them itself, at the rate asked; the control call ends with it.
  platform::HttpRequest r;
  r.method = platform::HttpMethod::Post;
  r.url = run["controlUrl"].get<std::string>() + "/flood";
  r.bodyKind = platform::HttpBodyKind::Json;
  r.json =
      Json{{"visitorId", visitor}, {"count", kTexts}, {"rate", kRate}, {"prefix", "洪水"}}.dump();
  r.timeout = 120s;
  bool floodDone = false;
  Json floodReply;
  platform::HttpClient::shared().send(r, [&](const platform::HttpResponse& reply) {
    floodReply = platform::parseJsonOptional(reply.body).value_or(Json());
    floodDone = true;
  });
  int maxDescriptors = 0;
  std::size_t maxInFlight = 0;
  auto* curl = dynamic_cast<platform::CurlHttpClient*>(&platform::HttpClient::shared());
  auto sample = [&] {
    maxDescriptors = std::max(maxDescriptors, openDescriptors());
    if (curl) maxInFlight = std::max(maxInFlight, curl->inFlightCount());
  };
  // Bounded only to catch a hang: the texts arrive as fast as the machine takes them, and the
  // wait ends early once no new row came for a minute.
  std::size_t lastRows = rows();
  auto lastProgress = platform::Clock::now();
  const bool delivered = waitFor(
                             [&] {
                               sample();
                               if (rows() != lastRows) {
                                 lastRows = rows();
                                 lastProgress = platform::Clock::now();
                               }
                               return (floodDone && rows() >= rowsBefore + kTexts) ||
                                      platform::Clock::now() - lastProgress > 60s;
                             },
                             300s) &&
                         rows() >= rowsBefore + kTexts;
  sample();
  ASSERT_TRUE(floodDone) << "the stand-in never finished the flood";
  EXPECT_EQ(floodReply.value("sent", 0), kTexts);
  EXPECT_TRUE(delivered) << rows() - rowsBefore << " of " << kTexts << " texts shown";
  EXPECT_LT(maxDescriptors, 256);
  EXPECT_LE(maxInFlight, platform::CurlHttpClient::kDefaultMaxInFlight);
  const auto received = standInReceived(run);
  ASSERT_TRUE(received.has_value());
  const std::size_t receipts = (*received)["readReceipts"].size();
  std::cout << "[flood] rows " << rows() - rowsBefore << ", read receipts " << receipts
            << ", descriptors at most " << maxDescriptors << ", requests in flight at most "
            << maxInFlight << ", resident +" << ((residentBytes() - start) >> 20) << " MB"
            << std::endl;
  EXPECT_LT(receipts, std::size_t(kTexts / 10)) << "read receipts are not coalesced";

  // The screen closes: what it held goes with it.
  nav->setViewControllers({std::make_shared<platform::ViewController>()}, false);
  chat.reset();
  settle(3s);
  // Freed memory the allocator still keeps is not held by the host.
  ::malloc_trim(0);
  const std::int64_t after = residentBytes();
  std::cout << "[flood] resident after close: start " << (start >> 20) << " MB, now "
            << (after >> 20) << " MB" << std::endl;
  EXPECT_LE(after, start + start / 10);
}

}  // namespace
}  // namespace ovra::test
