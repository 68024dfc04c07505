// Memory of the real conversation screen with media rows, offscreen at scale 2: the media
// come from an in-process HTTP server through the real HTTP client (to files, as the rows
// fetch them), everything else from a fake that answers the history with nothing. Three
// rounds, each on a fresh screen that is then closed: animated pictures (GIF and WebP),
// large pictures (2000 x 2000 JPEG and PNG, each different) and video rows (each still read
// from its video). For each round it prints the resident memory and the allocator's bytes in
// use before the screen opened, once every row was shown (scrolled through a screen at a
// time, its media fetched and drawn), and after the close; and the kit's budget of decoded
// pictures. Figures only: nothing is asserted.
//   kit_chat_memory_bench          100 animated, 200 large pictures, 100 videos
//   kit_chat_memory_bench --smoke  a short pass of each
#ifndef CPPHTTPLIB_OPENSSL_SUPPORT
#define CPPHTTPLIB_OPENSSL_SUPPORT
#endif
#include <httplib.h>
#include <malloc.h>
#include <webp/encode.h>
#include <webp/mux.h>

#include <QImage>
#include <QPainter>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "OvraClientKit/Base/OvraBaseTableView.h"
#include "OvraClientKit/Chat/Model/KoxMessageFrame.h"
#include "OvraClientKit/Chat/Model/KoxMessageModel.h"
#include "OvraClientKit/Chat/Model/KoxNoxMessage.h"
#include "OvraClientKit/Chat/Tool/NoxMediaManager.h"
#include "OvraClientKit/Chat/ViewController/OvraCustomerChatVC.h"
#include "OvraClientKit/Src/OvraClientKit.h"
#include "OvraClientLib/OnLine/OnLineMessage/OnlineMessageDecoder.h"
#include "OvraClientLib/OnLine/OnlineRequest/OnlineDataSave.h"
#include "OvraClientLib/Src/Message/OvraMessage.h"
#include "platform/foundation/Json.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/WorkerPool.h"
#include "platform/media/image/AnimatedImagePlayer.h"
#include "platform/media/image/ImageLoadingService.h"
#include "platform/net/CurlHttpClient.h"
#include "platform/net/Http.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/TableView.h"
#include "tests/support/media-video/MediaTestSupport.h"
#include "tests/support/media/ImageFixtures.h"
#include "tests/support/ui/UiTestDriver.h"
#include "tests/unit/foundation/TempDir.h"

namespace {

using namespace ovra;
using namespace std::chrono_literals;
using platform::Json;
namespace fx = test::fixtures;

const std::string kHistoryPath = "/api/app/chat_record/list";
// Serves both as the server's route and as the mark by which BenchHttp recognises media requests,
// so the two cannot drift apart.
const std::string kFilePath = "/api/app/message/file";

// --- Media made here ------------------------------------------------------------------------

QImage scene(int w, int h, int n) {
  // n changes the sky colours, the line slopes and the number drawn, so pictures with different n
  // do not share content. For n = 10 the hues are 370 % 360 = 10 at the top and 490 % 360 = 130 at
  // the bottom.
  QImage picture(w, h, QImage::Format_RGB32);
  QPainter p(&picture);
  QLinearGradient sky(0, 0, 0, h);
  sky.setColorAt(0, QColor::fromHsv(n * 37 % 360, 90, 240));
  sky.setColorAt(1, QColor::fromHsv((n * 37 + 120) % 360, 160, 120));
  p.fillRect(picture.rect(), sky);
  p.setBrush(QColor(250, 210, 80));
  p.drawEllipse(QPoint(w * 3 / 4, h / 4), w / 10, w / 10);
  // Sizes scale with the width but have a floor: a 240-pixel picture gets a 1-pixel pen, a
  // 2000-pixel one gets 10.
  p.setPen(QPen(Qt::white, std::max(1, w / 200)));
  // Both ends stay in the lower half, as each step factor is at most 39 of 80. With h = 2000, n =
  // 5 and i = 10 the line runs from 1250 on the left to 1000 + 35 * 2000 / 80 = 1875 on the right.
  for (int i = 0; i < 40; ++i)
    p.drawLine(0, h / 2 + i * h / 80, w, h / 2 + (i * 7 + n) % 40 * h / 80);
  p.setFont(QFont("Sans", std::max(8, w / 10)));
  p.drawText(picture.rect(), Qt::AlignCenter, QString::number(n));
  return picture;
}

// Draws a board of 15-pixel squares in 16 colours that moves 10 pixels to the left with each
// frame. 24 frames of 8 hundredths of a second make a loop of 1.92 s. At four bytes a pixel one
// decoded frame is 230,400 bytes and the whole loop about 5.3 MB, far more than the palette
// indices suggest.
std::string gifOf(int n) {
  fx::GifSpec spec{240, 240, {}, {}, 0};
  for (int c = 0; c < 16; ++c)
    spec.palette.push_back(QColor::fromHsv((n * 23 + c * 22) % 360, 200, 230));
  for (int f = 0; f < 24; ++f) {
    fx::GifFrameSpec frame;
    frame.rect = QRect(0, 0, 240, 240);
    frame.delayCs = 8;
    frame.indices.resize(std::size_t{240} * 240);
    // Indices are stored row by row and wrap at the palette's 16 entries: x = 30, y = 15 in frame
    // 3 gives 60 / 15 + 15 / 15 = 5.
    for (int y = 0; y < 240; ++y) {
      for (int x = 0; x < 240; ++x)
        frame.indices[y * 240 + x] = (unsigned char)(((x + f * 10) / 15 + y / 15) % 16);
    }
    spec.frames.push_back(std::move(frame));
  }
  return fx::gif(spec);
}

// Matches the GIF in size, frame count and pace, 24 frames 80 ms apart, so the two kinds put a
// similar load on the player. Unlike the GIF, each frame is a full scene of its own.
std::string webpAnimationOf(int n) {
  WebPAnimEncoderOptions options;
  WebPAnimEncoderOptionsInit(&options);
  WebPAnimEncoder* encoder = WebPAnimEncoderNew(240, 240, &options);
  WebPConfig config;
  WebPConfigInit(&config);
  config.quality = 70;
  int timestamp = 0;
  for (int f = 0; f < 24; ++f) {
    // The import below reads bytes in the order R, G, B, A, which is what this format guarantees.
    // The seed n * 100 + f keeps the frames of different pictures apart: n = 3 uses 300 to 323.
    QImage frame = scene(240, 240, n * 100 + f).convertToFormat(QImage::Format_RGBA8888);
    WebPPicture picture;
    WebPPictureInit(&picture);
    picture.width = 240;
    picture.height = 240;
    WebPPictureImportRGBA(&picture, frame.constBits(), int(frame.bytesPerLine()));
    WebPAnimEncoderAdd(encoder, &picture, timestamp, &config);
    WebPPictureFree(&picture);
    timestamp += 80;
  }
  // A null frame closes the animation. Its timestamp, 24 * 80 = 1920, tells the encoder when the
  // last frame ends, which no later frame would otherwise show.
  WebPAnimEncoderAdd(encoder, nullptr, timestamp, nullptr);
  WebPData data;
  WebPDataInit(&data);
  WebPAnimEncoderAssemble(encoder, &data);
  // Copied out first, because WebPDataClear frees the buffer that data points to.
  std::string out(reinterpret_cast<const char*>(data.bytes), data.size);
  WebPDataClear(&data);
  WebPAnimEncoderDelete(encoder);
  return out;
}

// --- The service: media from a real server, the rest from a fake ----------------------------

class MediaServer {
 public:
  MediaServer() {
    // Runs on the server's threads while the benchmark fills or clears files_ on its own. Only the
    // lookup holds the lock; the shared pointer then keeps the bytes alive during the reply, even
    // if clear() drops the entry meanwhile.
    server_.Get(kFilePath, [this](const httplib::Request& req, httplib::Response& res) {
      std::shared_ptr<const std::string> bytes;
      {
        std::lock_guard lock(mutex_);
        auto it = files_.find(req.get_param_value("fileKey"));
        if (it != files_.end()) bytes = it->second;
      }
      if (!bytes) {
        res.status = 404;
        return;
      }
      res.set_content(*bytes, "application/octet-stream");
    });
    // Bound before the thread starts, so port_ is final by the time base() or the server thread
    // can use it.
    port_ = server_.bind_to_any_port("127.0.0.1");
    thread_ = std::thread([this] { server_.listen_after_bind(); });
  }
  ~MediaServer() {
    // stop() has to come first: the thread sits in listen_after_bind() until then, and join()
    // would wait for ever.
    server_.stop();
    thread_.join();
  }
  void put(const std::string& key, std::shared_ptr<const std::string> bytes) {
    std::lock_guard lock(mutex_);
    files_[key] = std::move(bytes);
  }
  // The server shares the process with the screen being measured, so its encoded files count in
  // the memory figures. Dropping them after a round keeps them out of the next one.
  void clear() {
    std::lock_guard lock(mutex_);
    files_.clear();
  }
  std::string base() const { return "http://127.0.0.1:" + std::to_string(port_); }

 private:
  httplib::Server server_;
  std::thread thread_;
  int port_ = 0;
  std::mutex mutex_;
  std::map<std::string, std::shared_ptr<const std::string>> files_;
};

// Media requests go to the real client; the history is answered with nothing, the rest wait.
class BenchHttp : public platform::HttpClient {
 public:
  platform::HttpRequestId send(platform::HttpRequest request,
                               platform::HttpCompletion completion) override {
    // Media is matched first; this request gets a real id from the curl client, whereas the
    // answers below all return 0.
    if (isMedia(request)) return curl_.send(std::move(request), std::move(completion));
    if (request.url.find(kHistoryPath) != std::string::npos) {
      platform::HttpResponse r;
      r.status = 200;
      r.body = Json{{"status", 200}, {"message", "ok"}, {"result", Json::array()}}.dump();
      // Posted rather than called at once, so send() has returned before its completion runs, as
      // with a real request.
      platform::MainQueue::current().post([completion, r] { completion(r); });
    }
    // Other requests are left without an answer: their completion is dropped and never called.
    return 0;
  }
  platform::HttpRequestId download(platform::HttpRequest request, std::filesystem::path to,
                                   platform::HttpCompletion completion) override {
    if (isMedia(request))
      return curl_.download(std::move(request), std::move(to), std::move(completion));
    return HttpClient::download(std::move(request), std::move(to), std::move(completion));
  }
  void cancel(platform::HttpRequestId id) override {
    // 0 is what send() returns for requests that never reached the curl client, so there is
    // nothing to cancel for it.
    if (id != 0) curl_.cancel(id);
  }

 private:
  static bool isMedia(const platform::HttpRequest& r) {
    return r.url.find(kFilePath) != std::string::npos;
  }
  platform::CurlHttpClient curl_;
};

// Passes the payload through the real decoder, so type and content are what a live chatMessage
// would produce. The callers use messageType 2 for pictures and 4 for videos. Returns null when
// the decoder rejects the payload. id has to differ between messages, since the UUID is derived
// from it too.
std::shared_ptr<OvraMessage> mediaMessage(int messageType, const std::string& key,
                                          const std::string& name, const std::string& id) {
  Json payload{{"type", "event"},        {"event", "chatMessage"}, {"messageType", messageType},
               {"content", ""},          {"senderType", "1"},      {"sender", "agent-7"},
               {"sendName", "客服小欧"}, {"fileKey", key},         {"fileName", name}};
  auto decoded = OnlineMessageDecoder::decodeChatMessage(payload, payload.dump());
  if (!decoded) return nullptr;
  // Static, so that times keep rising by 1000 per message across rounds and no two messages share
  // one.
  static std::int64_t clock = 1'765'800'000'000;
  clock += 1000;
  return std::make_shared<OvraMessage>("uuid-" + id, id, decoded->type, "agent-7", "visitor-1",
                                       decoded->content, 3, 2, static_cast<double>(clock));
}

// --- Memory -----------------------------------------------------------------------------------

double residentMb() {
  // The kernel gives this line in kB. stod skips the leading blanks and stops at the unit, so
  // "VmRSS:  204800 kB" yields 204800 / 1024 = 200. Without such a line the result is 0.
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("VmRSS:", 0) == 0) return std::stod(line.substr(6)) / 1024.0;
  }
  return 0;
}

double allocatedMb() {
  // uordblks covers blocks in use inside the heap arenas and hblkhd those mapped on their own.
  // Large buffers such as decoded pictures can land in the second group, so the sum needs both.
  const struct mallinfo2 info = ::mallinfo2();
  return double(info.uordblks + info.hblkhd) / (1 << 20);
}

// Resident memory includes pages the allocator has freed but not returned to the system, so
// comparing the two tells kept pages from objects still alive.
struct Sample {
  double resident = 0, allocated = 0;
  static Sample now() { return {residentMb(), allocatedMb()}; }
};

// --- One round ---------------------------------------------------------------------------------

struct Round {
  std::string name;
  int rows = 0;
  Sample before, shown, closed;
  // Compared with rows in the output: a lower number means that the memory figures were taken with
  // media missing.
  int withMedia = 0;
  double keptShownMb = 0, keptClosedMb = 0;  // the budget's decoded pictures
  std::size_t playingShown = 0, playingClosed = 0;
};

// For a video the file alone is not enough; the row counts once a still with a width has been read
// from it. Other kinds count as soon as they have a local path.
bool mediaArrived(const KoxMessageFrame& row) {
  const auto& model = *row.model();
  if (model.message->type == TypeVideo) return model.stillWidth > 0;
  return !model.mediaPath.empty();
}

// From the first row to the last one screen a step: each step waits (bounded by real time, to
// catch a hang only) until the rows on screen have their media, then lays out and draws.
int scrollThrough(test::UiTestDriver& ui, OvraCustomerChatVC& chat) {
  auto* table = chat.tableView();
  const double screen = table->bounds().height();
  table->setContentOffset({0, 0});
  for (double y = 0;; y += screen) {
    // The offset is clamped so that the last step ends flush with the content. With a 2500-high
    // table and an 800-high screen the offsets are 0, 800, 1600 and 1700. The height is read again
    // at each step, so a table that changes size is followed.
    table->setContentOffset(
        {0, std::min(y, std::max(0.0, table->contentSize().height() - screen))});
    ui.layout();
    // The limit applies to each step, not to the whole scroll. When it passes, the loop goes on,
    // and rows without media show up as a shortfall in the count at the end.
    const auto deadline = std::chrono::steady_clock::now() + 60s;
    while (std::chrono::steady_clock::now() < deadline) {
      bool all = true;
      for (const auto& path : table->indexPathsForVisibleRows()) {
        // Visible rows are looked up by index, so dataSource() must hold one entry per table row.
        all = all && mediaArrived(*chat.dataSource()[std::size_t(path.row)]);
      }
      if (all) break;
      (void)ui.pumpUntil([] { return false; }, 20ms);
      // The pump above gives the server and worker threads 20 ms of real time; this moves the
      // driver's own clock, on which the screen's timers depend.
      ui.advance(50ms);
      ui.layout();
    }
    (void)ui.settle();
    ui.advance(200ms);  // animations step a few frames
    ui.layout();
    (void)ui.render(nullptr, 2);
    if (y + screen >= table->contentSize().height()) break;
  }
  int n = 0;
  // Counts over the whole list, not just the rows on screen, and by their state now that the
  // scroll is finished.
  for (const auto& row : chat.dataSource()) n += mediaArrived(*row) ? 1 : 0;
  return n;
}

Round run(test::UiTestDriver& ui, const std::string& name,
          const std::vector<std::shared_ptr<OvraMessage>>& messages) {
  Round round;
  round.name = name;
  round.rows = int(messages.size());
  // Read before the screen exists but after the caller has made the messages and stored their
  // files, so the encoded media is in all three samples and cancels out when they are compared.
  round.before = Sample::now();
  auto chat = std::make_shared<OvraCustomerChatVC>();
  auto nav = std::make_shared<platform::NavigationController>(
      std::make_shared<platform::ViewController>());
  ui.setRootViewController(nav);
  nav->pushViewController(chat, false);
  // The screen must be up before the messages are posted, since a notification reaches only those
  // already observing. This also lets the empty history answer arrive first.
  ui.drain();
  for (const auto& m : messages) {
    platform::NotificationCenter::defaultCenter().post(kKoxMessageReceivedNotification, m);
  }
  ui.drain();
  ui.layout();
  round.withMedia = scrollThrough(ui, *chat);
  round.shown = Sample::now();
  auto& loader = platform::media::ImageLoadingService::shared();
  round.keptShownMb = double(loader.memoryBytes()) / (1 << 20);
  round.playingShown = platform::media::AnimatedImagePlayer::playingCount();
  // Watches the screen without keeping it alive, to tell below whether the close really released
  // it.
  std::weak_ptr<OvraCustomerChatVC> gone = chat;
  // Each strong reference held here is dropped in turn: the navigation stack, the two locals and
  // the driver's root. Settling and moving the clock on afterwards lets delayed work that still
  // holds the screen finish before the sample.
  nav->setViewControllers({}, false);
  chat.reset();
  nav.reset();
  ui.setRootViewController(std::make_shared<platform::ViewController>());
  (void)ui.settle();
  ui.advance(1s);
  (void)ui.settle();
  // Reported without stopping the run; the closed figures then still include the screen.
  if (!gone.expired()) std::printf("  (the screen outlived its close)\n");
  round.closed = Sample::now();
  // The loader is shared by all rounds and is not emptied here, so pictures it keeps after a close
  // also count in the next round's first sample.
  round.keptClosedMb = double(loader.memoryBytes()) / (1 << 20);
  round.playingClosed = platform::media::AnimatedImagePlayer::playingCount();
  return round;
}

}  // namespace

int main(int argc, char** argv) {
  // Recognised as the first argument only; anything else runs the full pass.
  const bool smoke = argc > 1 && std::strcmp(argv[1], "--smoke") == 0;
  const int animated = smoke ? 10 : 100;
  const int large = smoke ? 10 : 200;
  const int videos = smoke ? 10 : 100;

  // Comes before the first picture is drawn, because Qt needs an application object for text and
  // fonts.
  test::UiTestDriver::ensureApplication();
  platform::testing::TempDir sandbox;
  MediaServer server;
  BenchHttp http;
  // Only the address is registered, so http has to outlive its use; the registration is taken back
  // before main returns.
  platform::HttpClient::setShared(&http);
  auto& save = OnlineDataSave::shareOnlineDataSave();
  // Sends the kit's media requests to the local server; the ids after it stand for a visitor
  // session already set up.
  save.saveOnlineUrl(server.base());
  save.saveAccessId("access-1");
  save.saveEnterpriseId("ent-1");
  save.saveVisitorId("visitor-1");
  save.saveEndpointId("endpoint-1");
  save.saveMainUniqueId("mu-1");
  save.saveAppSetting(R"({"investigation":{"welcome":"请评价"}})");
  NoxMediaManager::sharedManager().resetForTesting();

  std::vector<Round> rounds;
  {
    // Lives in an inner block so that the driver and its last screen are gone before the shared
    // HTTP client is unregistered.
    test::UiTestDriver ui;
    // A first screen with a few of each kind: fonts, decoders and the bundle are warm after it.
    {
      // Without this round the first measured one would also be charged for one-time loading. Its
      // result is left out of the table.
      std::vector<std::shared_ptr<OvraMessage>> warm;
      server.put("warm.gif", std::make_shared<const std::string>(gifOf(0)));
      server.put("warm.jpg", std::make_shared<const std::string>(fx::jpeg(scene(800, 600, 0))));
      for (int i = 0; i < 3; ++i) {
        warm.push_back(mediaMessage(2, "warm.gif", "w.gif", "warm-g" + std::to_string(i)));
        warm.push_back(mediaMessage(2, "warm.jpg", "w.jpg", "warm-j" + std::to_string(i)));
      }
      (void)run(ui, "warm-up", warm);
    }

    std::vector<std::shared_ptr<OvraMessage>> messages;
    for (int i = 0; i < animated; ++i) {
      // Even numbers are GIF and odd ones WebP, so 100 pictures split into 50 of each.
      const bool gif = i % 2 == 0;
      const std::string key = "anim/" + std::to_string(i) + (gif ? ".gif" : ".webp");
      server.put(key, std::make_shared<const std::string>(gif ? gifOf(i) : webpAnimationOf(i)));
      messages.push_back(
          mediaMessage(2, key, gif ? "a.gif" : "a.webp", "anim-" + std::to_string(i)));
    }
    rounds.push_back(
        run(ui, std::to_string(animated) + " animated pictures (GIF, WebP)", messages));
    server.clear();

    messages.clear();
    for (int i = 0; i < large; ++i) {
      const bool png = i % 2 == 1;
      // Released at the end of each turn, so only the encoded file stays. Decoded, one picture
      // takes 2000 * 2000 * 4 = 16,000,000 bytes; 200 of them would need 3.2 GB, which is why this
      // round shows whether the budget holds.
      const QImage picture = scene(2000, 2000, i);
      const std::string key = "large/" + std::to_string(i) + (png ? ".png" : ".jpg");
      server.put(
          key, std::make_shared<const std::string>(png ? fx::png(picture) : fx::jpeg(picture, 90)));
      messages.push_back(
          mediaMessage(2, key, png ? "p.png" : "p.jpg", "large-" + std::to_string(i)));
    }
    rounds.push_back(
        run(ui, std::to_string(large) + " large pictures (2000x2000 JPEG, PNG)", messages));
    server.clear();

    messages.clear();
    const std::string clipPath = (sandbox.path() / "clip.mp4").string();
    test::ClipSpec spec;
    spec.width = 320;
    spec.height = 240;
    spec.frames = 24;
    spec.audio = false;
    // A failure is only reported. The clip is then read as empty, the rows get no still, and the
    // count of rows with media shows it.
    if (!test::writeClip(ui.queue(), clipPath, spec)) std::printf("  (no clip written)\n");
    auto clip = std::make_shared<const std::string>(platform::readFile(clipPath).valueOr(""));
    for (int i = 0; i < videos; ++i) {
      const std::string key = "video/" + std::to_string(i) + ".mp4";
      // One buffer serves all the keys, so the server's share does not grow with the number of
      // rows, while the different keys still make each row a separate file to the client.
      server.put(key, clip);
      messages.push_back(mediaMessage(4, key, "v.mp4", "video-" + std::to_string(i)));
    }
    rounds.push_back(run(ui, std::to_string(videos) + " video rows", messages));
  }
  // Has to happen while http still exists, as the shared pointer would otherwise refer to a
  // destroyed object.
  platform::HttpClient::setShared(nullptr);

  const auto& loader = platform::media::ImageLoadingService::shared();
  std::printf("budget of decoded pictures: %.0f MB\n",
              double(loader.memoryBudgetBytes()) / (1 << 20));
  std::printf("%-44s %8s %8s %8s   %8s %8s %8s   %s\n", "round", "RSS0", "RSSshown", "RSSclose",
              "heap0", "heapshown", "heapclose", "rows with media");
  for (const Round& r : rounds) {
    std::printf("%-44s %8.1f %8.1f %8.1f   %8.1f %8.1f %8.1f   %d/%d\n", r.name.c_str(),
                r.before.resident, r.shown.resident, r.closed.resident, r.before.allocated,
                r.shown.allocated, r.closed.allocated, r.withMedia, r.rows);
  }
  for (const Round& r : rounds) {
    std::printf(
        "  %s: budget holds %.1f MB shown, %.1f MB closed; %zu animations playing shown, %zu "
        "closed\n",
        r.name.c_str(), r.keptShownMb, r.keptClosedMb, r.playingShown, r.playingClosed);
  }
  // Repeats the resident figures separated by tabs, a form easier to parse than the aligned table
  // above.
  for (const Round& r : rounds) {
    std::printf("%s: resident MB before, shown, closed\t%.1f\t%.1f\t%.1f\n", r.name.c_str(),
                r.before.resident, r.shown.resident, r.closed.resident);
  }
  return 0;
}
