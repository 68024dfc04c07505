// Pictures and voices of rows on a recording HTTP client: one fetch per message id, to a file
// and up to the media limit, none for blank or refused ids, non-web addresses or a stored
// voice; each kind of picture is stored as its row reads it; error pages and empty replies
// are no data and are asked for again when the row shows next.
#include <gtest/gtest.h>

#include <QImage>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "OvraClientKit/Base/OvraBaseTableView.h"
#include "OvraClientKit/Chat/Model/KoxMessageFrame.h"
#include "OvraClientKit/Chat/Model/KoxMessageModel.h"
#include "OvraClientKit/Chat/Model/KoxNoxMessage.h"
#include "OvraClientKit/Chat/Model/KoxRowLimits.h"
#include "OvraClientKit/Chat/Tool/NoxFileTool.h"
#include "OvraClientKit/Chat/Tool/NoxMediaManager.h"
#include "OvraClientKit/Chat/View/cell/NoxChatMessageBaseCell.h"
#include "OvraClientKit/Chat/ViewController/OvraCustomerChatVC.h"
#include "OvraClientLib/OnLine/OnlineRequest/OnlineDataSave.h"
#include "platform/foundation/Paths.h"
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
  platform::HttpRequestId send(platform::HttpRequest r, platform::HttpCompletion c) override {
    calls.push_back({std::move(r), std::move(c)});
    return calls.size();
  }
  void cancel(platform::HttpRequestId id) override {
    if (id == 0 || id > calls.size() || !calls[id - 1].completion) return;
    platform::HttpResponse r;
    r.cancelled = true;
    r.error = "cancelled";
    auto done = std::move(calls[id - 1].completion);
    calls[id - 1].completion = {};
    done(r);
  }
  int count(const std::string& url) const {
    int n = 0;
    for (const auto& c : calls) n += c.request.url == url;
    return n;
  }
  void reply(std::size_t index, long status, std::string body) {
    platform::HttpResponse r;
    r.status = status;
    r.body = std::move(body);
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
  void TearDown() override {
    nav->setViewControllers({}, false);
    chat.reset();
    nav.reset();
    ui.drain();
    test::clearCellHooks();
    platform::HttpClient::setShared(nullptr);
  }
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

TEST_F(ChatDownloadsTest, ErrorPagesAndEmptyRepliesAreAskedForAgainWhenTheRowShowsNext) {
  struct Case {
    long status;
    std::string body;
  };
  const Case cases[] = {{404, "<html>not found</html>"}, {200, ""}, {500, "oops"}};
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.status);
    const std::string id = "m-bad-" + std::to_string(n);
    const std::string url = "https://media.example.com/bad" + std::to_string(n) + ".png";
    auto row = add(TypePic, id, url);
    show(static_cast<std::size_t>(n));
    ASSERT_EQ(http.count(url), 1);
    http.reply(http.calls.size() - 1, c.status, c.body);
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
      {"no picture", "not a picture at all", {"m-none.jpg"}, 0, 0, false},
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
    if (c.width > 0) {
      EXPECT_EQ(row->model()->picWidth, c.width);
      EXPECT_EQ(row->model()->picHeight, c.height);
    } else {
      // The failed picture stands in its place, at its own size.
      EXPECT_GT(row->model()->picWidth, 0);
    }
    const auto stored = platform::readFile(myPic / c.files[0]);
    ASSERT_TRUE(stored);
    EXPECT_EQ(*stored == c.bytes, c.asSent);
    ++i;
  }
}

TEST_F(ChatDownloadsTest, OneDownloadAtATime) {
  add(TypePic, "m-a", "https://media.example.com/a.png");
  add(TypePic, "m-b", "https://media.example.com/b.png");
  show(0);
  show(1);
  ASSERT_EQ(http.calls.size(), 1u);
  http.reply(0, 200, test::pngBytes(10, 10, QColor(30, 140, 90)));
  ASSERT_EQ(http.calls.size(), 2u);
  EXPECT_EQ(http.calls[1].request.url, "https://media.example.com/b.png");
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
