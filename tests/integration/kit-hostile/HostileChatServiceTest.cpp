// Hostile payloads from the service, generated here, through the real broker (and the
// stand-in's history reply) to the real conversation screen, offscreen. For each: the host's
// peak resident memory stays under 300 MB above its start, the message costs the main queue
// no more than a bounded amount of work (counted as work done: text laid out or parsed,
// pixels decoded, views made; never timed), and a normal text arrives and shows after it.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/WorkMeter.h"
#include "tests/integration/kit-chat/ChatServiceFixture.h"
#include "tests/integration/kit-hostile/HostilePayloads.h"
#include "tests/integration/kit-hostile/HostileTestSupport.h"

namespace ovra::test {
namespace {

using platform::Json;
using namespace std::chrono_literals;

constexpr std::int64_t kPeakBudget = 300LL << 20;
// What 200 ms of main-queue work is at most, in work done: text laid out or parsed runs at
// well over a million characters a second on a phone-class core, decoding at tens of
// megapixels a second, and making a view costs tens of microseconds.
constexpr std::int64_t kMaxTextCharacters = 200'000;
constexpr std::int64_t kMaxDecodedPixels = 4'000'000;
constexpr std::int64_t kMaxViewsMade = 2'000;

class HostileChatServiceTest : public ChatServiceFixture {
 protected:
  std::string visitor = "hostile-" + std::to_string(::getpid());

  // Through the control API; the answer may wait while the screen works on earlier ones.
  std::string push(const Json& payload) {
    platform::HttpRequest r;
    r.method = platform::HttpMethod::Post;
    r.url = run["controlUrl"].get<std::string>() + "/push";
    r.bodyKind = platform::HttpBodyKind::Json;
    r.json = Json{{"visitorId", visitor}, {"type", "text"}, {"payload", payload}}.dump();
    r.timeout = 120s;
    std::optional<platform::HttpResponse> reply;
    platform::HttpClient::shared().send(r, [&](const platform::HttpResponse& got) { reply = got; });
    waitFor([&] { return reply.has_value(); }, 180s);
    EXPECT_TRUE(reply && reply->ok()) << (reply ? reply->body.substr(0, 200) : "no answer");
    const Json answer = reply ? platform::parseJsonOptional(reply->body).value_or(Json()) : Json();
    return answer.is_object() ? answer.value("messageUniqueId", "") : std::string();
  }
  bool rowWithText(const std::string& text) const { return hasRow(TypeText, text); }
  // A normal text from the agent arrives and the table shows its row.
  bool normalTextShows(const std::string& text) {
    push(hostileChatMessage(1, text));
    if (!waitFor([&] { return rowWithText(text); }, 60s)) return false;
    // The screen scrolls to its last row on its own clock.
    return waitFor(
        [&] {
          window->layoutIfNeeded();
          const auto visible = chat->tableView()->indexPathsForVisibleRows();
          const std::size_t last = rows() - 1;
          return std::any_of(visible.begin(), visible.end(), [&](const platform::IndexPath& p) {
            return std::size_t(p.row) == last;
          });
        },
        20s);
  }
  std::string thumbUrl(const std::string& key) const {
    return run["onlineUrl"].get<std::string>() + "/image/thumb?fileKey=" + key +
           "&fileName=photo.png";
  }
};

TEST_F(HostileChatServiceTest, NoHostileMessageFreezesOrGrowsTheChat) {
  const std::string photo = photoPng49Mpx();
  ASSERT_FALSE(photo.empty());
  ASSERT_TRUE(putStandInFile(run, "hostile-photo", photo, "image/png"));
  const std::vector<HostilePayload> cases = hostilePayloads("hostile-photo", [&](int n) {
    return thumbUrl("hostile-photo") + "&n=" + std::to_string(n);
  });

  ASSERT_NO_FATAL_FAILURE(connectAs(visitor));
  // The history case: a card of 100,000 entries is in the history before the chat opens (too
  // large for a live message, it arrives only through the history reply).
  push(hostileChatMessage(10, hostileCard(100'000).dump()));
  settle(1s);
  resetPeakResident();
  const std::int64_t start = residentBytes();
  auto before = platform::WorkMeter::snapshot();
  openChat();
  ASSERT_TRUE(waitFor([&] { return rows() > 0; }, 60s)) << "no history";
  window->layoutIfNeeded();
  (void)window->rootView().renderToImage(1);
  std::vector<std::string> failures;
  auto judge = [&](const std::string& name, const platform::WorkMeter::Counts& cost) {
    const std::int64_t peak = peakResidentBytes() - start;
    std::string faults;
    if (peak > kPeakBudget) faults += " peak +" + std::to_string(peak >> 20) + " MB;";
    if (cost.textCharacters > kMaxTextCharacters)
      faults += " text " + std::to_string(cost.textCharacters) + " characters;";
    if (cost.decodedPixels > kMaxDecodedPixels)
      faults += " decoded " + std::to_string(cost.decodedPixels) + " pixels on the main queue;";
    if (cost.viewsMade > kMaxViewsMade) faults += " " + std::to_string(cost.viewsMade) + " views;";
    std::cout << "[hostile] " << name << ": text " << cost.textCharacters << ", pixels "
              << cost.decodedPixels << ", views " << cost.viewsMade << ", peak +" << (peak >> 20)
              << " MB" << std::endl;
    if (!faults.empty()) failures.push_back(name + ":" + faults);
  };
  judge("history page with a card of 100,000 entries", platform::WorkMeter::snapshot() - before);
  EXPECT_TRUE(normalTextShows("历史之后的正常消息"));

  int index = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::size_t rowsBefore = rows();
    const std::vector<Json>& payloads = c.payloads;
    before = platform::WorkMeter::snapshot();
    for (const Json& p : payloads) push(p);
    const bool arrived = waitFor([&] { return rows() >= rowsBefore + payloads.size(); }, 60s);
    EXPECT_TRUE(arrived) << "the message was not delivered";
    window->layoutIfNeeded();
    (void)window->rootView().renderToImage(1);
    // Pictures decode off the main queue; their rows show once the workers are done.
    settle(1500ms);
    window->layoutIfNeeded();
    judge(c.name, platform::WorkMeter::snapshot() - before);
    const std::string after = "正常消息 " + std::to_string(++index);
    EXPECT_TRUE(normalTextShows(after)) << "no text after it";
  }
  shoot("hostile-after-all");
  for (const auto& f : failures) ADD_FAILURE() << f;
}

}  // namespace
}  // namespace ovra::test
