// The real conversation screen with a long mixed history, offscreen at scale 2. The history
// comes as the service's record list through the history loader and the row mapper, live
// messages as the library's decoded messages through the screen's notification; nothing is
// put into the table directly. Figures (printed, never asserted):
//   - one screen scrolled per frame through the whole history (moved, laid out, drawn):
//     median and p99 frame time, and each frame against a still render of the same screen
//     right after it (median and p99 of the ratio: a busy machine slows both alike), in wall
//     time and in the main thread's CPU time (which a core taken by another process leaves
//     out, so the ratio's tail is the frame's own work and not the scheduler's);
//   - views alive in the table against the rows it shows, with this history and a short one;
//   - a page of older records prepended onto the history, against the same page loaded by a
//     fresh screen, and the table's own reload of every row;
//   - the allocator's bytes in use after as many messages arrived live and the screen closed,
//     against before it opened.
// The last lines are "figure<TAB>value" for scripts/bench.
//   kit_chat_scroll_bench          10,000 rows, a 1,000-row prepend, 10,000 live messages
//   kit_chat_scroll_bench --smoke  a short pass of each (a few seconds)
#include <malloc.h>

#include <QImage>
#include <QPainter>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include "OvraClientKit/Base/OvraBaseTableView.h"
#include "OvraClientKit/Chat/Tool/NoxMediaManager.h"
#include "OvraClientKit/Chat/ViewController/OvraCustomerChatVC.h"
#include "OvraClientKit/Src/OvraClientKit.h"
#include "OvraClientLib/OnLine/OnLineMessage/OnlineMessageDecoder.h"
#include "OvraClientLib/OnLine/OnlineRequest/OnlineDataSave.h"
#include "OvraClientLib/Src/Message/OvraMessage.h"
#include "platform/foundation/Json.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/WorkerPool.h"
#include "platform/net/Http.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/TableView.h"
#include "tests/support/ui/UiTestDriver.h"
#include "tests/unit/foundation/TempDir.h"

namespace {

using namespace ovra;
using namespace std::chrono_literals;
using platform::Json;
using BenchClock = std::chrono::steady_clock;

const std::string kHistoryPath = "/api/app/chat_record/list";
constexpr std::int64_t kNewestRecord = 1'765'800'000'000;  // ms

double ms(BenchClock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

// The main thread's own CPU time in ms: unlike the wall clock it stops while another process
// has the core, so a frame and its still render compare alike on a busy machine.
double threadCpuMs() {
  timespec t{};
  ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

double percentile(std::vector<double> v, double p) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  const auto i = static_cast<std::size_t>(p * static_cast<double>(v.size() - 1) + 0.5);
  return v[std::min(i, v.size() - 1)];
}

// Keeps every request; the bench answers the history's and leaves the rest (pictures,
// profiles, receipts) waiting, as while they are on their way.
class BenchHttp : public platform::HttpClient {
 public:
  platform::HttpRequestId send(platform::HttpRequest request,
                               platform::HttpCompletion completion) override {
    if (request.url.find(kHistoryPath) != std::string::npos) {
      history_.push_back(std::move(completion));
    }
    return ++sent_;
  }
  void cancel(platform::HttpRequestId) override {}
  // Answers the oldest waiting history call; false when none waits.
  bool answerHistory(const Json& records) {
    if (history_.empty()) return false;
    auto done = std::move(history_.front());
    history_.erase(history_.begin());
    platform::HttpResponse r;
    r.status = 200;
    r.body = Json{{"status", 200}, {"message", "ok"}, {"result", records}}.dump();
    done(r);
    return true;
  }
  void forget() { history_.clear(); }

 private:
  std::vector<platform::HttpCompletion> history_;
  platform::HttpRequestId sent_ = 0;
};

// --- What the service sends ---------------------------------------------------------------

std::string robotAnswer(int n) {
  Json cards = Json::array();
  for (int i = 0; i < 3; ++i) cards.push_back({{"title", "常见问题 " + std::to_string(n + i)}});
  return Json::array({{{"type", "5"},
                       {"text", "<p>您好，我是智能助手[微笑]，订单 " + std::to_string(n) +
                                    " 的物流见 <a href=\"https://example.com/t/" +
                                    std::to_string(n) + "\">这里</a></p>"}},
                      {{"type", "15"}, {"text", "猜你想问"}, {"cards", cards}}})
      .dump();
}

std::string card(int n) {
  return Json{{"subTitle", "蓝色连衣裙 " + std::to_string(n)},
              {"description", "尺码 M"},
              {"price", "199.00"},
              {"time", "2026-12-15 10:00"},
              {"img", ""},
              {"status", "已发货"},
              {"extraInfo", Json::array({{{"name", "订单号"}, {"value", std::to_string(n)}}})},
              {"senderType", "1"}}
      .dump();
}

// One of the mixed kinds for message n: messageType, senderType, content, fileKey, fileName.
struct Kind {
  std::string messageType, senderType, content, fileKey = {}, fileName = {};
};

Kind kindOf(int n) {
  const std::string id = std::to_string(n);
  switch (n % 12) {
    case 0:
      return {"1", "1", "您好，订单 " + id + " 已发货[微笑]，详情见 https://example.com/o/" + id};
    case 1:
      return {"1", "2", "好的谢谢[爱心]，我再看看 www.example.com/help"};
    case 2:
      return {"2", "1", "", "img/" + id + ".jpg", "photo " + id + ".jpg"};
    case 3:
      return {"7", "1", "", "voice/" + id + ".amr", "voice.amr"};
    case 4:
      return {"3", "1", "", "file/" + id + ".pdf", "说明书 " + id + ".pdf"};
    case 5:
      return {"5", "1",
              "<p>请看<a href=\"https://example.com/a/" + id +
                  "\">退换货说明</a>，<b>七天</b>内可退</p>"};
    case 6:
      return {"6", "4", robotAnswer(n)};
    case 7:
      return {"10", "1", card(n)};
    case 8:
      return {"1", "3", "客服 " + id + " 号已接入，很高兴为您服务"};
    case 9:
      return {"14", "4", robotAnswer(n)};
    case 10:
      return {"1", "1",
              "这是一段比较长的回复，用来看看多行文字的排版是否正确，第 " + id +
                  " 条。您可以在“我的订单”里查看物流信息，也可以直接回复单号[OK]"};
    default:
      return {
          "30", "1",
          Json{{"text", "请选择您要咨询的问题"},
               {"data", Json::array({Json{{"name", "物流"}}.dump(), Json{{"name", "退款"}}.dump(),
                                     Json{{"name", "发票"}}.dump()})}}
              .dump()};
  }
}

// History records n = first .. first+count-1, oldest first, a minute apart ending at newest.
Json records(int first, int count, std::int64_t newest) {
  Json out = Json::array();
  for (int i = 0; i < count; ++i) {
    const int n = first + i;
    const Kind k = kindOf(n);
    out.push_back({{"uniqueId", "rec-" + std::to_string(n)},
                   {"messageType", k.messageType},
                   {"senderType", k.senderType},
                   {"content", k.content},
                   {"fileKey", k.fileKey},
                   {"fileName", k.fileName},
                   {"createTime", std::to_string(newest - (count - 1 - i) * 60'000LL)},
                   {"sender", k.senderType == "2" ? "visitor-1" : "agent-7"},
                   {"visitorId", "visitor-1"},
                   {"robotProvider", "prov"}});
  }
  return out;
}

std::shared_ptr<OvraMessage> liveMessage(int n) {
  const Kind k = kindOf(n);
  Json payload{{"type", "event"},
               {"event", "chatMessage"},
               {"messageType", k.messageType},
               {"content", k.content},
               {"senderType", k.senderType == "2" ? "1" : k.senderType},
               {"sender", "agent-7"},
               {"sendName", "客服小欧"}};
  if (!k.fileKey.empty()) {
    payload["fileKey"] = k.fileKey;
    payload["fileName"] = k.fileName;
  }
  auto decoded = OnlineMessageDecoder::decodeChatMessage(payload, payload.dump());
  if (!decoded) return nullptr;
  const std::string id = "live-" + std::to_string(n);
  return std::make_shared<OvraMessage>("uuid-" + id, id, decoded->type, "agent-7", "visitor-1",
                                       decoded->content, 3, 2,
                                       static_cast<double>(kNewestRecord + 1000LL * n));
}

// Stored pictures for the picture records, so their rows draw real pixels read off the main
// queue as the store's pictures are.
void storePictures(int rows) {
  auto& store = NoxMediaManager::sharedManager();
  for (int n = 2; n < rows; n += 12) {
    QImage picture(640, 480, QImage::Format_RGB32);
    QPainter p(&picture);
    p.fillRect(picture.rect(), QColor::fromHsv(n * 7 % 360, 120, 220));
    p.fillRect(QRect(80, 300, 480, 120), QColor(60, 110, 60));
    p.setBrush(QColor(250, 210, 80));
    p.drawEllipse(QPoint(480, 120), 60, 60);
    p.end();
    const std::string path = store.smallImgPath("img/" + std::to_string(n));
    if (!path.empty()) picture.save(QString::fromStdString(path), "JPEG", 80);
  }
}

// --- The screen ---------------------------------------------------------------------------

struct Screen {
  std::shared_ptr<OvraCustomerChatVC> chat;
  std::shared_ptr<platform::NavigationController> nav;
};

Screen open(test::UiTestDriver& ui) {
  Screen s;
  s.chat = std::make_shared<OvraCustomerChatVC>();
  s.nav = std::make_shared<platform::NavigationController>(
      std::make_shared<platform::ViewController>());
  ui.setRootViewController(s.nav);
  s.nav->pushViewController(s.chat, false);
  ui.drain();
  return s;
}

void close(test::UiTestDriver& ui, BenchHttp& http, Screen& s) {
  std::weak_ptr<OvraCustomerChatVC> closed = s.chat;
  s.nav->setViewControllers({}, false);
  s.chat.reset();
  s.nav.reset();
  http.forget();  // the waiting history answers hold their screens
  (void)ui.settle();
  if (!closed.expired()) std::printf("  (the screen outlived its close)\n");
}

// Lets what the history started land: picture reads on the workers, the scroll to the end.
void settle(test::UiTestDriver& ui) {
  ui.advance(1s);
  (void)ui.settle();
}

int viewsIn(const platform::View& v) {
  int n = 1;
  for (const platform::View* c : v.subviews()) n += viewsIn(*c);
  return n;
}

// Views the table holds for its rows (its tree and its free cells, counted as one view each)
// per row it shows.
double viewsPerShownRow(platform::TableView& table) {
  const auto shown = table.indexPathsForVisibleRows().size();
  if (shown == 0) return 0;
  const int views = viewsIn(table) + static_cast<int>(table.reusePoolSize());
  return double(views) / double(shown);
}

std::int64_t heldBytes() {
  ::malloc_trim(0);
  const struct mallinfo2 info = ::mallinfo2();
  return static_cast<std::int64_t>(info.uordblks + info.hblkhd);
}

struct Scroll {
  std::vector<double> frameMs;
  std::vector<double> stillMs;     // the same screen drawn again, nothing moved
  std::vector<double> frameRatio;  // frameMs / stillMs, position by position
  std::vector<double> cpuRatio;    // the same for the main thread's CPU time
  double viewsPerRow = 0;          // the mean over the frames
  int mostViews = 0;
};

struct Figures {
  double loadMs = 0;
  double frameMedian = 0, frameP99 = 0;
  double stillMedian = 0, ratioMedian = 0, ratioP99 = 0;
  double cpuRatioMedian = 0, cpuRatioP99 = 0;
  int frames = 0;
  double viewsPerRow = 0, viewsPerRowShort = 0;
  int mostViews = 0;
  double prependMs = 0, freshPageMs = 0, reloadMs = 0;
  double heldStartMb = 0, heldOpenMb = 0, heldAfterMb = 0;
};

// A fresh screen shows records as its first page; returns the time from the answer until
// the table is drawn.
double loadHistory(test::UiTestDriver& ui, BenchHttp& http, Screen& s, const Json& page) {
  const auto t0 = BenchClock::now();
  http.answerHistory(page);
  ui.drain();
  ui.layout();
  (void)ui.render(nullptr, 2);
  return ms(BenchClock::now() - t0);
}

// From the newest rows up to the oldest one screen a frame, as a visitor reads back: each
// frame moves the table, lets what landed in between run, lays out and draws at scale 2;
// then the same screen is drawn again as it stands, the still render the frame is held to.
Scroll scrollThrough(test::UiTestDriver& ui, Screen& s, int maxFrames) {
  auto* table = s.chat->tableView();
  const double screen = table->bounds().height();
  Scroll out;
  double views = 0;
  for (double y = table->contentOffset().y(); static_cast<int>(out.frameMs.size()) < maxFrames;) {
    y = std::max(0.0, y - screen);
    const auto t0 = BenchClock::now();
    const double c0 = threadCpuMs();
    table->setContentOffset({0, y});
    ui.drain();
    ui.layout();
    (void)ui.render(nullptr, 2);
    out.frameMs.push_back(ms(BenchClock::now() - t0));
    const double frameCpu = threadCpuMs() - c0;
    const auto t1 = BenchClock::now();
    const double c1 = threadCpuMs();
    ui.layout();
    (void)ui.render(nullptr, 2);
    out.stillMs.push_back(ms(BenchClock::now() - t1));
    const double stillCpu = threadCpuMs() - c1;
    out.frameRatio.push_back(out.stillMs.back() > 0 ? out.frameMs.back() / out.stillMs.back() : 0);
    out.cpuRatio.push_back(stillCpu > 0 ? frameCpu / stillCpu : 0);
    views += viewsPerShownRow(*table);
    out.mostViews = std::max(out.mostViews, viewsIn(*table));
    if (y <= 0) break;
  }
  out.viewsPerRow = out.frameMs.empty() ? 0 : views / double(out.frameMs.size());
  return out;
}

// Returns the allocator's bytes in use while the screen still shows what arrived.
std::int64_t liveIntoAScreen(BenchHttp& http, int count) {
  test::UiTestDriver ui;
  Screen s = open(ui);
  http.answerHistory(Json::array());
  ui.drain();
  for (int n = 0; n < count; ++n) {
    if (auto m = liveMessage(n)) {
      platform::NotificationCenter::defaultCenter().post(kKoxMessageReceivedNotification, m);
    }
    if (n % 50 == 49) {
      ui.drain();
      ui.layout();
      (void)ui.render(nullptr, 2);
    }
  }
  settle(ui);
  const std::int64_t open = heldBytes();
  close(ui, http, s);
  return open;
}

}  // namespace

int main(int argc, char** argv) {
  const bool smoke = argc > 1 && std::strcmp(argv[1], "--smoke") == 0;
  const int rows = smoke ? 600 : 10'000;
  const int prepend = smoke ? 100 : 1'000;
  const int live = smoke ? 600 : 10'000;
  const int shortHistory = 100;
  const int maxFrames = smoke ? 40 : 100'000;

  test::UiTestDriver::ensureApplication();
  platform::testing::TempDir sandbox;
  BenchHttp http;
  platform::HttpClient::setShared(&http);
  auto& save = OnlineDataSave::shareOnlineDataSave();
  save.saveOnlineUrl("https://cs.example.com");
  save.saveAccessId("access-1");
  save.saveEnterpriseId("ent-1");
  save.saveVisitorId("visitor-1");
  save.saveEndpointId("endpoint-1");
  save.saveMainUniqueId("mu-1");
  save.saveAppSetting(R"({"investigation":{"welcome":"请评价"}})");
  NoxMediaManager::sharedManager().resetForTesting();
  storePictures(rows + prepend);

  Figures f;
  {
    test::UiTestDriver ui;
    // A short history first: fonts, the bundle's pictures and the caches are warm after it,
    // and it gives the views a screen keeps for few rows.
    {
      Screen s = open(ui);
      loadHistory(ui, http, s, records(rows + prepend, shortHistory, kNewestRecord));
      settle(ui);
      f.viewsPerRowShort = scrollThrough(ui, s, maxFrames).viewsPerRow;
      close(ui, http, s);
    }

    Screen s = open(ui);
    f.loadMs = loadHistory(ui, http, s, records(prepend, rows, kNewestRecord));
    settle(ui);
    const Scroll scroll = scrollThrough(ui, s, maxFrames);
    f.frames = static_cast<int>(scroll.frameMs.size());
    f.frameMedian = percentile(scroll.frameMs, 0.5);
    f.frameP99 = percentile(scroll.frameMs, 0.99);
    f.stillMedian = percentile(scroll.stillMs, 0.5);
    f.ratioMedian = percentile(scroll.frameRatio, 0.5);
    f.ratioP99 = percentile(scroll.frameRatio, 0.99);
    f.cpuRatioMedian = percentile(scroll.cpuRatio, 0.5);
    f.cpuRatioP99 = percentile(scroll.cpuRatio, 0.99);
    f.viewsPerRow = scroll.viewsPerRow;
    f.mostViews = scroll.mostViews;
    settle(ui);

    // Older records paged in on top, from the pull at the top of the history.
    const std::int64_t older = kNewestRecord - static_cast<std::int64_t>(rows) * 60'000;
    s.chat->loadMore();
    ui.drain();
    {
      const auto t0 = BenchClock::now();
      if (!http.answerHistory(records(0, prepend, older))) std::printf("  (no pull was asked)\n");
      ui.drain();
      ui.layout();
      (void)ui.render(nullptr, 2);
      f.prependMs = ms(BenchClock::now() - t0);
    }
    settle(ui);
    {
      const auto t0 = BenchClock::now();
      s.chat->tableView()->reloadData();
      ui.layout();
      (void)ui.render(nullptr, 2);
      f.reloadMs = ms(BenchClock::now() - t0);
    }
    const std::size_t shown = s.chat->dataSource().size();
    close(ui, http, s);

    // The same page on a fresh screen.
    Screen fresh = open(ui);
    f.freshPageMs = loadHistory(ui, http, fresh, records(0, prepend, older));
    close(ui, http, fresh);
    std::printf("history rows shown: %zu after the prepend\n", shown);
  }

  // Live messages into a screen that then closes: once briefly, so what the first messages
  // leave for good (decoders' tables, the emoji pictures) is there before the start is read.
  liveIntoAScreen(http, std::min(live, 200));
  const std::int64_t start = heldBytes();
  f.heldOpenMb = double(liveIntoAScreen(http, live)) / (1 << 20);
  const std::int64_t after = heldBytes();
  f.heldStartMb = double(start) / (1 << 20);
  f.heldAfterMb = double(after) / (1 << 20);
  platform::HttpClient::setShared(nullptr);

  std::printf("history of %d rows shown by a fresh screen:  %.1f ms\n", rows, f.loadMs);
  std::printf(
      "scroll, one screen per frame, scale 2:       median %.3f ms, p99 %.3f ms (%d frames)\n",
      f.frameMedian, f.frameP99, f.frames);
  std::printf(
      "the same screen drawn still:                 median %.3f ms; frame / still: median "
      "%.2f, p99 %.2f\n",
      f.stillMedian, f.ratioMedian, f.ratioP99);
  std::printf("the same in the main thread's CPU time:      frame / still: median %.2f, p99 %.2f\n",
              f.cpuRatioMedian, f.cpuRatioP99);
  std::printf(
      "views the table holds per row it shows:      %.1f (%.1f with %d rows of history; at most "
      "%d in its tree)\n",
      f.viewsPerRow, f.viewsPerRowShort, shortHistory, f.mostViews);
  std::printf("prepend of %d older rows:                  %.1f ms\n", prepend, f.prependMs);
  std::printf("the same page loaded by a fresh screen:      %.1f ms\n", f.freshPageMs);
  std::printf("the table's reload of every row:                %.1f ms\n", f.reloadMs);
  std::printf(
      "allocator bytes in use: %.1f MB before, %.1f MB with %d live messages shown, %.1f MB "
      "after the close\n",
      f.heldStartMb, f.heldOpenMb, live, f.heldAfterMb);
  std::printf("scroll frame median (ms)\t%.3f\n", f.frameMedian);
  std::printf("scroll frame p99 (ms)\t%.3f\n", f.frameP99);
  std::printf("still render median (ms)\t%.3f\n", f.stillMedian);
  std::printf("scroll frame vs still median\t%.3f\n", f.ratioMedian);
  std::printf("scroll frame vs still p99\t%.3f\n", f.ratioP99);
  std::printf("scroll frame vs still cpu median\t%.3f\n", f.cpuRatioMedian);
  std::printf("scroll frame vs still cpu p99\t%.3f\n", f.cpuRatioP99);
  std::printf("views per visible row\t%.2f\t%.2f\n", f.viewsPerRow, f.viewsPerRowShort);
  std::printf("prepend vs fresh page (ms)\t%.1f\t%.1f\n", f.prependMs, f.freshPageMs);
  std::printf("held memory after close (MB)\t%.2f\t%.2f\n", f.heldAfterMb, f.heldStartMb);
  return 0;
}
