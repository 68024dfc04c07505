// The video row: where the still comes from for remote, local and thumbnail rows, the frames
// it copies, the tap event with the still's place in the window, the in-row preview and its
// stop (by the row, by freeing any video row, by the chat screen on reuse and end of display).
#include "OvraClientKit/Chat/View/cell/NoxChatMessageVideoCell.h"

#include <gtest/gtest.h>

#include <QImage>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "OvraClientKit/Base/OvraBaseTableView.h"
#include "OvraClientKit/Category/ImageExtension.h"
#include "OvraClientKit/Chat/Model/KoxMessageFrame.h"
#include "OvraClientKit/Chat/Model/KoxMessageModel.h"
#include "OvraClientKit/Chat/Model/KoxRowLimits.h"
#include "OvraClientKit/Chat/Model/KoxRowStillReader.h"
#include "OvraClientKit/Chat/Model/NoxMessageConst.h"
#include "OvraClientKit/Chat/Tool/NoxMediaManager.h"
#include "OvraClientKit/Chat/Tool/NoxMediaPaths.h"
#include "OvraClientKit/Chat/Tool/NoxMessageHelper.h"
#include "OvraClientKit/Chat/Tool/operationVideoPlay/HalvikPlayManager.h"
#include "OvraClientKit/Chat/View/cell/NoxChatMessagePlaceholderCell.h"
#include "OvraClientKit/Chat/View/cell/NoxChatMessageRichCell.h"
#include "OvraClientKit/Chat/View/cell/OnlineServiceCell/Event/OSEventSatisfactionCell.h"
#include "OvraClientKit/Chat/ViewController/OvraCustomerChatVC.h"
#include "OvraClientLib/OnLine/OnlineRequest/OnlineDataSave.h"
#include "platform/foundation/Paths.h"
#include "platform/foundation/WorkerPool.h"
#include "platform/media/image/ImageLoadingService.h"
#include "platform/net/Http.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/TableView.h"
#include "tests/support/media-video/MediaTestSupport.h"
#include "tests/support/net/HeldHttp.h"
#include "tests/support/ui/UiTestDriver.h"
#include "tests/ui/kit-chat/ChatCellFixtures.h"
#include "tests/ui/kit-rows/RowFixtures.h"
#include "tests/unit/kit-values/KitTestSupport.h"

namespace ovra {
namespace {

using namespace std::chrono_literals;

using test::SilentHttp;

// Keeps the whole userInfo of every router event.
using test::EventRecorder;

// storeRemoteStill saves its picture under this id. videoRow sets no msgId, so the remote rows it
// builds find that picture through the row fixture's own id, which has to stay equal to this one.
constexpr const char* kId = "0A1B2C3D-0000-4000-8000-000000000001";

// Fixture for a video row outside any table. Cells go in as subviews of the recorder, which itself
// hangs under the driver's root, so a cell's router events climb to the recorder. The root owns
// the recorder and the recorder owns the cells; the pointers held here and returned by addCell own
// nothing.
class VideoCellTest : public ::testing::Test {
 protected:
  // The media store, the play manager and the still reader are process-wide, so what an earlier
  // test left in them would change which still a row finds or how many previews run. They are
  // reset before the first cell exists.
  void SetUp() override {
    NoxMediaManager::sharedManager().resetForTesting();
    HalvikPlayManager::sharedInstance().cancelAllVideo();
    KoxRowStillReader::resetForTesting();
    OnlineDataSave::shareOnlineDataSave().saveVisitorId("visitor-1");
    test::quietCellHooks();
    recorder = ui.root().addSubview(
        std::make_unique<EventRecorder>(QRectF(0, 0, test::screenWidth(), 812)));
  }
  void TearDown() override {
    // gtest calls TearDown before the fixture's members are destroyed, so the cells are still
    // alive under the driver's root when their previews are cancelled.
    HalvikPlayManager::sharedInstance().cancelAllVideo();
    test::clearCellHooks();
    // A read whose fake service never answered must not count in the next test's wait.
    KoxRowStillReader::resetForTesting();
  }

  // A clip in the kit's video folder.
  std::string clip(const std::string& name, int frames = 6) {
    // At 10 frames a second the default 6 frames last 0.6 s. Tests that need a preview still
    // running when they stop it ask for more: 20 frames are 2 s, 40 are 4 s, 200 are 20 s.
    test::ClipSpec spec;
    spec.width = 160;
    spec.height = 120;
    spec.frames = frames;
    spec.fps = 10;
    spec.audio = false;
    const std::string path = NoxMediaPaths::videoPathWithFileName(name);
    // EXPECT rather than ASSERT, because gtest's fatal checks return without a value and so cannot
    // stand in a function that returns a string.
    EXPECT_TRUE(test::writeClip(ui.queue(), path, spec)) << path;
    return path;
  }
  // media becomes the row's path and url its urlPath. The tests use url in two ways: for an
  // agent's row it is the video's address, for a visitor's row it is the thumbnail's local path,
  // or empty when there is none. pic is the size the row is shaped by until a still tells
  // otherwise.
  static std::shared_ptr<KoxMessageFrame> videoRow(bool visitor, const std::string& media,
                                                   const std::string& url,
                                                   QSizeF pic = {160, 120}) {
    auto a = test::rowArgs(TypeVideo, std::string("[视频]"), visitor);
    a.sendTime = 1765800000000.0;
    a.path = media;
    a.urlPath = url;
    a.picSize = pic;
    a.picType = "jpg";
    return test::row(a);
  }
  // Configures the cell and then waits until the background read is done and its result has been
  // delivered and laid out, so callers can check the still at once. A row whose still needs a
  // reply from the test must not come through here, as the wait would begin before the test could
  // answer; those tests build the cell by hand.
  NoxChatMessageVideoCell* addCell(const std::shared_ptr<KoxMessageFrame>& frame, double y = 40) {
    auto* cell = recorder->addSubview(std::make_unique<NoxChatMessageVideoCell>());
    cell->setFrame(QRectF(0, y, test::screenWidth(), frame->cellHight));
    cell->setModelFrame(frame);
    test::waitForStills(ui);
    ui.drain();
    ui.layout();
    return cell;
  }
  // A still as the screen stores it for a remote video: the first frame with the badge.
  void storeRemoteStill(const std::string& id) {
    // 320 x 240 has the same 4:3 shape as videoRow's default 160 x 120, so this still does not
    // change the row's proportions.
    QImage frame(320, 240, QImage::Format_ARGB32_Premultiplied);
    frame.fill(QColor(30, 120, 60));
    const platform::Image badge = NoxChatMessageBaseCell::bundleImage("video_play_btn_bg");
    NoxMediaManager::sharedManager().saveImage(
        kit::imageext::addImage2(badge, platform::Image(frame)), id, "jpg");
  }
  // Reads the upright pixels, so an orientation flag cannot move the sampled point. For a 320 x
  // 240 image that is pixel (160, 120), where the badge lies.
  static QColor centre(const platform::Image& image) {
    const QImage pixels = image.uprightPixels();
    return pixels.pixelColor(pixels.width() / 2, pixels.height() / 2);
  }

  test::UiTestDriver ui;
  test::ScopedSandbox sandbox;
  EventRecorder* recorder = nullptr;
};

TEST_F(VideoCellTest, TheStillComesFromTheStoreTheVideoOrItsThumbnail) {
  const std::string local = clip("fresh");
  const std::string thumb = (platform::Paths::tmp() / "thumb.jpg").string();
  // Plain red and portrait, so it differs from the clip both in colour and in shape, and the last
  // check of this test can tell which of the two was used.
  QImage red(90, 160, QImage::Format_RGB32);
  red.fill(QColor(220, 30, 30));
  ASSERT_TRUE(red.save(QString::fromStdString(thumb)));
  storeRemoteStill(kId);
  // An agent's video handed over by a local address, outside the kit's own video folder.
  const std::string handed = (platform::Paths::tmp() / "handed" / "agent-clip.mp4").string();
  {
    test::ClipSpec spec;
    spec.width = 160;
    spec.height = 120;
    spec.frames = 6;
    spec.audio = false;
    ASSERT_TRUE(platform::ensureDirectory(platform::Paths::tmp() / "handed"));
    ASSERT_TRUE(test::writeClip(ui.queue(), handed, spec));
  }
  // still and bubbleImage are separate expectations: a remote row keeps the bubble's image behind
  // its still, while a local row drops it even when no still is found.
  struct Case {
    const char* name;
    bool visitor;
    std::string media;
    std::string url;
    bool still;
    bool bubbleImage;  // the base row's bubble stays behind the still
    QColor middle;     // at the still's centre (the badge's white mark) when shown
  };
  // A path counts as remote from its first four letters: "http" alone is already remote and takes
  // the stored still, while "htt", one letter short, is treated as a local file that does not
  // exist and shows nothing.
  const Case cases[] = {
      {"remote, stored still", false, "https://v.example.com/a.mp4", "https://v.example.com/a.mp4",
       true, true, Qt::white},
      {"exactly http is remote", false, "http", "https://v.example.com/a.mp4", true, true,
       Qt::white},
      {"own fresh video", true, local, "", true, false, Qt::white},
      {"own fresh video with thumbnail", true, local, thumb, true, false, Qt::white},
      {"agent's video at a file URL", false, "file://" + handed, "file://" + handed, true, false,
       Qt::white},
      {"agent's video at a local path", false, handed, handed, true, false, Qt::white},
      {"short path is local, no file", false, "htt", "", false, false, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto frame = videoRow(c.visitor, c.media, c.url);
    auto* cell = addCell(frame);
    EXPECT_EQ(cell->imageBtn()->frame(), frame->picViewF);
    EXPECT_EQ(cell->topBtn()->frame(), QRectF(QPointF(0, 0), frame->picViewF.size()));
    EXPECT_EQ(cell->readLabel()->frame(), frame->unReadLabelF);
    const platform::Image shown = cell->imageBtn()->imageForState(platform::kControlStateNormal);
    EXPECT_EQ(!shown.isNull(), c.still);
    EXPECT_EQ(cell->bubbleView()->isUserInteractionEnabled(), c.still);
    EXPECT_EQ(!cell->bubbleView()->image().isNull(), c.bubbleImage);
    if (!c.still) continue;
    // Together these checks describe a fill that keeps proportions: both sides reach the button's
    // and one of them equals it. A 90 x 160 picture over a 4:3 button, for example, matches its
    // width and overhangs in height. The 0.01 absorbs floating point rounding.
    EXPECT_GE(shown.size().width(), frame->picViewF.width() - 0.01) << "covers the button";
    EXPECT_GE(shown.size().height(), frame->picViewF.height() - 0.01);
    EXPECT_TRUE(std::abs(shown.size().width() - frame->picViewF.width()) < 0.01 ||
                std::abs(shown.size().height() - frame->picViewF.height()) < 0.01)
        << "and no more";
    const QColor m = centre(shown);
    EXPECT_GT(m.red(), 200);
    EXPECT_GT(m.green(), 200);
    EXPECT_GT(m.blue(), 200) << "the play badge sits in the middle";
  }
  // The thumbnail wins over the video's own frame: red around the badge, not the clip's
  // quadrant colours.
  auto withThumb = videoRow(true, local, thumb);
  auto* cell = addCell(withThumb);
  const QImage px = cell->imageBtn()->imageForState(platform::kControlStateNormal).uprightPixels();
  // Sampled at mid width but a fifth of the way down, above the white badge. The limits leave room
  // for JPEG loss and scaling around the thumbnail's (220, 30, 30).
  const QColor side = px.pixelColor(px.width() / 2, px.height() / 5);
  EXPECT_GT(side.red(), 180);
  EXPECT_LT(side.green(), 80);
}

// A service address names its route ("…/api/app/message/file?fileKey=…"), not the video: a
// still kept for a video the visitor sent as "file.mp4" is no other video's still, while the
// one kept under the row's file key (the visitor's own video, from the history) is its own.
TEST_F(VideoCellTest, AServiceVideosStillIsTheOneKeptUnderItsFileKeyNotItsAddressName) {
  test::HeldHttp http;
  // The shared client is a bare pointer to this local object, so it is set back to null at the end
  // of the test, before the object is destroyed.
  platform::HttpClient::setShared(&http);
  auto& store = NoxMediaManager::sharedManager();
  store.saveVideoImage(platform::Image::filled(QColor(220, 30, 30), QSizeF(160, 120)), "file.jpg");
  store.saveVideoImage(platform::Image::filled(QColor(30, 30, 220), QSizeF(160, 120)),
                       "up-sent.jpg");
  struct Case {
    const char* name;
    std::string fileKey;
    bool fetched;  // else the blue still kept under the key shows
  };
  const Case cases[] = {
      {"another video's", "agent-key", true},
      {"the visitor's own, kept under its key", "up-sent", false},
  };
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto a = test::rowArgs(TypeVideo, std::string("[视频]"), false);
    a.msgId = "service-video-" + std::to_string(n++);
    a.fileKey = c.fileKey;
    a.path = a.urlPath = "https://cs.example.com/api/app/message/file?fileKey=" + c.fileKey +
                         "&fileName=a.mp4&sign=s";
    a.picSize = {84.375, 150};
    auto frame = test::row(a);
    auto* cell = recorder->addSubview(std::make_unique<NoxChatMessageVideoCell>());
    cell->setFrame(QRectF(0, 40, test::screenWidth(), frame->cellHight));
    cell->setModelFrame(frame);
    // waitForStills would not do here, since a fetched row's read stays in flight until somebody
    // replies. The loop runs while there are more reads than requests. The row without a kept
    // still goes from one read and no request to one of each, and stops there; the row with a kept
    // still ends its read without a request, leaving zero and zero.
    for (int round = 0; round < 50 && KoxRowStillReader::readsInFlight() > http.calls.size();
         ++round) {
      (void)platform::WorkerPool::shared().waitIdle(10s);
      ui.drain();
    }
    EXPECT_EQ(http.calls.size(), c.fetched ? 1u : 0u);
    const platform::Image shown = cell->imageBtn()->imageForState(platform::kControlStateNormal);
    EXPECT_EQ(shown.isNull(), c.fetched) << "the red still of file.mp4 is no other video's";
    if (!shown.isNull()) {
      const QImage px = shown.uprightPixels();
      // An eighth of the way in from the left and at half height, clear of the middle where a
      // badge would sit. The kept blue is (30, 30, 220), the wrong one (220, 30, 30), so the two
      // limits separate them plainly.
      const QColor side = px.pixelColor(px.width() / 8, px.height() / 2);
      EXPECT_GT(side.blue(), 180);
      EXPECT_LT(side.red(), 80);
    }
    // Both counts go back to zero together, because the loop above compares one with the other and
    // the next case expects 0 or 1 requests of its own.
    http.calls.clear();
    KoxRowStillReader::resetForTesting();
    cell->takeFromSuperview().reset();
  }
  platform::HttpClient::setShared(nullptr);
}

// The path of a remote still: configuring the row starts a worker, the worker finds nothing stored
// and sends a ranged request, and the reply is turned into a still, stored and shown. The cases
// vary the status and the body to show which replies end with the bubble left as it was.
TEST_F(VideoCellTest, ARemoteRowWithoutStoredStillGetsOneFromTheVideosFirstBytes) {
  test::HeldHttp http;
  platform::HttpClient::setShared(&http);
  struct Case {
    const char* name;
    long status;
    bool clipBody;  // the body is a real video
    bool still;
  };
  const std::string bytes = *platform::readFile(clip("served"));
  // The 404 carries the real clip as its body, so that row stays empty because of the status and
  // not for want of a video. The last case uses 206, the status HTTP gives to a partial body, as
  // the request asks for a range.
  const Case cases[] = {
      {"not found", 404, true, false},
      {"empty body", 200, false, false},
      {"not a video", 200, false, false},
      {"the video's first bytes", 206, true, true},
  };
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Without this a still stored by an earlier case could answer for the row, and no request
    // would be sent.
    NoxMediaManager::sharedManager().resetForTesting();
    const std::string id = "remote-" + std::to_string(n++);
    auto a = test::rowArgs(TypeVideo, std::string("[视频]"), false);
    a.msgId = id;
    a.path = a.urlPath = "https://v.example.com/" + id + ".mp4";
    // This is a 9:16 box (84.375 / 150 = 0.5625), on purpose unlike the 4:3 clip, so the row
    // visibly changes shape once its still is known.
    a.picSize = {84.375, 150};
    auto frame = test::row(a);
    auto* cell = recorder->addSubview(std::make_unique<NoxChatMessageVideoCell>());
    cell->setFrame(QRectF(0, 40, test::screenWidth(), frame->cellHight));
    cell->setModelFrame(frame);
    // Requests are kept from case to case here, so the n-th case waits for the n-th call. The read
    // cannot finish before the reply below, which is why the loop watches for the call and not for
    // the end of the read.
    for (int round = 0; round < 200 && http.calls.size() < static_cast<std::size_t>(n); ++round) {
      (void)platform::WorkerPool::shared().waitIdle(10s);
      ui.drain();
    }
    // Fatal, because the next line takes the last call and would have none to take if nothing was
    // sent.
    ASSERT_EQ(http.calls.size(), static_cast<std::size_t>(n));
    const auto& request = http.calls.back().request;
    EXPECT_EQ(request.url, a.urlPath);
    EXPECT_EQ(request.maxBodyBytes, KoxRowLimits::kMaxMediaBytes);
    ASSERT_FALSE(request.headers.empty());
    EXPECT_EQ(request.headers[0].first, "Range");
    EXPECT_TRUE(cell->imageBtn()->imageForState(platform::kControlStateNormal).isNull())
        << "the bubble until the still is made";
    // The body is chosen in two steps. A case with clipBody gets the clip, which covers "not
    // found" although its name also starts with n. Of the other two, both with status 200, "not a
    // video" starts with n and gets "<html>", and "empty body" gets an empty string.
    http.reply(
        http.calls.size() - 1, c.status,
        c.clipBody ? bytes : std::string(c.status == 200 && c.name[0] == 'n' ? "<html>" : ""));
    test::waitForStills(ui);
    const platform::Image shown = cell->imageBtn()->imageForState(platform::kControlStateNormal);
    EXPECT_EQ(!shown.isNull(), c.still);
    EXPECT_EQ(cell->bubbleView()->isUserInteractionEnabled(), c.still);
    const std::string stored = NoxMediaManager::sharedManager().smallImgPath(id);
    EXPECT_EQ(platform::isRegularFile(stored), c.still) << "stored under the row's still name";
    if (c.still) {
      // The 160 x 120 clip gives the row its shape, and the still shows its badge.
      EXPECT_DOUBLE_EQ(frame->bubbleViewF.height(), 120.0 / 160 * 140);
      // 120 / 160 * 140 makes the bubble 105 high. The button has to follow the frame's new
      // rectangle, since the one it was given at configuration belonged to the 9:16 shape.
      EXPECT_EQ(cell->imageBtn()->frame(), frame->picViewF);
      EXPECT_GT(centre(shown).red(), 200);
      ASSERT_FALSE(recorder->events.empty());
      // The cell cannot change the height of its own row, so after the new shape is set it sends
      // this event upwards; it must be the last one recorded.
      EXPECT_EQ(recorder->events.back().first, HuvRobotCombinationHotIssueCellRefreshEventName);
    }
    cell->takeFromSuperview().reset();
  }
  platform::HttpClient::setShared(nullptr);
}

TEST_F(VideoCellTest, APreviewOfARemoteAddressIsRefusedAndALocalOneGivesItsFirstFrame) {
  // The row's own video does not exist, so nothing the cell loads for itself can be mistaken for a
  // preview asked for below.
  auto frame = videoRow(false, "/nowhere/b.mp4", "");
  auto* cell = addCell(frame);
  bool called = false;
  // The callback has to run before the call returns: called is checked with no turn of the queue
  // in between.
  cell->getVideoPreViewImage("https://v.example.com/b.mp4", [&](const platform::Image& i) {
    called = true;
    EXPECT_TRUE(i.isNull());
  });
  EXPECT_TRUE(called) << "a remote address is refused at once";

  // A local file gives its first frame, upright, off the main queue.
  const std::string local = clip("first");
  platform::Image got;
  cell->getVideoPreViewImage(local, [&](const platform::Image& i) { got = i; });
  // The result is delivered through the main queue, so the wait has to keep turning it. got lives
  // in the test's scope and outlasts the wait, as the callback writes to it by reference.
  ASSERT_TRUE(test::waitUntil(ui.queue(), [&] { return !got.isNull(); }));
  EXPECT_EQ(got.pixels().size(), QSize(160, 120));
}

TEST_F(VideoCellTest, ATapSendsTheRowAndTheStillsPlaceInTheWindow) {
  storeRemoteStill(kId);
  auto frame = videoRow(false, "https://v.example.com/a.mp4", "https://v.example.com/a.mp4");
  auto* cell = addCell(frame, 60);
  const QRectF inWindow = test::rectInWindow(cell->imageBtn());
  ui.tap(inWindow.center());
  // This counts what was recorded since SetUp, so besides the tap it shows that configuring a row
  // whose still was already stored sent no event. It is fatal because the next line reads the
  // first entry.
  ASSERT_EQ(recorder->events.size(), 1u);
  const auto& [name, info] = recorder->events[0];
  EXPECT_EQ(name, HuvRouterEventVideoTapEventName);
  EXPECT_EQ(info.size(), 2u);
  // Compares shared pointers: the event must carry the very row the cell was given, not an equal
  // copy.
  EXPECT_EQ(info.at(std::string(MessageKey)).getShared<KoxMessageFrame>(), frame);
  const QRectF* rect = info.at(std::string(kBtnViewKey)).get<QRectF>();
  ASSERT_NE(rect, nullptr);
  EXPECT_EQ(*rect, NoxMessageHelper::photoFramInWindow(cell->imageBtn()));
  EXPECT_EQ(rect->size(), frame->picViewF.size());
  EXPECT_EQ(ui.viewAt(inWindow.center()), cell->topBtn()) << "the cover takes the touch";
}

TEST_F(VideoCellTest, ThePreviewPlaysIntoTheRowUntilStopped) {
  const std::string path = clip("preview", 20);
  auto frame = videoRow(true, path, "");
  auto* cell = addCell(frame);
  const platform::Image still = cell->imageBtn()->imageForState(platform::kControlStateNormal);
  // Hidden beforehand so that the check after stopVideo proves the stop brings the cover back; a
  // cover that had been visible all along would prove nothing.
  cell->topBtn()->setHidden(true);
  cell->reloadStart();
  auto& manager = HalvikPlayManager::sharedInstance();
  EXPECT_TRUE(manager.isPlaying(path));
  // Frames are told apart by QImage's cacheKey, which differs once the button holds another image.
  // The clock is moved inside the condition, 50 ms a turn, half of one frame at 10 frames a
  // second, because virtual time stands still otherwise.
  ASSERT_TRUE(test::waitUntil(ui.queue(), [&] {
    ui.advance(50ms);
    return cell->imageBtn()->imageForState(platform::kControlStateNormal).pixels().cacheKey() !=
           still.pixels().cacheKey();
  }));
  cell->stopVideo();
  EXPECT_FALSE(cell->topBtn()->isHidden());
  EXPECT_FALSE(manager.isPlaying(path));
  const qint64 last =
      cell->imageBtn()->imageForState(platform::kControlStateNormal).pixels().cacheKey();
  // One second is ten frames of this clip, and the workers run along with the clock, so a frame
  // that was already being decoded at the stop would have time to arrive and be noticed.
  ui.advanceWithWorkers(1000ms, 50ms);
  EXPECT_EQ(cell->imageBtn()->imageForState(platform::kControlStateNormal).pixels().cacheKey(),
            last)
      << "no frame after the stop";
}

TEST_F(VideoCellTest, FreeingOneVideoRowStopsThePreviewsOfAllRows) {
  const std::string a = clip("one", 40);
  const std::string b = clip("two", 40);
  auto* first = addCell(videoRow(true, a, ""), 40);
  auto* second = addCell(videoRow(true, b, ""), 300);
  first->reloadStart();
  second->reloadStart();
  auto& manager = HalvikPlayManager::sharedInstance();
  EXPECT_TRUE(manager.isPlaying(a));
  EXPECT_TRUE(manager.isPlaying(b));
  // Starting the same file again leaves one preview.
  second->reloadStart();
  // Two and not three: the manager keeps previews by path, so a second start of the same file
  // takes the place of the first.
  EXPECT_EQ(manager.runningCount(), 2u);
  // takeFromSuperview hands over ownership and reset destroys the cell. Its destruction stops the
  // second row's preview as well, though that row stays on screen. Anything that frees a video
  // cell while another plays has this effect.
  first->takeFromSuperview().reset();
  EXPECT_FALSE(manager.isPlaying(a));
  EXPECT_FALSE(manager.isPlaying(b));
  // A missing file plays nothing and is not kept.
  manager.startWithLocalPath(NoxMediaPaths::videoPathWithFileName("missing"),
                             [](const platform::Image&, const std::string&) { FAIL(); });
  EXPECT_EQ(manager.runningCount(), 0u);
  // Gives a late callback time to run, which would hit the FAIL above.
  ui.advanceWithWorkers(200ms, 20ms);
}

// The chat screen's side: the kinds get their cells, and a video row's preview stops when
// its cell is handed out again and when it leaves the screen.
TEST_F(VideoCellTest, TheScreenRegistersTheRowsAndStopsPreviews) {
  SilentHttp http;
  platform::HttpClient::setShared(&http);
  // Its own picture service on the fake: the shared one keeps the client it was made with.
  platform::media::ImageLoadingService images(http);
  platform::media::ImageLoadingService::setShared(&images);
  auto chat = std::make_shared<OvraCustomerChatVC>();
  auto nav = std::make_shared<platform::NavigationController>(
      std::make_shared<platform::ViewController>());
  ui.setRootViewController(nav);
  // The screen is pushed and laid out before its table is used, so that its cell kinds are
  // registered by the time they are dequeued.
  nav->pushViewController(chat, false);
  ui.drain();
  ui.layout();
  auto* table = chat->tableView();
  const platform::IndexPath at = platform::IndexPath::forRow(0, 0);
  // The dequeued cell is owned by a temporary and freed at the end of the statement, so the
  // pointer serves for the null comparison alone. Since freeing a video cell stops all previews,
  // these checks come before the first preview starts.
  EXPECT_NE(
      dynamic_cast<NoxChatMessageVideoCell*>(
          table->dequeueReusableCell(QString::fromStdString(std::string(TypeVideo)), at).get()),
      nullptr);
  EXPECT_NE(
      dynamic_cast<NoxChatMessageRichCell*>(
          table->dequeueReusableCell(QString::fromStdString(std::string(HuvRichText)), at).get()),
      nullptr);
  EXPECT_NE(
      dynamic_cast<OSEventSatisfactionCell*>(
          table->dequeueReusableCell(QString::fromStdString(std::string(TypeInvestigation)), at)
              .get()),
      nullptr);

  // 200 frames last 20 s, so a preview that is no longer playing below was stopped by the screen
  // and did not simply reach its end.
  const std::string path = clip("row", 200);
  auto row = videoRow(true, path, "");
  chat->addObject(row, false, false);
  ui.drain();
  ui.layout();
  auto* cell = dynamic_cast<NoxChatMessageVideoCell*>(table->cellForRowAtIndexPath(at));
  ASSERT_NE(cell, nullptr);
  auto& manager = HalvikPlayManager::sharedInstance();
  cell->reloadStart();
  ASSERT_TRUE(manager.isPlaying(path));
  table->reloadData();
  ui.layout();
  EXPECT_FALSE(manager.isPlaying(path)) << "stopped when the cell is handed out again";

  // Looked up anew, because after the reload the row may be shown by a different cell than the one
  // held before.
  cell = dynamic_cast<NoxChatMessageVideoCell*>(table->cellForRowAtIndexPath(at));
  ASSERT_NE(cell, nullptr);
  cell->reloadStart();
  ASSERT_TRUE(manager.isPlaying(path));
  for (int i = 0; i < 24; ++i) {
    auto text = test::rowArgs(TypeText, std::string("后面的消息 ") + std::to_string(i), false);
    chat->addObject(test::row(text), false, false);
  }
  ui.drain();
  ui.layout();
  // Content height less visible height is the furthest offset that still fills the table, so the
  // last text is at the bottom and the video row, the first of 25, is far above the view.
  table->setContentOffset(QPointF(0, table->contentSize().height() - table->bounds().height()),
                          false);
  ui.layout();
  EXPECT_EQ(table->cellForRowAtIndexPath(at), nullptr) << "scrolled away";
  EXPECT_FALSE(manager.isPlaying(path)) << "stopped when the row left the screen";
  // The order matters: the screen goes first and the queue is drained while its services still
  // exist. Then the picture service, which uses the client, is unhooked, and the client last. The
  // locals are destroyed in the same order, images before http.
  nav->setViewControllers({}, false);
  chat.reset();
  ui.drain();
  platform::media::ImageLoadingService::setShared(nullptr);
  platform::HttpClient::setShared(nullptr);
}

TEST_F(VideoCellTest, Screenshots) {
  NoxMediaManager::sharedManager().savaHeadName("小李", "agent-7");
  NoxMediaManager::sharedManager().savaHeadImgUrl("customer_service_default_avatar", "agent-7");
  const std::string local = clip("shot");
  const std::string thumb = (platform::Paths::tmp() / "cover.jpg").string();
  QImage cover(90, 160, QImage::Format_RGB32);
  cover.fill(QColor(70, 110, 160));
  ASSERT_TRUE(cover.save(QString::fromStdString(thumb)));
  test::HeldHttp http;
  platform::HttpClient::setShared(&http);
  // Rows stacked as the table does once their stills have given them their shape; the
  // service has no video to give.
  auto stack = [&http](test::UiTestDriver& shot,
                       const std::vector<std::shared_ptr<KoxMessageFrame>>& rows) {
    shot.root().setBackgroundColor(QColor(243, 244, 246));
    std::vector<NoxChatMessageVideoCell*> cells;
    for (const auto& r : rows) {
      cells.push_back(shot.root().addSubview(std::make_unique<NoxChatMessageVideoCell>()));
      cells.back()->setModelFrame(r);
    }
    // A fetch starts only once the worker has found nothing stored: answer each as it comes.
    // Configuring a row without a still asks again, so every configure is settled so.
    auto settle = [&http, &shot] {
      // answered runs along the recorded calls so that none gets two replies. Clearing the calls
      // afterwards lets the next settle start from index 0 again.
      std::size_t answered = 0;
      for (int round = 0; round < 200 && KoxRowStillReader::readsInFlight() > 0; ++round) {
        (void)platform::WorkerPool::shared().waitIdle(10s);
        shot.drain();
        while (answered < http.calls.size()) http.reply(answered++, 404, "");
      }
      http.calls.clear();
      test::waitForStills(shot);
    };
    settle();
    double y = 20;
    for (std::size_t i = 0; i < rows.size(); ++i) {
      cells[i]->setFrame(QRectF(0, y, test::screenWidth(), rows[i]->cellHight));
      cells[i]->setModelFrame(rows[i]);
      y += rows[i]->cellHight;
    }
    settle();
    shot.layout();
    return cells;
  };
  {
    // A driver of its own keeps the fixture's recorder out of the picture, and the block frees
    // these cells before the next picture is set up.
    test::UiTestDriver shot;
    auto first = videoRow(true, local, "");
    first->model()->message->showTime = true;
    first->model()->message->deliveryState = DeliveryState::Sent;
    // Setting the same model again makes the frame lay itself out with the time line and delivery
    // state that were changed after it was built.
    first->setModel(first->model());
    // x.mp4 is not created here, so the second row's still can come only from its thumbnail, whose
    // 90 x 160 shape the row is given.
    const auto cells = stack(
        shot,
        {first, videoRow(true, (platform::Paths::tmp() / "x.mp4").string(), thumb, {90, 160})});
    for (auto* cell : cells) {
      EXPECT_FALSE(cell->imageBtn()->imageForState(platform::kControlStateNormal).isNull());
    }
    EXPECT_TRUE(shot.saveScreenshot("cells", "video-visitor"));
  }
  {
    test::UiTestDriver shot;
    storeRemoteStill(kId);
    auto stored = videoRow(false, "https://v.example.com/a.mp4", "https://v.example.com/a.mp4");
    auto a = test::rowArgs(TypeVideo, std::string("[视频]"), false);
    // An id other than kId, or the row would find the still stored just above and the picture
    // would lack its empty bubble.
    a.msgId = "0A1B2C3D-0000-4000-8000-000000000002";
    a.path = "https://v.example.com/none.mp4";
    a.urlPath = a.path;
    a.picSize = {160, 120};
    const auto cells = stack(shot, {stored, test::row(a)});
    EXPECT_FALSE(cells[0]->imageBtn()->imageForState(platform::kControlStateNormal).isNull());
    EXPECT_TRUE(cells[1]->imageBtn()->imageForState(platform::kControlStateNormal).isNull())
        << "a still the service never gave keeps the bubble";
    EXPECT_TRUE(shot.saveScreenshot("cells", "video-received"));
  }
  platform::HttpClient::setShared(nullptr);
}

}  // namespace
}  // namespace ovra
