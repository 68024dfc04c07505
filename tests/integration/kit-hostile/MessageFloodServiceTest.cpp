// A flood of texts from the service through the real broker into the open conversation
// screen: read receipts go one at a time, HTTP requests in flight stay bounded, the host lives
// with its descriptors under 256, every text is shown or in the history, the screen still
// shows a text sent after the flood, and memory comes back within 10 % of its start once the
// screen closes. The broker keeps a bounded queue for a visitor that reads slower than the
// service sends and drops what is past it; those texts are the history's to show.
#include <gtest/gtest.h>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "OvraClientLib/OnLine/OnlineRequest/Model/OnlineChatRecordModel.h"
#include "OvraClientLib/OnLine/OnlineRequest/OnlineRequestManager.h"
#include "platform/net/CurlHttpClient.h"
#include "tests/integration/kit-chat/ChatServiceFixture.h"
#include "tests/integration/kit-hostile/HostilePayloads.h"
#include "tests/integration/kit-hostile/HostileTestSupport.h"
#include "tests/support/client/StandInSettings.h"

namespace ovra::test {
namespace {

using platform::Json;
using namespace std::chrono_literals;

constexpr int kTexts = 100'000;
constexpr int kRate = 10'000;  // per second
const std::string kPrefix = "洪水 ";
const std::string kAfterFlood = "洪水之后";
// The stand-in holds each of the visitor's read receipts this long before it answers, so that
// receipts sent more than one at a time would meet there.
constexpr auto kReceiptHold = 200ms;
// What the broker queues for a client past its messages in flight (scripts/broker's
// max_queued_messages): once that many flood texts came after a text was pushed, the text was
// either shown or dropped by a full queue.
constexpr std::size_t kBrokerQueue = 1024;

// The number of a flood text, or none for any other text.
std::optional<int> floodNumber(const std::string& text) {
  if (text.compare(0, kPrefix.size(), kPrefix) != 0) return std::nullopt;
  int n = -1;
  const char* first = text.data() + kPrefix.size();
  const char* last = text.data() + text.size();
  const auto [end, ec] = std::from_chars(first, last, n);
  if (ec != std::errc() || end != last || n < 0 || n >= kTexts) return std::nullopt;
  return n;
}

class MessageFloodServiceTest : public ChatServiceFixture {
 protected:
  std::string visitor = "flood-" + std::to_string(::getpid());

  // A call of the control API, sent by the caller, whose answer comes on the main queue.
  platform::HttpRequest controlRequest(const std::string& route, const Json& body,
                                       std::chrono::seconds timeout) const {
    platform::HttpRequest r = standInControlRequest(run, route, body);
    r.timeout = timeout;
    return r;
  }

  // What came since the last look, read back from the newest row to the flood text that was
  // newest then. The screen leaves its oldest rows to the history, so its row count does not
  // grow with what comes.
  struct Arrivals {
    int newest = -1;             // the newest flood text seen
    std::size_t floodTexts = 0;  // flood texts seen in all
    bool afterFlood = false;     // the text pushed after the flood shows
  };
  void lookBack(Arrivals& a) const {
    const auto& source = chat->dataSource();
    int newest = a.newest;
    for (auto it = source.rbegin(); it != source.rend(); ++it) {
      const auto& m = *(*it)->model()->message;
      if (m.type != TypeText) continue;
      const std::string text = m.contentText();
      if (text == kAfterFlood) {
        a.afterFlood = true;
        continue;
      }
      const auto n = floodNumber(text);
      if (!n) continue;
      if (*n <= a.newest) break;
      newest = std::max(newest, *n);
      ++a.floodTexts;
    }
    a.newest = newest;
  }

  // The flood texts the history holds, paged back from now as the screen's pull does.
  std::vector<bool> floodTextsInHistory() {
    std::vector<bool> held(kTexts, false);
    // A day ahead: the stand-in gives a flood's records a millisecond each, ahead of the
    // clock, and the cursor is in whole seconds.
    const auto now = std::chrono::system_clock::now().time_since_epoch();
    std::string cursor =
        std::to_string(std::chrono::duration_cast<std::chrono::seconds>(now).count() + 86'400);
    for (int page = 0; page < kTexts; ++page) {
      std::optional<std::vector<std::shared_ptr<OnlineChatRecordModel>>> records;
      OnlineRequestManager::sharedCustomerManager().getChatRecordListLastTime(
          cursor, "100", [&](auto list) { records = std::move(list); },
          [&](std::int64_t, const std::string&) { records.emplace(); });
      if (!waitFor([&] { return records.has_value(); }, 60s) || records->empty()) break;
      for (const auto& r : *records) {
        if (!r) continue;
        if (auto n = floodNumber(r->content)) held[std::size_t(*n)] = true;
      }
      if (!records->front() || records->front()->createTime == cursor) break;
      cursor = records->front()->createTime;
    }
    return held;
  }

  // Flood texts shown by the screen, in the order of its rows.
  std::vector<int> shownFloodTexts() const {
    std::vector<int> shown;
    for (const auto& row : chat->dataSource()) {
      const auto& m = *row->model()->message;
      if (m.type != TypeText) continue;
      if (auto n = floodNumber(m.contentText())) shown.push_back(*n);
    }
    return shown;
  }
};

TEST_F(MessageFloodServiceTest, HundredThousandTextsLeaveTheHostAliveAndBounded) {
  // The marker logic counts on the broker dropping what is past a visitor's queue; the
  // clustered broker closes that visitor's session instead ("Message queue is overloaded").
  if (run["broker"].value("backend", "mosquitto") != "mosquitto") {
    GTEST_SKIP() << "assumes mosquitto's overflow behaviour (a full queue drops the surplus); "
                 << "this broker closes an overflowing session";
  }
  ASSERT_TRUE(control(
      "hold-receipts",
      Json{{"visitorId", visitor}, {"ms", std::chrono::milliseconds(kReceiptHold).count()}}));
  ASSERT_NO_FATAL_FAILURE(connectAs(visitor));
  openChat();
  ASSERT_TRUE(waitFor([&] { return kit().mqttConnected(); }));
  settle(2s);
  const std::int64_t start = residentBytes();
  const std::int64_t heldAtStart = heldBytes();

  // The stand-in publishes them itself, at the rate asked; the control call ends once the
  // broker has them all.
  bool floodDone = false;
  Json floodReply;
  platform::HttpClient::shared().send(
      controlRequest("flood",
                     Json{{"visitorId", visitor},
                          {"count", kTexts},
                          {"rate", kRate},
                          {"prefix", kPrefix.substr(0, kPrefix.size() - 1)}},
                     300s),
      [&](const platform::HttpResponse& reply) {
        floodReply = platform::parseJsonOptional(reply.body).value_or(Json());
        floodDone = true;
      });
  int maxDescriptors = 0;
  std::size_t maxInFlight = 0;
  auto* curl = dynamic_cast<platform::CurlHttpClient*>(&platform::HttpClient::shared());
  // Every 64th turn of the main queue: often enough to see a burst of sockets; reading the
  // descriptor table after every handler would be most of the test's own work.
  std::size_t turns = 0;
  auto sample = [&] {
    if (turns++ % 64 != 0) return;
    maxDescriptors = std::max(maxDescriptors, openDescriptors());
    if (curl) maxInFlight = std::max(maxInFlight, curl->inFlightCount());
  };
  // The flood is over for the screen once a text pushed after it shows: the broker delivers a
  // visitor's messages in order. A full queue drops that text too; then the queue's worth of
  // flood texts ahead of it still comes, and once it has, the text goes again. Bounded only to
  // catch a hang.
  Arrivals arrivals;
  int markersSent = 0;
  int markersAnswered = 0;
  int markersRefused = 0;
  std::size_t floodTextsAtMarker = 0;
  const bool over = waitFor(
      [&] {
        sample();
        lookBack(arrivals);
        if (arrivals.afterFlood || !floodDone) return arrivals.afterFlood;
        if (markersSent == 0 || arrivals.floodTexts >= floodTextsAtMarker + kBrokerQueue) {
          ++markersSent;
          floodTextsAtMarker = arrivals.floodTexts;
          platform::HttpClient::shared().send(
              controlRequest("push",
                             Json{{"visitorId", visitor},
                                  {"type", "text"},
                                  {"payload", hostileChatMessage(1, kAfterFlood)}},
                             60s),
              [&](const platform::HttpResponse& reply) {
                ++markersAnswered;
                const Json pushed = platform::parseJsonOptional(reply.body).value_or(Json());
                if (!pushed.is_object() || !pushed.value("sent", false)) ++markersRefused;
              });
        }
        return false;
      },
      600s);
  turns = 0;  // and once more at the end
  sample();
  ASSERT_TRUE(floodDone) << "the stand-in never finished the flood";
  EXPECT_EQ(floodReply.value("sent", 0), kTexts);
  EXPECT_TRUE(floodReply.value("published", false)) << "the broker never took the whole flood";
  // And the screen still answers: a text after the flood arrives and shows.
  EXPECT_TRUE(over) << "no text shows after the flood (" << markersSent << " pushed)";
  EXPECT_TRUE(waitFor([&] { return markersAnswered == markersSent; }));
  EXPECT_EQ(markersRefused, 0) << "the stand-in refused a push after the flood";

  // What the screen shows comes in the order sent, each text once.
  const std::vector<int> shown = shownFloodTexts();
  EXPECT_FALSE(shown.empty());
  EXPECT_TRUE(std::adjacent_find(shown.begin(), shown.end(), std::greater_equal<int>()) ==
              shown.end())
      << "a text shown twice or out of order";

  // Every text is shown or in the history the visitor pulls.
  std::vector<bool> seen = floodTextsInHistory();
  const std::size_t inHistory = std::size_t(std::count(seen.begin(), seen.end(), true));
  for (int n : shown) seen[std::size_t(n)] = true;
  const auto missing = std::count(seen.begin(), seen.end(), false);
  EXPECT_EQ(missing, 0) << missing << " texts neither shown nor in the history";

  EXPECT_LT(maxDescriptors, 256);
  EXPECT_LE(maxInFlight, platform::CurlHttpClient::kDefaultMaxInFlight);
  const auto received = standInReceived(run);
  ASSERT_TRUE(received.has_value());
  // The stand-in keeps every visitor's receipts, and other tests run beside this one.
  std::set<std::string> ownSessions;
  for (const Json& s : (*received)["sessions"]) {
    if (s.value("visitorId", "") == visitor) ownSessions.insert(s.value("mainUniqueId", ""));
  }
  EXPECT_FALSE(ownSessions.empty()) << "the stand-in has no session of " << visitor;
  std::size_t receipts = 0;
  int overlapping = 0;
  for (const Json& receipt : (*received)["readReceipts"]) {
    if (ownSessions.count(receipt.value("mainUniqueId", "")) == 0) continue;
    ++receipts;
    overlapping = std::max(overlapping, receipt.value("overlapping", 0));
  }
  std::cout << "[flood] rows shown " << shown.size() << ", in the history " << inHistory
            << ", read receipts " << receipts << ", descriptors at most " << maxDescriptors
            << ", requests in flight at most " << maxInFlight << ", flood texts arrived "
            << arrivals.floodTexts << ", texts after it pushed " << markersSent << ", resident +"
            << ((residentBytes() - start) >> 20) << " MB" << std::endl;
  // One at a time: none came while another of the session was held, where a receipt per text
  // would have thousands meet.
  EXPECT_GT(receipts, 0u) << "no read receipt came";
  EXPECT_EQ(overlapping, 0) << "read receipts of one session overlap: they are not coalesced";

  // The screen closes: what it held goes with it.
  nav->setViewControllers({std::make_shared<platform::ViewController>()}, false);
  chat.reset();
  settle(3s);
  // What it still holds past its start is within a tenth of the memory it started with.
  const std::int64_t after = heldBytes();
  std::cout << "[flood] held after close: start " << (heldAtStart >> 20) << " MB, now "
            << (after >> 20) << " MB (resident at start " << (start >> 20) << " MB)" << std::endl;
  EXPECT_LE(after - heldAtStart, start / 10);
}

}  // namespace
}  // namespace ovra::test
