// Pictures and voices of rows on a recording HTTP client: one fetch per message id, to a file
// and up to the media limit, a few at once and the rows on screen first, none for blank or
// refused ids, non-web addresses or a stored voice; each kind of picture is stored as its row
// reads it, its decode out of the one decoded-picture budget; error pages, empty or stalled
// replies and what is no picture are not stored and are asked for again when the row shows
// next; closing the chat or a memory warning stops every download.
#include <gtest/gtest.h>

#include <QImage>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <numeric>
#include <string>
#include <vector>

#include "OvraClientKit/Base/OvraBaseTableView.h"
#include "OvraClientKit/Chat/Model/KoxMediaFetch.h"
#include "OvraClientKit/Chat/Model/KoxMessageFrame.h"
#include "OvraClientKit/Chat/Model/KoxMessageModel.h"
#include "OvraClientKit/Chat/Model/KoxNoxMessage.h"
#include "OvraClientKit/Chat/Model/KoxRowLimits.h"
#include "OvraClientKit/Chat/Tool/NoxFileTool.h"
#include "OvraClientKit/Chat/Tool/NoxMediaManager.h"
#include "OvraClientKit/Chat/Tool/NoxRowMediaFiles.h"
#include "OvraClientKit/Chat/View/cell/NoxChatMessageBaseCell.h"
#include "OvraClientKit/Chat/ViewController/OvraChatMediaDownloads.h"
#include "OvraClientKit/Chat/ViewController/OvraCustomerChatVC.h"
#include "OvraClientLib/OnLine/OnlineRequest/OnlineDataSave.h"
#include "platform/foundation/Paths.h"
#include "platform/media/image/ImageFormat.h"
#include "platform/media/image/ImageLoadingService.h"
#include "platform/net/Http.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/ScreenProfile.h"
#include "tests/support/media/ImageFixtures.h"
#include "tests/support/media/VoiceWav.h"
#include "tests/support/net/TricklingHttp.h"
#include "tests/support/ui/UiTestDriver.h"
#include "tests/ui/kit-chat/ChatCellFixtures.h"
#include "tests/ui/kit-rows/RowFixtures.h"
#include "tests/unit/kit-values/KitTestSupport.h"

namespace ovra {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr std::size_t kKiB = 1024;

class MediaHttp : public platform::HttpClient {
 public:
  struct Call {
    platform::HttpRequest request;
    platform::HttpCompletion completion;
  };
  std::vector<Call> calls;
  int cancelled = 0;
  platform::HttpRequestId send(platform::HttpRequest r, platform::HttpCompletion c) override {
    calls.push_back({std::move(r), std::move(c)});
    return calls.size();
  }
  void cancel(platform::HttpRequestId id) override {
    if (id == 0 || id > calls.size() || !calls[id - 1].completion) return;
    ++cancelled;
    platform::HttpResponse r;
    r.cancelled = true;
    r.error = "cancelled";
    auto done = std::move(calls[id - 1].completion);
    calls[id - 1].completion = {};
    done(r);
  }
  int pending() const {
    int n = 0;
    for (const auto& c : calls) n += c.completion ? 1 : 0;
    return n;
  }
  int count(const std::string& url) const {
    int n = 0;
    for (const auto& c : calls) n += c.request.url == url;
    return n;
  }
  void reply(std::size_t index, long status, std::string body, bool stalled = false) {
    platform::HttpResponse r;
    r.status = status;
    r.body = std::move(body);
    if (stalled) {
      r.error = "Timeout was reached: Operation too slow";
      r.timedOut = true;
    }
    auto done = std::move(calls.at(index).completion);
    calls[index].completion = {};
    ASSERT_TRUE(done);
    done(r);
  }
};

class ChatDownloadsTest : public ::testing::Test {
 protected:
  ChatDownloadsTest() : ChatDownloadsTest(platform::ScreenProfile::main().size()) {}
  explicit ChatDownloadsTest(QSizeF window) : ui(window) {}
  void SetUp() override {
    platform::HttpClient::setShared(&http);
    NoxMediaManager::sharedManager().resetForTesting();
    auto& save = OnlineDataSave::shareOnlineDataSave();
    save.saveVisitorId("visitor-1");
    test::quietCellHooks();
    chat = std::make_shared<OvraCustomerChatVC>();
    nav = test::pushChat(ui, chat);
    http.calls.clear();  // the screen's own start-up requests
  }
  void TearDown() override { test::closeChat(ui, nav, chat); }
  // A picture row laid out at picSize until its picture came, when given.
  std::shared_ptr<KoxMessageFrame> add(std::string_view kind, const std::string& id,
                                       const std::string& url, QSizeF picSize = {}) {
    auto a = test::rowArgs(kind, std::string(kind == TypeVoice ? "[语音]" : "[图片]"), false);
    a.msgId = id;
    a.urlPath = url;
    if (!picSize.isEmpty()) a.picSize = picSize;
    auto row = test::row(a);
    chat->addObject(row, false, false);
    return row;
  }
  void show(std::size_t row) {
    (void)chat->cellForRowAtIndexPath(*chat->tableView(),
                                      platform::IndexPath::forRow(static_cast<int>(row), 0));
  }
  // The rows on screen, in order, once the table was laid out.
  std::vector<int> onScreen() {
    ui.layout();
    std::vector<int> rows;
    for (const auto& path : chat->tableView()->indexPathsForVisibleRows()) rows.push_back(path.row);
    std::sort(rows.begin(), rows.end());
    return rows;
  }
  void scrollToRow(int row, platform::TableViewScrollPosition at) {
    chat->tableView()->scrollToRowAtIndexPath(platform::IndexPath::forRow(row, 0), at, false);
    ui.layout();
    ui.drain();
  }
  void saveShot(const char* state) {
    ui.layout();
    ASSERT_TRUE(ui.saveScreenshot("chat-downloads", state));
  }
  // Moves the clock in steps of a quarter second, the worker pool settled before each.
  void runFor(platform::Duration d) { ASSERT_TRUE(ui.advanceWithWorkers(d, 250ms)); }

  test::UiTestDriver ui;
  test::ScopedSandbox sandbox;
  MediaHttp http;
  // Serves at rates on the virtual clock, for the tests that time downloads.
  test::TricklingHttp trickle;
  std::shared_ptr<platform::NavigationController> nav;
  std::shared_ptr<OvraCustomerChatVC> chat;
};

TEST_F(ChatDownloadsTest, APictureIsFetchedOncePerMessageIdAndStored) {
  const std::string url = "https://media.example.com/p.png";
  auto row = add(TypePic, "m-pic-1", url);
  show(0);
  show(0);
  ASSERT_EQ(http.count(url), 1);
  EXPECT_EQ(http.calls[0].request.maxBodyBytes, KoxRowLimits::kMaxMediaBytes);
  EXPECT_TRUE(chat->hasDownloadOperation("m-pic-1"));
  http.reply(0, 200, test::pngBytes(64, 48, QColor(30, 140, 90)));
  ASSERT_TRUE(ui.settle());
  EXPECT_FALSE(chat->hasDownloadOperation("m-pic-1"));
  EXPECT_TRUE(chat->hasDownloadFileData("m-pic-1"));
  EXPECT_EQ(row->model()->picWidth, 64);
  EXPECT_EQ(row->model()->picHeight, 48);
  // Laid out again for the picture's shape, not the square it had before its size was known.
  EXPECT_DOUBLE_EQ(row->picViewF.height(), 150);
  EXPECT_NEAR(row->picViewF.width(), 200, 0.5);
  EXPECT_EQ(fs::path(row->model()->mediaPath),
            platform::Paths::caches() / "Chat" / "MyPic" / "m-pic-1.jpg");
  EXPECT_TRUE(fs::exists(row->model()->mediaPath));
  show(0);
  EXPECT_EQ(http.count(url), 1);
}

TEST_F(ChatDownloadsTest, NothingIsFetchedForBlankOrRefusedIdsOrNonWebAddresses) {
  add(TypePic, "", "https://media.example.com/a.png");
  add(TypePic, "../escape", "https://media.example.com/b.png");
  add(TypePic, "m-ftp", "ftp://media.example.com/c.png");
  add(TypePic, "m-file", "file:///etc/passwd");
  for (std::size_t i = 0; i < 4; ++i) show(i);
  EXPECT_TRUE(http.calls.empty());
  show(2);
  EXPECT_TRUE(http.calls.empty()) << "a refused address is not tried again";
}

// What gives no picture leaves the row showing the failed picture (no file) and is asked for
// again the next time the row shows: an error page, an empty reply, one that stopped coming,
// a page that is no picture and a picture cut short.
TEST_F(ChatDownloadsTest, FailedOrUnusableRepliesAreAskedForAgainWhenTheRowShowsNext) {
  struct Case {
    const char* name;
    long status;
    std::string body;
    bool stalled;
  };
  const std::string jpeg = test::fixtures::jpeg(test::fixtures::quadrants(200, 120), 90);
  const Case cases[] = {{"error page", 404, "<html>not found</html>", false},
                        {"empty", 200, "", false},
                        {"server error", 500, "oops", false},
                        {"stalled", 0, "", true},
                        {"login page", 200, "<html><form>log in</form></html>", false},
                        {"cut short", 200, jpeg.substr(0, jpeg.size() / 2), false}};
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string id = "m-bad-" + std::to_string(n);
    const std::string url = "https://media.example.com/bad" + std::to_string(n) + ".png";
    auto row = add(TypePic, id, url);
    show(static_cast<std::size_t>(n));
    ASSERT_EQ(http.count(url), 1);
    EXPECT_EQ(http.calls.back().request.stallTimeout, KoxMediaFetch::kStallTimeout);
    http.reply(http.calls.size() - 1, c.status, c.body, c.stalled);
    ASSERT_TRUE(ui.settle());
    EXPECT_TRUE(row->model()->mediaPath.empty());
    EXPECT_FALSE(chat->hasDownloadOperation(id));
    EXPECT_TRUE(fs::is_empty(platform::Paths::caches() / "Chat" / "MyPic")) << "nothing stays";
    show(static_cast<std::size_t>(n));
    ASSERT_EQ(http.count(url), 2) << "asked again";
    http.reply(http.calls.size() - 1, 200, test::pngBytes(20, 10, QColor(30, 140, 90)));
    ASSERT_TRUE(ui.settle());
    EXPECT_EQ(fs::path(row->model()->mediaPath),
              platform::Paths::caches() / "Chat" / "MyPic" / (id + ".jpg"));
    fs::remove(row->model()->mediaPath);
    ++n;
  }
}

// Each kind is stored as the rows and the viewer read it, its size taken from its header
// (turned as its EXIF says); the bytes of a still go to the file untouched.
TEST_F(ChatDownloadsTest, EachKindOfPictureIsStoredWhereItsRowLooks) {
  namespace fx = test::fixtures;
  test::fixtures::GifSpec gif{40, 30, {Qt::red, Qt::blue}, {}, 0};
  gif.frames = {fx::solidGifFrame({0, 0, 40, 30}, 0), fx::solidGifFrame({0, 0, 40, 30}, 1)};
  struct Case {
    const char* name;
    std::string bytes;
    std::vector<std::string> files;  // in Chat/MyPic; the first is the row's mediaPath
    int width, height;
    bool asSent;  // the row's file holds the bytes as they came
  };
  const std::string jpeg = fx::jpeg(fx::quadrants(60, 20), 90, false, 6);
  const std::vector<Case> cases = {
      {"jpeg turned by its EXIF", jpeg, {"m-jpeg.jpg"}, 20, 60, true},
      {"png", test::pngBytes(64, 48, Qt::green), {"m-png.jpg"}, 64, 48, true},
      {"gif", fx::gif(gif), {"m-gif.gif", "m-gif.jpg"}, 40, 30, true},
      {"webp", fx::webp(fx::quadrants(30, 30), true), {"m-webp.jpg"}, 30, 30, false},
  };
  const fs::path myPic = platform::Paths::caches() / "Chat" / "MyPic";
  std::size_t i = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string id = c.files[0].substr(0, c.files[0].find('.'));
    auto row = add(TypePic, id, "https://media.example.com/" + id);
    show(i);
    http.reply(http.calls.size() - 1, 200, c.bytes);
    ASSERT_TRUE(ui.settle());
    EXPECT_EQ(fs::path(row->model()->mediaPath), myPic / c.files[0]);
    for (const auto& f : c.files) EXPECT_TRUE(fs::is_regular_file(myPic / f)) << f;
    EXPECT_FALSE(fs::exists(myPic / (id + ".download")));
    EXPECT_EQ(row->model()->picWidth, c.width);
    EXPECT_EQ(row->model()->picHeight, c.height);
    const auto stored = platform::readFile(myPic / c.files[0]);
    ASSERT_TRUE(stored);
    EXPECT_EQ(*stored == c.bytes, c.asSent);
    ++i;
  }
}

// A slow picture holds back no more than its own slot; a finished download hands its slot to
// the first asked for among the rows on screen, and only then to rows scrolled away.
TEST_F(ChatDownloadsTest, AFewDownloadsRunAtOnceTheRowsOnScreenFirst) {
  constexpr int kRows = 20;
  auto url = [](int i) { return "https://media.example.com/p" + std::to_string(i) + ".png"; };
  for (int i = 0; i < kRows; ++i) add(TypePic, "m-p" + std::to_string(i), url(i));
  for (int i = 0; i < kRows; ++i) show(static_cast<std::size_t>(i));
  const auto atOnce = OvraChatMediaDownloads::kMaxAtOnce;
  ASSERT_EQ(http.calls.size(), atOnce);
  for (std::size_t i = 0; i < atOnce; ++i) EXPECT_EQ(http.calls[i].request.url, url(int(i)));

  // The visitor reads the end of the conversation; the rows after the first few are on screen.
  auto* table = chat->tableView();
  table->scrollToRowAtIndexPath(platform::IndexPath::forRow(kRows - 1, 0),
                                platform::TableViewScrollPosition::Bottom, false);
  ui.layout();
  std::vector<int> onScreen;
  for (const auto& path : table->indexPathsForVisibleRows()) onScreen.push_back(path.row);
  std::sort(onScreen.begin(), onScreen.end());
  ASSERT_FALSE(onScreen.empty());
  ASSERT_GT(onScreen.front(), int(atOnce)) << "the rows asked for next are scrolled away";
  EXPECT_EQ(http.calls.size(), atOnce) << "showing queued rows again asks nothing more";

  // The first one is slow; the others finish and hand their slots on until all were asked.
  const std::string picture = test::pngBytes(10, 10, QColor(30, 140, 90));
  for (std::size_t next = 1; next < http.calls.size(); ++next) {
    http.reply(next, 200, picture);
    EXPECT_LE(http.pending(), int(atOnce));
  }
  ASSERT_EQ(http.calls.size(), std::size_t(kRows));
  std::vector<int> order;
  for (std::size_t c = atOnce; c < http.calls.size(); ++c) {
    for (int i = 0; i < kRows; ++i) {
      if (url(i) == http.calls[c].request.url) order.push_back(i);
    }
  }
  ASSERT_EQ(order.size(), std::size_t(kRows) - atOnce);
  const std::vector<int> first(order.begin(), order.begin() + long(onScreen.size()));
  EXPECT_EQ(first, onScreen) << "the rows on screen, in the order they were asked for";
  EXPECT_EQ(order[onScreen.size()], int(atOnce)) << "then the rows scrolled away";
  EXPECT_EQ(http.pending(), 1) << "the slow one is still coming";
  http.reply(0, 200, picture);
  ASSERT_TRUE(ui.settle());
  for (int i = 0; i < kRows; ++i) EXPECT_TRUE(chat->hasDownloadFileData("m-p" + std::to_string(i)));
}

// A memory warning stops every download and forgets them, so showing the rows asks again;
// closing the chat stops every download, and what waited for a turn is never asked for.
TEST_F(ChatDownloadsTest, AMemoryWarningOrClosingTheChatStopsEveryDownload) {
  for (int i = 0; i < 6; ++i) {
    add(TypePic, "m-c" + std::to_string(i), "https://media.example.com/c" + std::to_string(i));
  }
  for (std::size_t i = 0; i < 6; ++i) show(i);
  const int atOnce = int(OvraChatMediaDownloads::kMaxAtOnce);
  ASSERT_EQ(http.pending(), atOnce);
  chat->didReceiveMemoryWarning();
  EXPECT_EQ(http.cancelled, atOnce);
  EXPECT_EQ(http.pending(), 0);
  EXPECT_EQ(http.calls.size(), std::size_t(atOnce)) << "what waited is not asked for";
  for (std::size_t i = 0; i < 6; ++i) show(i);
  EXPECT_EQ(http.pending(), atOnce) << "asked again";

  const std::size_t asked = http.calls.size();
  std::weak_ptr<OvraCustomerChatVC> gone = chat;
  nav->setViewControllers({}, false);
  chat.reset();
  ui.drain();
  ASSERT_TRUE(gone.expired());
  EXPECT_EQ(http.cancelled, 2 * atOnce);
  EXPECT_EQ(http.pending(), 0);
  EXPECT_EQ(http.calls.size(), asked);
}

// Stills made of fetched WebP pictures are decoded within the one decoded-picture budget: a
// burst waits for room in it instead of decoding each at once.
TEST_F(ChatDownloadsTest, PicturesAreStoredWithinTheDecodedPictureBudget) {
  constexpr int kPictures = 12;
  const std::string webp = test::fixtures::webp(test::fixtures::quadrants(300, 300), true);
  OvraChatMediaDownloads::FetchedHeader header;
  header.picture = true;
  header.format = static_cast<int>(platform::media::ImageFormat::WebP);
  header.width = header.height = 300;
  header.frames = 1;
  header.fileBytes = webp.size();
  platform::media::ImageLoadingService::Options options;
  options.diskDirectory = sandbox.path() / "images";
  // Room for two at once beside nothing kept.
  options.memoryBudgetBytes = 2 * OvraChatMediaDownloads::storingCost(header) + 1000;
  platform::media::ImageLoadingService budget(http, options);
  platform::media::ImageLoadingService::setShared(&budget);
  for (int i = 0; i < kPictures; ++i) {
    add(TypePic, "m-w" + std::to_string(i), "https://media.example.com/w" + std::to_string(i));
    show(static_cast<std::size_t>(i));
  }
  for (std::size_t i = 0; i < http.calls.size(); ++i) http.reply(i, 200, webp);
  ASSERT_TRUE(ui.pumpUntil([&] {
    for (int i = 0; i < kPictures; ++i) {
      if (!chat->hasDownloadFileData("m-w" + std::to_string(i))) return false;
    }
    return true;
  }));
  EXPECT_EQ(budget.budgetedDecodes(), kPictures);
  EXPECT_LE(budget.peakHeldBytes(), options.memoryBudgetBytes);
  EXPECT_EQ(budget.reservedBytes(), 0u);
  nav->setViewControllers({}, false);
  chat.reset();
  ui.drain();
  platform::media::ImageLoadingService::setShared(nullptr);
}

TEST_F(ChatDownloadsTest, AStoredVoiceIsUsedWithItsLengthAndNoRequest) {
  struct Case {
    const char* id;
    int ms;
    std::int64_t shown;
  };
  const Case cases[] = {{"m-voice-short", 400, 1000}, {"m-voice-long", 1500, 1500}};
  std::size_t i = 0;
  for (const auto& c : cases) {
    const auto path = NoxFileTool::filePathWithName(c.id, "voice", "wav");
    ASSERT_TRUE(path);
    std::ofstream(*path, std::ios::binary) << test::voiceWav(c.ms);
    auto row = add(TypeVoice, c.id, "https://media.example.com/v.wav");
    show(i++);
    EXPECT_TRUE(http.calls.empty());
    EXPECT_NEAR(static_cast<double>(row->model()->message->voiceDuration),
                static_cast<double>(c.shown), 30.0)
        << c.id;
    EXPECT_EQ(row->model()->mediaPath, *path);
    // Laid out to that length, as the row of a voice just downloaded is.
    ASSERT_TRUE(ui.settle());
    auto same = test::rowArgs(TypeVoice, std::string("[语音]"), false);
    same.voiceDuration = row->model()->message->voiceDuration;
    EXPECT_EQ(row->bubbleViewF.width(), test::row(same)->bubbleViewF.width()) << c.id;
  }
}

TEST_F(ChatDownloadsTest, ADownloadedVoiceReloadsTheRowOfItsMessageId) {
  auto row = add(TypeVoice, "m-voice-net", "https://media.example.com/v.wav");
  show(0);
  ASSERT_EQ(http.calls.size(), 1u);
  // A row inserted above moves the voice row down before the reply comes.
  chat->addObject(test::row(test::rowArgs(TypeText, std::string("上面"), false)), false, true);
  http.reply(0, 200, test::voiceWav(1200));
  EXPECT_EQ(http.calls[0].request.maxBodyBytes, KoxRowLimits::kMaxMediaBytes);
  EXPECT_EQ(row->model()->mediaPath, *NoxFileTool::filePathWithName("m-voice-net", "voice", "wav"));
  EXPECT_NEAR(static_cast<double>(row->model()->message->voiceDuration), 1200.0, 30.0);
}

TEST_F(ChatDownloadsTest, AVoiceThatCouldNotBeStoredIsAskedForAgainOnTheNextDisplay) {
  const std::string url = "https://media.example.com/blocked.wav";
  auto row = add(TypeVoice, "m-voice-blocked", url);
  // A folder stands where the voice file would go: the write fails.
  const std::string path = *NoxFileTool::filePathWithName("m-voice-blocked", "voice", "wav");
  fs::create_directories(fs::path(path) / "inside");
  show(0);
  ASSERT_EQ(http.count(url), 1);
  http.reply(0, 200, test::voiceWav(1200));
  EXPECT_NE(row->model()->mediaPath, path) << "a voice not stored is not taken as stored";
  EXPECT_FALSE(chat->hasDownloadFileData("m-voice-blocked"));
  EXPECT_FALSE(chat->hasDownloadOperation("m-voice-blocked"));
  fs::remove_all(path);
  show(0);
  ASSERT_EQ(http.count(url), 2) << "the next display asks again";
  http.reply(1, 200, test::voiceWav(1200));
  EXPECT_EQ(row->model()->mediaPath, path);
  EXPECT_TRUE(chat->hasDownloadFileData("m-voice-blocked"));
}

// A tablet's window: a screenful holds more picture rows than there are slots.
class ChatDownloadsOnATallScreenTest : public ChatDownloadsTest {
 protected:
  ChatDownloadsOnATallScreenTest() : ChatDownloadsTest(QSizeF(1024, 1366)) {}
};

// Rows on screen behind downloads coming at 2 bytes a second, more of them than slots, then an
// ordinary picture and a voice: those two come within seconds. The slow ones are ended once
// their pace cannot bring them in the time their size is given: each row keeps its
// placeholder, nothing of it stays, and it asks again when it shows next.
TEST_F(ChatDownloadsOnATallScreenTest, SlowDownloadsHoldBackNoRowOnScreen) {
  platform::HttpClient::setShared(&trickle);
  namespace fx = test::fixtures;
  const std::string slowPicture = fx::jpeg(fx::quadrants(320, 240), 90);
  const std::string slowVoice = test::voiceWav(3000);
  const std::size_t kSlow = OvraChatMediaDownloads::kMaxAtOnce + 1;
  std::vector<std::shared_ptr<KoxMessageFrame>> slow;
  std::vector<std::string> slowUrls;
  for (std::size_t i = 0; i < kSlow; ++i) {
    const bool voice = i % 2 == 1;
    const std::string url =
        "https://media.example.com/slow" + std::to_string(i) + (voice ? ".wav" : ".jpg");
    trickle.served[url] = {200, voice ? slowVoice : slowPicture, 2};
    slowUrls.push_back(url);
    slow.push_back(add(voice ? TypeVoice : TypePic, "m-slow-" + std::to_string(i), url));
  }
  const std::string pictureUrl = "https://media.example.com/ordinary.jpg";
  const std::string voiceUrl = "https://media.example.com/ordinary.wav";
  trickle.served[pictureUrl] = {200, fx::jpeg(fx::quadrants(640, 480), 85), 64 * kKiB};
  trickle.served[voiceUrl] = {200, test::voiceWav(1500), 64 * kKiB};
  auto picture = add(TypePic, "m-ordinary-picture", pictureUrl);
  auto voice = add(TypeVoice, "m-ordinary-voice", voiceUrl);
  const int rows = static_cast<int>(chat->dataSource().size());
  for (int row : onScreen()) show(static_cast<std::size_t>(row));
  ui.drain();
  std::vector<int> all(static_cast<std::size_t>(rows));
  std::iota(all.begin(), all.end(), 0);
  ASSERT_EQ(onScreen(), all) << "every row is on screen";
  EXPECT_EQ(trickle.asked(pictureUrl), 0) << "the slots are the slow ones'";

  runFor(5s);
  EXPECT_TRUE(platform::isRegularFile(picture->model()->mediaPath)) << "the picture came";
  EXPECT_EQ(picture->model()->picWidth, 640);
  EXPECT_EQ(voice->model()->mediaPath, NoxRowMediaFiles::voice("m-ordinary-voice"));
  EXPECT_NEAR(static_cast<double>(voice->model()->message->voiceDuration), 1500.0, 30.0);
  for (std::size_t i = 0; i < kSlow; ++i) {
    EXPECT_TRUE(chat->hasDownloadOperation("m-slow-" + std::to_string(i))) << "still coming";
  }
  saveShot("slow-rows-beside-ordinary");

  // Well within the time the slow ones' size is given at an ordinary weak link's pace.
  runFor(OvraChatMediaDownloads::kPaceWindow);
  EXPECT_EQ(trickle.cancels, static_cast<int>(kSlow));
  EXPECT_FALSE(trickle.busy());
  for (std::size_t i = 0; i < kSlow; ++i) {
    SCOPED_TRACE(i);
    const std::string id = "m-slow-" + std::to_string(i);
    EXPECT_FALSE(chat->hasDownloadOperation(id));
    EXPECT_FALSE(chat->hasDownloadFileData(id));
    EXPECT_TRUE(slow[i]->model()->mediaPath.empty()) << "the placeholder stays";
    EXPECT_FALSE(fs::exists(NoxRowMediaFiles::voice(id)));
  }
  const fs::path myPic = platform::Paths::caches() / "Chat" / "MyPic";
  for (const auto& entry : fs::directory_iterator(myPic)) {
    EXPECT_EQ(entry.path().filename().string().find("m-slow"), std::string::npos)
        << entry.path() << " stayed";
  }
  saveShot("slow-rows-ended");
  show(0);
  EXPECT_EQ(trickle.asked(slowUrls[0]), 2) << "asked again";
}

// A download is ended only when its pace cannot bring it in the time its size is given (at
// least kLeastTime, then its bytes at kSlowestBytesPerSecond, within the fetch bound): a 16 MiB
// photo at a quarter of a 64 KiB/s phone link goes on, as does one just inside the bound; one
// just past it, a picture at 2 bytes a second and a reply of no declared length below the
// slowest pace are ended.
TEST_F(ChatDownloadsTest, ADownloadIsEndedOnlyWhenItsPaceCannotBringItInItsTime) {
  platform::HttpClient::setShared(&trickle);
  constexpr std::size_t kPhoto = std::size_t{16} << 20;
  const auto bound =
      std::chrono::duration_cast<std::chrono::seconds>(KoxMediaFetch::kDownloadBound);
  ASSERT_EQ(OvraChatMediaDownloads::allowedTime(kPhoto), bound);
  ASSERT_EQ(OvraChatMediaDownloads::allowedTime(40 * kKiB), 20s + 40s);
  // The pace at which a 16 MiB photo comes in just the bound.
  const std::size_t inBound = kPhoto / static_cast<std::size_t>(bound.count());
  struct Case {
    const char* name;
    std::size_t bytes;
    std::size_t bytesPerSecond;
    bool declaresLength;
    bool ended;
  };
  const Case cases[] = {
      {"16 MiB photo at 16 KiB/s", kPhoto, 16 * kKiB, true, false},
      {"16 MiB photo just inside the bound", kPhoto, inBound + inBound / 20, true, false},
      {"16 MiB photo just past the bound", kPhoto, inBound - inBound / 20, true, true},
      {"picture at 2 bytes a second", 40 * kKiB, 2, true, true},
      {"200 KiB picture at 1.5 KiB/s", 200 * kKiB, 1536, true, false},
      {"no length, at the slowest pace", kPhoto, 1024 + 256, false, false},
      {"no length, below it", kPhoto, 512, false, true},
  };
  int i = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string id = "m-pace-" + std::to_string(i);
    const std::string url = "https://media.example.com/pace" + std::to_string(i) + ".jpg";
    Case served = c;
    trickle.served[url] = {200, std::string(c.bytes, 'p'), c.bytesPerSecond};
    trickle.served[url].declaresLength = served.declaresLength;
    add(TypePic, id, url);
    show(static_cast<std::size_t>(i++));
    ASSERT_TRUE(trickle.inFlight(url));
    runFor(OvraChatMediaDownloads::kPaceWindow + 5s);
    EXPECT_EQ(trickle.inFlight(url), !c.ended);
    EXPECT_EQ(chat->hasDownloadOperation(id), !c.ended);
    // The next case has the link to itself.
    chat->didReceiveMemoryWarning();
  }
}

// Rows scrolled into view take the slots of the rows scrolled away, whose downloads stop and
// wait again; those are asked again once the rows on screen have theirs.
TEST_F(ChatDownloadsTest, RowsScrolledIntoViewTakeTheSlotsOfRowsScrolledAway) {
  constexpr int kRows = 20;
  auto url = [](int i) { return "https://media.example.com/s" + std::to_string(i) + ".png"; };
  auto id = [](int i) { return "m-s" + std::to_string(i); };
  for (int i = 0; i < kRows; ++i) add(TypePic, id(i), url(i));
  for (int i = 0; i < kRows; ++i) show(static_cast<std::size_t>(i));
  ui.drain();
  const auto atOnce = int(OvraChatMediaDownloads::kMaxAtOnce);
  ASSERT_EQ(http.pending(), atOnce);

  scrollToRow(kRows - 1, platform::TableViewScrollPosition::Bottom);
  const auto shown = onScreen();
  ASSERT_FALSE(shown.empty());
  ASSERT_LE(int(shown.size()), atOnce);
  ASSERT_GE(shown.front(), atOnce) << "the rows asked for first are scrolled away";
  EXPECT_EQ(http.cancelled, int(shown.size())) << "each row on screen took a slot";
  EXPECT_EQ(http.pending(), atOnce);
  for (int row : shown) {
    EXPECT_EQ(http.count(url(row)), 1) << row;
  }

  // What stopped waits again where it was, and every row gets its picture.
  const std::string picture = test::pngBytes(10, 10, QColor(30, 140, 90));
  for (std::size_t next = 0; next < http.calls.size(); ++next) {
    if (!http.calls[next].completion) continue;
    http.reply(next, 200, picture);
    ui.drain();
    EXPECT_LE(http.pending(), atOnce);
  }
  ASSERT_TRUE(ui.settle());
  int askedTwice = 0;
  for (int i = 0; i < kRows; ++i) {
    SCOPED_TRACE(i);
    EXPECT_TRUE(chat->hasDownloadFileData(id(i)));
    EXPECT_FALSE(chat->hasDownloadOperation(id(i)));
    askedTwice += http.count(url(i)) == 2;
    EXPECT_LE(http.count(url(i)), i < atOnce ? 2 : 1);
  }
  EXPECT_EQ(askedTwice, int(shown.size()));
}

// Rows left to the history while their downloads run or wait: what was fetched is kept, what
// waited is dropped, and the rows the history brings again for those messages show their
// pictures with one request in all for each.
TEST_F(ChatDownloadsTest, RowsLeftToTheHistoryAndBroughtBackGetTheirPicturesOnce) {
  constexpr int kPictures = int(OvraChatMediaDownloads::kMaxAtOnce) + 2;
  auto url = [](int i) { return "https://media.example.com/t" + std::to_string(i) + ".png"; };
  for (int i = 0; i < kPictures; ++i) add(TypePic, "m-t" + std::to_string(i), url(i));
  for (int i = 0; i < kPictures; ++i) show(static_cast<std::size_t>(i));
  ASSERT_EQ(http.pending(), int(OvraChatMediaDownloads::kMaxAtOnce));
  const std::size_t past =
      OvraCustomerChatVC::kRowsKept + OvraCustomerChatVC::kRowsLeftAtOnce + 1 - kPictures;
  for (std::size_t i = 0; i < past; ++i) {
    chat->addObject(test::row(test::rowArgs(TypeText, std::string("后来"), false)), false, false);
  }
  ASSERT_EQ(chat->dataSource().size(), OvraCustomerChatVC::kRowsKept);
  const std::string picture = test::pngBytes(12, 8, QColor(30, 140, 90));
  for (std::size_t n = 0; n < http.calls.size(); ++n) {
    if (http.calls[n].completion) http.reply(n, 200, picture);
  }
  ASSERT_TRUE(ui.settle());

  std::vector<std::shared_ptr<KoxMessageFrame>> back;
  for (int i = kPictures - 1; i >= 0; --i) {
    auto a = test::rowArgs(TypePic, std::string("[图片]"), false);
    a.msgId = "m-t" + std::to_string(i);
    a.urlPath = url(i);
    back.insert(back.begin(), test::row(a));
    chat->addObject(back.front(), false);
  }
  chat->tableView()->reloadData();
  ui.layout();
  for (int i = 0; i < kPictures; ++i) show(static_cast<std::size_t>(i));
  for (std::size_t n = 0; n < http.calls.size(); ++n) {
    if (http.calls[n].completion) http.reply(n, 200, picture);
  }
  ASSERT_TRUE(ui.settle());
  auto shapedArgs = test::rowArgs(TypePic, std::string("[图片]"), false);
  shapedArgs.picSize = QSizeF(12, 8);
  const auto shaped = test::row(shapedArgs);
  for (int i = 0; i < kPictures; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(http.count(url(i)), 1);
    EXPECT_EQ(fs::path(back[std::size_t(i)]->model()->mediaPath).filename(),
              "m-t" + std::to_string(i) + ".jpg");
    EXPECT_EQ(back[std::size_t(i)]->model()->picWidth, 12);
    EXPECT_EQ(back[std::size_t(i)]->picViewF.size(), shaped->picViewF.size())
        << "not laid out to its picture's shape";
    EXPECT_FALSE(chat->hasDownloadOperation("m-t" + std::to_string(i)));
  }
}

// A picture kept under the message's id is found by whichever row shows the message: a new
// one that arrived, one the history brought, one shown again after a memory warning emptied
// the tables; an animation before its first frame; and one a visitor's send kept under the
// service's file key before pictures were kept under the id. Found off the main queue, with
// its size, and nothing is asked for.
TEST_F(ChatDownloadsTest, AStoredPictureIsFoundByEveryRowThatShowsItsMessage) {
  namespace fx = test::fixtures;
  test::fixtures::GifSpec gif{40, 30, {Qt::red, Qt::blue}, {}, 0};
  gif.frames = {fx::solidGifFrame({0, 0, 40, 30}, 0), fx::solidGifFrame({0, 0, 40, 30}, 1)};
  const fs::path myPic = platform::Paths::caches() / "Chat" / "MyPic";
  fs::create_directories(myPic);
  struct Case {
    const char* name;
    std::string id;
    std::string fileKey;
    std::vector<std::pair<std::string, std::string>> files;  // name in Chat/MyPic, bytes
    std::string found;                                       // the row's mediaPath
    int width;
  };
  const std::vector<Case> cases = {
      {"picture",
       "m-kept",
       "",
       {{"m-kept.jpg", test::pngBytes(64, 48, Qt::green)}},
       "m-kept.jpg",
       64},
      {"animation",
       "m-kept-gif",
       "",
       {{"m-kept-gif.jpg", fx::jpeg(fx::quadrants(40, 30), 90)}, {"m-kept-gif.gif", fx::gif(gif)}},
       "m-kept-gif.gif",
       40},
      {"sent, under its file key",
       "m-sent",
       "up-key.jpg",
       {{"up-key.jpg", fx::jpeg(fx::quadrants(30, 60), 90)}},
       "up-key.jpg",
       30},
  };
  std::size_t row = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    for (const auto& [name, bytes] : c.files) {
      ASSERT_TRUE(platform::writeFileAtomically(myPic / name, bytes));
    }
    auto a = test::rowArgs(TypePic, std::string("[图片]"), false);
    a.msgId = c.id;
    a.fileKey = c.fileKey;
    a.urlPath = "https://media.example.com/" + c.id;
    for (int pass = 0; pass < 2; ++pass) {
      // The second pass: a memory warning emptied the tables, and the row shows again.
      if (pass == 1) chat->didReceiveMemoryWarning();
      auto shown = test::row(a);
      chat->addObject(shown, false, false);
      show(row++);
      EXPECT_TRUE(shown->model()->mediaPath.empty()) << "read off the main queue";
      ASSERT_TRUE(ui.settle());
      EXPECT_EQ(fs::path(shown->model()->mediaPath), myPic / c.found);
      EXPECT_EQ(shown->model()->picWidth, c.width);
      EXPECT_TRUE(chat->hasDownloadFileData(c.id));
    }
  }
  EXPECT_TRUE(http.calls.empty());

  // What is stored there is no picture: it is fetched.
  ASSERT_TRUE(platform::writeFileAtomically(myPic / "m-broken.jpg", "not a picture"));
  add(TypePic, "m-broken", "https://media.example.com/broken.png");
  show(row);
  ASSERT_TRUE(ui.settle());
  ASSERT_EQ(http.count("https://media.example.com/broken.png"), 1);
  http.reply(0, 200, test::pngBytes(20, 10, Qt::green));
  ASSERT_TRUE(ui.settle());
  EXPECT_EQ(chat->dataSource().back()->model()->picWidth, 20);
}

}  // namespace
}  // namespace ovra
