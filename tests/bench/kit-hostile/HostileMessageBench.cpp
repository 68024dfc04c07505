// What one hostile service message costs the main queue on this machine. Each payload of the
// hostile table is decoded by the library's online decoder, delivered to the real
// conversation screen (offscreen, scale 2) as the messaging client delivers it, then the
// window is laid out and drawn; the wall time of that and the work done (text laid out or
// parsed, pixels decoded on the main queue, views made) are printed per message. No request
// is answered but the empty history: pictures stay placeholders, as while they download.
//   kit_hostile_bench          every case, best of 3
//   kit_hostile_bench --smoke  every live case once
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "OvraClientKit/Chat/Tool/NoxMediaManager.h"
#include "OvraClientKit/Chat/ViewController/OvraCustomerChatVC.h"
#include "OvraClientKit/Src/OvraClientKit.h"
#include "OvraClientLib/OnLine/OnLineMessage/OnlineMessageDecoder.h"
#include "OvraClientLib/OnLine/OnlineRequest/OnlineDataSave.h"
#include "OvraClientLib/Src/Message/OvraMessage.h"
#include "platform/foundation/Json.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/WorkMeter.h"
#include "platform/net/Http.h"
#include "platform/ui/NavigationController.h"
#include "tests/integration/kit-hostile/HostilePayloads.h"
#include "tests/support/net/HeldHttp.h"
#include "tests/support/ui/UiTestDriver.h"
#include "tests/unit/foundation/TempDir.h"

namespace {

using namespace ovra;
using platform::Json;
using BenchClock = std::chrono::steady_clock;

std::shared_ptr<OvraMessage> messageOf(const Json& payload, int serial) {
  const std::string text = payload.dump();
  auto decoded = OnlineMessageDecoder::decodeChatMessage(payload, text);
  if (!decoded) return nullptr;
  const std::string id = "hostile-" + std::to_string(serial);
  return std::make_shared<OvraMessage>("uuid-" + id, id, decoded->type, "hostile-agent",
                                       "visitor-1", decoded->content, 3, 2,
                                       1765800000000.0 + serial);
}

struct Figures {
  double bestMs = 0;
  platform::WorkMeter::Counts work;
};

}  // namespace

int main(int argc, char** argv) {
  const bool smoke = argc > 1 && std::strcmp(argv[1], "--smoke") == 0;
  const int runs = smoke ? 1 : 3;
  ovra::test::UiTestDriver::ensureApplication();
  ovra::platform::testing::TempDir sandbox;
  ovra::test::HeldHttp http;
  platform::HttpClient::setShared(&http);
  auto& save = OnlineDataSave::shareOnlineDataSave();
  save.saveOnlineUrl("https://cs.example.com");
  save.saveVisitorId("visitor-1");
  save.saveEndpointId("endpoint-1");
  save.saveMainUniqueId("mu-1");
  NoxMediaManager::sharedManager().resetForTesting();

  const auto cases = ovra::test::hostilePayloads("hostile-photo", [](int n) {
    return "https://cs.example.com/image/thumb?fileKey=hostile-photo&n=" + std::to_string(n);
  });
  std::vector<ovra::test::HostilePayload> all = cases;
  // The history's card is too large for a live message; the smoke pass leaves it out.
  if (!smoke) {
    all.push_back({"history-sized card of 100,000 entries",
                   {ovra::test::hostileChatMessage(10, ovra::test::hostileCard(100'000).dump())}});
  }
  all.insert(all.begin(), {"a normal text", {ovra::test::hostileChatMessage(1, "您好")}});

  std::printf("%-58s %10s %12s %12s %8s\n", "message", "main ms", "text chars", "pixels", "views");
  int serial = 0;
  for (const auto& c : all) {
    Figures f;
    f.bestMs = 1e18;
    for (int run = 0; run < runs; ++run) {
      ovra::test::UiTestDriver ui;
      auto chat = std::make_shared<OvraCustomerChatVC>();
      auto nav = std::make_shared<platform::NavigationController>(
          std::make_shared<platform::ViewController>());
      ui.setRootViewController(nav);
      nav->pushViewController(chat, false);
      ui.drain();
      http.answer("/api/app/chat_record/list", Json::array());  // no history before it
      ui.drain();
      ui.layout();
      std::vector<std::shared_ptr<OvraMessage>> messages;
      for (const Json& p : c.payloads) messages.push_back(messageOf(p, ++serial));
      const auto work = platform::WorkMeter::snapshot();
      const auto start = BenchClock::now();
      for (const auto& m : messages) {
        if (m)
          platform::NotificationCenter::defaultCenter().post(kKoxMessageReceivedNotification, m);
      }
      ui.drain();
      ui.layout();
      (void)ui.render();
      const double ms =
          std::chrono::duration<double, std::milli>(BenchClock::now() - start).count();
      if (ms < f.bestMs) {
        f.bestMs = ms;
        f.work = platform::WorkMeter::snapshot() - work;
      }
      std::weak_ptr<OvraCustomerChatVC> closed = chat;
      nav->setViewControllers({}, false);
      chat.reset();
      ui.drain();
      if (!closed.expired()) std::printf("  (the screen outlived its close)\n");
    }
    std::printf("%-58s %10.1f %12lld %12lld %8lld\n", c.name.c_str(), f.bestMs,
                static_cast<long long>(f.work.textCharacters),
                static_cast<long long>(f.work.decodedPixels),
                static_cast<long long>(f.work.viewsMade));
    std::fflush(stdout);
  }
  platform::HttpClient::setShared(nullptr);
  return 0;
}
