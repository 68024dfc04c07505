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
#include "tests/support/media/ImageFixtures.h"
#include "tests/support/ui/UiTestDriver.h"
#include "tests/ui/kit-chat/ChatCellFixtures.h"
#include "tests/ui/kit-rows/RowFixtures.h"
#include "tests/unit/kit-values/KitTestSupport.h"

namespace ovra {
namespace {

namespace fs = std::filesystem;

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

// A mono 16-bit 8 kHz WAV of ms milliseconds.
std::string wavBytes(int ms) {
  const std::uint32_t samples = 8 * static_cast<std::uint32_t>(ms);
  const std::uint32_t data = samples * 2;
  std::string out;
  auto u32 = [&](std::uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xff));
  };
  auto u16 = [&](std::uint16_t v) {
    out.push_back(static_cast<char>(v & 0xff));
    out.push_back(static_cast<char>(v >> 8));
  };
  out += "RIFF";
  u32(36 + data);
  out += "WAVEfmt ";
  u32(16);
  u16(1);
  u16(1);
  u32(8000);
  u32(16000);
  u16(2);
  u16(16);
  out += "data";
  u32(data);
  out.append(data, '\0');
  return out;
}

class ChatDownloadsTest : public ::testing::Test {
 protected:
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
  std::shared_ptr<KoxMessageFrame> add(std::string_view kind, const std::string& id,
                                       const std::string& url) {
    auto a = test::rowArgs(kind, std::string(kind == TypeVoice ? "[语音]" : "[图片]"), false);
    a.msgId = id;
    a.urlPath = url;
    auto row = test::row(a);
    chat->addObject(row, false, false);
    return row;
  }
  void show(std::size_t row) {
    (void)chat->cellForRowAtIndexPath(*chat->tableView(),
                                      platform::IndexPath::forRow(static_cast<int>(row), 0));
  }

  test::UiTestDriver ui;
  test::ScopedSandbox sandbox;
  MediaHttp http;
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
    std::ofstream(*path, std::ios::binary) << wavBytes(c.ms);
    auto row = add(TypeVoice, c.id, "https://media.example.com/v.wav");
    show(i++);
    EXPECT_TRUE(http.calls.empty());
    EXPECT_NEAR(static_cast<double>(row->model()->message->voiceDuration),
                static_cast<double>(c.shown), 30.0)
        << c.id;
    EXPECT_EQ(row->model()->mediaPath, *path);
  }
}

TEST_F(ChatDownloadsTest, ADownloadedVoiceReloadsTheRowOfItsMessageId) {
  auto row = add(TypeVoice, "m-voice-net", "https://media.example.com/v.wav");
  show(0);
  ASSERT_EQ(http.calls.size(), 1u);
  // A row inserted above moves the voice row down before the reply comes.
  chat->addObject(test::row(test::rowArgs(TypeText, std::string("上面"), false)), false, true);
  http.reply(0, 200, wavBytes(1200));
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
  http.reply(0, 200, wavBytes(1200));
  EXPECT_NE(row->model()->mediaPath, path) << "a voice not stored is not taken as stored";
  EXPECT_FALSE(chat->hasDownloadFileData("m-voice-blocked"));
  EXPECT_FALSE(chat->hasDownloadOperation("m-voice-blocked"));
  fs::remove_all(path);
  show(0);
  ASSERT_EQ(http.count(url), 2) << "the next display asks again";
  http.reply(1, 200, wavBytes(1200));
  EXPECT_EQ(row->model()->mediaPath, path);
  EXPECT_TRUE(chat->hasDownloadFileData("m-voice-blocked"));
}

}  // namespace
}  // namespace ovra
