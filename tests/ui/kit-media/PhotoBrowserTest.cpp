// The image viewer through real touches: a local or downloaded picture laid out to the width,
// stored where the chat screen looks for it only when it decodes (a failure shows the failed
// picture and is fetched again next time), animations playing, double-tap zoom, pinch zoom,
// closing, and saving to the album (the stored file as it is) with its messages.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QImage>
#include <QPainter>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "OvraClientKit/Chat/Model/KoxMessageFrame.h"
#include "OvraClientKit/Chat/Model/KoxMessageModel.h"
#include "OvraClientKit/Chat/Model/KoxNoxMessage.h"
#include "OvraClientKit/Chat/Model/KoxRowLimits.h"
#include "OvraClientKit/Chat/Tool/NoxMediaManager.h"
#include "OvraClientKit/ThirdLibs/Common/WebViewController/NoxPhotoBrowserController.h"
#include "platform/foundation/Paths.h"
#include "platform/foundation/ResourceBundle.h"
#include "platform/media/device/MediaAuthorization.h"
#include "platform/media/image/AnimatedImagePlayer.h"
#include "platform/media/image/ImageLoadingService.h"
#include "platform/media/library/PhotoLibrary.h"
#include "platform/net/Http.h"
#include "platform/ui/AlertController.h"
#include "platform/ui/Button.h"
#include "platform/ui/Hud.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/Touch.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"
#include "tests/support/media/ImageFixtures.h"
#include "tests/support/ui/UiTestDriver.h"
#include "tests/unit/kit-values/KitTestSupport.h"

namespace ovra {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using platform::media::MediaAuthorization;
namespace fx = test::fixtures;

// Answers downloads only when the test says so.
class HeldHttp : public platform::HttpClient {
 public:
  // One request with the completion still owed to it. Answering or cancelling moves the completion
  // out but keeps the entry, so indexes and ids stay the same.
  struct Call {
    platform::HttpRequest request;
    platform::HttpCompletion completion;
  };
  std::vector<Call> calls;
  // The id is the call's index plus one: the first call gets 1 and sits at calls[0]. That leaves 0
  // free to mean no request.
  platform::HttpRequestId send(platform::HttpRequest r, platform::HttpCompletion c) override {
    calls.push_back({std::move(r), std::move(c)});
    return calls.size();
  }
  void cancel(platform::HttpRequestId id) override {
    // An id that is 0, past the end or already answered is ignored. A test may clear the list
    // between cases, so an old id can point past its end.
    if (id == 0 || id > calls.size() || !calls[id - 1].completion) return;
    platform::HttpResponse r;
    r.cancelled = true;
    r.error = "cancelled";
    // Moved out before it runs: the callback may send again and make the vector reallocate, and a
    // second cancel of the same id finds nothing to call.
    auto done = std::move(calls[id - 1].completion);
    done(r);
  }
  // Answers the call at this index, counted from 0 unlike the ids. A missing index throws through
  // at(), while a call that was cancelled or answered before is skipped, so a late reply to a
  // closed viewer is harmless.
  void reply(std::size_t index, long status, std::string body) {
    auto done = std::move(calls.at(index).completion);
    if (!done) return;
    platform::HttpResponse r;
    r.status = status;
    r.body = std::move(body);
    done(r);
  }
};

// A blue field with a yellow block over its middle half, encoded in the given format. For 300 x
// 200 the block covers x 75 to 224 and y 50 to 149. If Qt can't write the format the result is
// empty.
std::string pictureBytes(int w, int h, const char* format) {
  QImage image(w, h, QImage::Format_RGB32);
  image.fill(QColor(40, 120, 200));
  for (int y = h / 4; y < h * 3 / 4; ++y) {
    for (int x = w / 4; x < w * 3 / 4; ++x) image.setPixelColor(x, y, QColor(250, 200, 60));
  }
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, format);
  return bytes.toStdString();
}

std::string pngBytes(int w, int h) { return pictureBytes(w, h, "PNG"); }

// An animated GIF of the kit's own bundle.
std::string gifBytes() {
  // A missing or unreadable resource gives an empty string, which the callers have to check for.
  auto path = platform::ResourceBundle::main().pathForResource("OvraClient.bundle/loading", "gif");
  if (!path) return {};
  auto bytes = platform::readFile(*path);
  return bytes ? *bytes : std::string();
}

// A moving picture: a blue field with a yellow square crossing it in six steps of 0.2 s.
constexpr int kMovingWidth = 300;
constexpr int kMovingHeight = 200;
constexpr int kMovingFrames = 6;
// The square moves 40 to the right per frame, from x = 20 to x = 220. The last one ends at 299,
// just inside the 300 wide picture, so no frame is clipped.
QRect movingSquare(int frame) { return QRect(20 + frame * 40, 60, 80, 80); }

// Draws the frames as palette indexes, 0 for the blue field and 1 for the square, row by row from
// the top.
std::string movingGif() {
  fx::GifSpec spec{
      kMovingWidth, kMovingHeight, {QColor(40, 120, 200), QColor(250, 200, 60)}, {}, 0};
  for (int f = 0; f < kMovingFrames; ++f) {
    fx::GifFrameSpec frame;
    // A frame covers the whole picture, so it looks right whatever the decoder does with the frame
    // before it.
    frame.rect = QRect(0, 0, kMovingWidth, kMovingHeight);
    // GIF delays count hundredths of a second, so 20 is 0.2 s.
    frame.delayCs = 20;
    for (int y = 0; y < kMovingHeight; ++y) {
      for (int x = 0; x < kMovingWidth; ++x) {
        frame.indices.push_back(movingSquare(f).contains(x, y) ? 1 : 0);
      }
    }
    spec.frames.push_back(std::move(frame));
  }
  return fx::gif(spec);
}

// Appends the lowest bytes of value, least significant first: 299 in three bytes is 2B 01 00.
// Higher bits are dropped, and bytes must not exceed 4, the size of value.
void putLittleEndian(std::string& out, std::uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(char((value >> (8 * i)) & 0xff));
}

// The same as an animated WebP: each frame a lossless still's image chunk in a frame chunk.
std::string movingWebp() {
  // The form name WEBP goes into the body because the RIFF size at the end counts it.
  std::string body = "WEBPVP8X";
  // The chunk's length: one byte of flags, three reserved, and three each for width and height.
  putLittleEndian(body, 10, 4);
  body.push_back(char(0x02));  // animation
  body += std::string(3, '\0');
  // WebP stores sizes less one, so 300 is written as 299.
  putLittleEndian(body, kMovingWidth - 1, 3);
  putLittleEndian(body, kMovingHeight - 1, 3);
  body += "ANIM";
  // Four bytes of background colour and two of loop count.
  putLittleEndian(body, 6, 4);
  putLittleEndian(body, 0xffffffff, 4);  // background
  putLittleEndian(body, 0, 2);           // loop forever
  for (int f = 0; f < kMovingFrames; ++f) {
    QImage frame(kMovingWidth, kMovingHeight, QImage::Format_RGB32);
    frame.fill(QColor(40, 120, 200));
    // The painter is a temporary that ends with this statement. It has to be finished before the
    // frame is encoded on the next line.
    QPainter(&frame).fillRect(movingSquare(f), QColor(250, 200, 60));
    // The first 12 bytes are RIFF, the file size and WEBP. What is left starts with the chunk's
    // own name and length, as a frame chunk needs it.
    const std::string image = fx::webp(frame, true).substr(12);  // its VP8L chunk
    body += "ANMF";
    // 16 is the frame's own fields: five of three bytes (x, y, width, height, duration) and one
    // byte of flags.
    putLittleEndian(body, std::uint32_t(16 + image.size()), 4);
    putLittleEndian(body, 0, 3);
    putLittleEndian(body, 0, 3);
    putLittleEndian(body, kMovingWidth - 1, 3);
    putLittleEndian(body, kMovingHeight - 1, 3);
    putLittleEndian(body, 200, 3);  // ms
    // No flags: blend over the canvas and leave the frame there. As the frames are opaque and full
    // size, neither matters.
    body.push_back('\0');
    body += image;
    // RIFF chunks take an even number of bytes. The padding byte is not counted in the chunk's
    // length written above.
    if (image.size() % 2) body.push_back('\0');
  }
  std::string out = "RIFF";
  // The size leaves out the 8 bytes of RIFF and the size field itself.
  putLittleEndian(out, std::uint32_t(body.size()), 4);
  return out + body;
}

// Puts the viewer on a root controller with a network, picture cache and album of its own. A test
// opens a picture, answers its download through http if there is one, and lets time and workers
// run until the outcome shows.
class PhotoBrowserTest : public ::testing::Test {
 protected:
  // The client comes first because the loading service is built on it. The picture cache and the
  // album both live in the sandbox, so nothing is saved to a real photo library.
  void SetUp() override {
    platform::HttpClient::setShared(&http);
    platform::media::ImageLoadingService::Options options;
    options.diskDirectory = sandbox.path() / "images";
    images = std::make_unique<platform::media::ImageLoadingService>(http, options);
    platform::media::ImageLoadingService::setShared(images.get());
    library = std::make_unique<platform::media::PhotoLibrary>(sandbox.path() / "album");
    NoxPhotoBrowserController::setPhotoLibraryForTesting(library.get());
    MediaAuthorization::shared().resetForTesting();
    NoxMediaManager::sharedManager().resetForTesting();
    root = std::make_shared<platform::ViewController>();
    ui.setRootViewController(root);
    ui.drain();
  }
  // The viewer goes first, and workers get a second to finish while the services they use are
  // still installed. Only then are the shared pointers cleared, which must happen before the
  // members they point to are destroyed.
  void TearDown() override {
    if (root->presentedViewController()) root->dismissViewController(false);
    viewer.reset();
    ui.advanceWithWorkers(1s, 50ms);
    NoxPhotoBrowserController::setPhotoLibraryForTesting(nullptr);
    platform::media::ImageLoadingService::setShared(nullptr);
    platform::HttpClient::setShared(nullptr);
    MediaAuthorization::shared().resetForTesting();
  }

  // Shows a viewer and lets its presentation finish. webUrl is the address to fall back on when a
  // stored copy turns out bad; empty means there is none. The returned pointer is good until
  // viewer is replaced or reset.
  NoxPhotoBrowserController* open(const std::string& msgId, const std::string& source,
                                  const std::string& webUrl = {}) {
    // The picture handed in is not shown: the viewer shows what it loads.
    viewer = NoxPhotoBrowserController::make(platform::Image::filled(Qt::red, {10, 10}), msgId,
                                             source, webUrl);
    root->presentViewController(viewer, true);
    ui.advanceWithWorkers(1s, 50ms);
    // A stored picture decodes on a worker: wait for it where a file is there to show.
    if (!source.starts_with("http") && fs::is_regular_file(source)) {
      settle([&] { return !viewer->image().isNull() || viewer->showsFailure(); });
    }
    ui.layout();
    return viewer.get();
  }
  std::string writePicture(const std::string& name, int w, int h) {
    const fs::path path = sandbox.path() / name;
    EXPECT_TRUE(platform::writeFileAtomically(path, pngBytes(w, h)).ok());
    return path.string();
  }
  bool shown() const { return root->presentedViewController() == viewer.get(); }
  // Plays a list of frames, or a frame at a time from its file.
  bool animates() const {
    return viewer->imageView()->isAnimating() ||
           platform::media::AnimatedImagePlayer::frameIndexOf(*viewer->imageView()) >= 0;
  }
  // The stored copy the chat screen looks for when the message's row is tapped again.
  static std::string readersCopy(const std::string& id, bool gif) {
    // The path is asked of the media manager with a message that has nothing but its id, so the
    // tests compare with the chat side's own naming and not with a second copy of the rule.
    auto message = std::make_shared<KoxNoxMessage>();
    message->messageId = id;
    auto model = std::make_shared<KoxMessageModel>();
    model->message = message;
    KoxMessageFrame frame;
    frame.setModel(model);
    auto& store = NoxMediaManager::sharedManager();
    return gif ? store.originGifImgPath(frame) : store.originImgPath(frame);
  }
  fs::path picFolder() const { return platform::Paths::caches() / "Chat" / "MyPic"; }
  // The failed picture where the loading animation was, and no picture to save.
  void expectFailureShown(NoxPhotoBrowserController* v) {
    // The ASSERT below returns from this helper only; the calling test goes on.
    EXPECT_TRUE(v->showsFailure());
    EXPECT_FALSE(v->imageView()->isAnimating()) << "the loading animation stopped";
    EXPECT_TRUE(v->image().isNull());
    const platform::Image& failed = NoxMediaManager::sharedManager().placeholderImage();
    ASSERT_FALSE(failed.isNull());
    // Equal cache keys mean both images share the same pixels, so this is the very placeholder and
    // not a lookalike.
    EXPECT_EQ(v->imageView()->image().pixels().cacheKey(), failed.pixels().cacheKey());
    EXPECT_EQ(v->imageView()->frame().center(), QPointF(375 / 2.0, 812 / 2.0));
  }
  QPointF imageCentre() { return test::centreInWindow(viewer->imageView()); }
  std::string dump() { return ui.dump(viewer->view()); }
  // Long-presses the picture, checks the sheet and taps its second button. A failed ASSERT leaves
  // this helper only.
  void saveThroughSheet() {
    ui.longPress(imageCentre());
    ui.advance(1s);
    auto* sheet = dynamic_cast<platform::AlertController*>(viewer->presentedViewController());
    ASSERT_NE(sheet, nullptr);
    ASSERT_EQ(sheet->actions().size(), 2u);
    EXPECT_EQ(sheet->actions()[0].title, QStringLiteral("取消"));
    EXPECT_EQ(sheet->actions()[1].title, QStringLiteral("保存"));
    EXPECT_EQ(sheet->preferredStyle(), platform::AlertStyle::ActionSheet);
    auto* save = sheet->actionButtons().at(1);
    // Counted before the tap, so an older toast still on screen isn't taken for the answer. Where
    // no toast comes, as while loading, the wait simply runs out.
    const int toasts = platform::Hud::visibleCount(viewer->view());
    ui.tap(test::centreInWindow(save));
    settle([&] { return platform::Hud::visibleCount(viewer->view()) > toasts; });
  }
  // Lets workers (album, decoder) finish: until done() holds, or about 5 s of real time.
  void settle(const std::function<bool()>& done) {
    // Gives up silently after 100 rounds of 50 ms, so callers check the outcome themselves. The
    // interface's time moves on as well, and toasts can expire during a long wait.
    for (int i = 0; i < 100 && !done(); ++i) ui.advanceWithWorkers(50ms, 50ms);
  }

  // The order matters for destruction, which runs backwards: viewer and root go first, then the
  // album and the loading service, then the http client that service refers to, and the sandbox
  // last.
  test::ScopedSandbox sandbox;
  test::UiTestDriver ui;
  HeldHttp http;
  std::unique_ptr<platform::media::ImageLoadingService> images;
  std::unique_ptr<platform::media::PhotoLibrary> library;
  std::shared_ptr<platform::ViewController> root;
  std::shared_ptr<NoxPhotoBrowserController> viewer;
};

TEST_F(PhotoBrowserTest, LocalPictureFillsTheWidthCentredAndIsNotStoredAgain) {
  auto* v = open("m-1", writePicture("local.png", 600, 400));
  // 600 x 400 scaled to the 375 wide screen is 250 high, leaving 281 above and below on a screen
  // of 812.
  EXPECT_EQ(v->imageView()->frame(), QRectF(0, 0, 375, 250));
  EXPECT_DOUBLE_EQ(v->scrollView()->contentInset().top, (812 - 250) / 2.0);
  EXPECT_DOUBLE_EQ(v->scrollView()->contentInset().bottom, (812 - 250) / 2.0);
  EXPECT_EQ(v->scrollView()->contentSize(), QSizeF(375, 250));
  // The zoom the next double tap will go to, not the present one: it becomes 1 once the picture is
  // enlarged.
  EXPECT_EQ(v->scale(), 2);
  EXPECT_TRUE(http.calls.empty());
  EXPECT_FALSE(fs::exists(picFolder() / "m-1origin.png"));
  EXPECT_TRUE(ui.saveScreenshot("media", "image-viewer"));
}

TEST_F(PhotoBrowserTest, WithoutAPictureItsFailureShowsAndATapCloses) {
  const fs::path page = sandbox.path() / "page.png";
  ASSERT_TRUE(platform::writeFileAtomically(page, "<html>not a picture</html>").ok());
  // A short word, nothing, a missing file, a word that begins like a web address, and a real file
  // holding no picture.
  for (const std::string& source :
       {std::string("abc"), std::string(""), (sandbox.path() / "missing.png").string(),
        std::string("httpx"), page.string()}) {
    SCOPED_TRACE(source);
    auto* v = open("m-2", source);
    // open() waits only for files that exist, so the other sources are waited for here.
    settle([&] { return v->showsFailure(); });
    EXPECT_TRUE(http.calls.empty()) << "a short or non-web string is a file path";
    expectFailureShown(v);
    EXPECT_TRUE(fs::exists(page)) << "a file that is not the stored copy is left alone";
    if (source.empty()) {
      EXPECT_TRUE(ui.saveScreenshot("media", "image-viewer-failed"));
    }
    // A second is enough for the tap to be told from a double tap and for the closing animation.
    ui.tap({40, 120});  // the background
    ui.advance(1s);
    EXPECT_FALSE(shown());
  }
}

// The picture is square, so it is 375 x 375 before zooming and 750 x 750 after.
TEST_F(PhotoBrowserTest, DoubleTapTogglesTwoTimesAndOneTimeWithoutClosing) {
  auto* v = open("m-3", writePicture("zoom.png", 400, 400));
  ui.tap(imageCentre(), 2);
  ui.advance(1s);
  EXPECT_TRUE(shown());
  EXPECT_EQ(v->imageView()->transform(), QTransform::fromScale(2, 2));
  EXPECT_EQ(v->scale(), 1);
  const QRectF zoomed = v->imageView()->frame();
  EXPECT_DOUBLE_EQ(zoomed.width(), 750);
  // 187.5 is half of the 375 points the picture gained, the part that sticks out on the left.
  EXPECT_DOUBLE_EQ(v->scrollView()->contentInset().left, 750 / 4.0);
  EXPECT_TRUE(ui.saveScreenshot("media", "image-viewer-zoomed"));

  ui.tap(imageCentre(), 2);
  ui.advance(1s);
  EXPECT_TRUE(shown());
  EXPECT_TRUE(v->imageView()->transform().isIdentity());
  // Back at normal size, the next double tap enlarges again.
  EXPECT_EQ(v->scale(), 2);

  ui.tap(imageCentre());
  ui.advance(1s);
  EXPECT_FALSE(shown()) << "a single tap on the picture closes after the double-tap wait";
}

// At normal size this picture is 375 x 281.25.
TEST_F(PhotoBrowserTest, PinchZoomsWithinItsRangeAndKeepsThePictureCentred) {
  auto* v = open("m-4", writePicture("pinch.png", 400, 300));
  ui.pinch({187.5, 406}, 200, 60);
  ui.advance(1s);
  const double zoom = v->scrollView()->zoomScale();
  // The smallest zoom is 0.5, and staying below 1 shows that the pinch did something.
  EXPECT_GE(zoom, 0.5);
  EXPECT_LT(zoom, 1.0);
  const QRectF frame = v->imageView()->frame();
  // Half the spare room on either side, and not below zero when the picture is larger than the
  // screen. At a zoom of 0.8 the picture is 300 x 225, giving 37.5 on the left and 293.5 on top.
  EXPECT_NEAR(v->scrollView()->contentInset().left, std::max((375 - frame.width()) / 2, 0.0), 0.5);
  EXPECT_NEAR(v->scrollView()->contentInset().top, std::max((812 - frame.height()) / 2, 0.0), 0.5);
  EXPECT_TRUE(shown());
  // Where it settles on screen: in the middle, whichever way the fingers went.
  const QPointF pinched = test::centreInWindow(v->imageView());
  EXPECT_NEAR(pinched.x(), 375 / 2.0, 0.5);
  EXPECT_NEAR(pinched.y(), 812 / 2.0, 0.5);
  EXPECT_TRUE(ui.saveScreenshot("media", "image-viewer-pinched-out"));
  // Below the smallest zoom it bounces back to it, and stays in the middle.
  ui.pinch({120, 300}, 300, 40);
  ui.advance(1s);
  // Compared exactly: after the bounce the zoom rests on the limit itself, not near it.
  EXPECT_DOUBLE_EQ(v->scrollView()->zoomScale(), 0.5);
  const QPointF bounced = test::centreInWindow(v->imageView());
  EXPECT_NEAR(bounced.x(), 375 / 2.0, 0.5);
  EXPECT_NEAR(bounced.y(), 812 / 2.0, 0.5);
}

TEST_F(PhotoBrowserTest, ZoomedOutWithControlAndTheWheelItSettlesInTheMiddle) {
  struct Case {
    const char* name;
    QPointF at;   // where the mouse is
    int notches;  // towards the visitor: zooms out
  };
  const Case cases[] = {
      {"left of the middle, a little", {80, 406}, 1},
      {"right and low, down to the smallest", {300, 600}, 6},
      {"top left, past the smallest", {70, 150}, 12},
  };
  // The mouse is off the middle in each case, so a zoom that kept the point under it in place
  // would leave the picture off centre.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto* v =
        open(std::string("m-w-") + std::to_string(c.notches), writePicture("wheel.png", 400, 300));
    for (int i = 0; i < c.notches; ++i) {
      platform::WheelInput input;
      input.location = c.at;
      // Qt counts 120 for one notch of a usual wheel; negative is towards the visitor.
      input.angleDelta = QPoint(0, -120);
      input.modifiers = Qt::ControlModifier;
      // False would mean that nothing took the wheel, and the checks below would say little.
      ASSERT_TRUE(ui.window().dispatchWheel(input));
      ui.advance(300ms);
    }
    ui.advance(1s);
    EXPECT_LT(v->scrollView()->zoomScale(), 1.0);
    const QPointF centre = test::centreInWindow(v->imageView());
    EXPECT_NEAR(centre.x(), 375 / 2.0, 0.5);
    EXPECT_NEAR(centre.y(), 812 / 2.0, 0.5);
    if (c.notches == 1) {
      EXPECT_TRUE(ui.saveScreenshot("media", "image-viewer-wheel-out"));
    }
    // Closed without animation and drained, so the root is free to present the next case's viewer.
    viewer->dismissViewController(false);
    ui.drain();
  }
}

TEST_F(PhotoBrowserTest, LongPressSavesToTheAlbumAndSaysHowItWent) {
  open("m-5", writePicture("save.png", 300, 300));
  saveThroughSheet();
  EXPECT_EQ(library->assets().size(), 1u);
  EXPECT_NE(dump().find("保存图片成功"), std::string::npos);
  // Also clears the way for the second save, which waits for the number of toasts to grow.
  ui.advance(3s);
  EXPECT_EQ(platform::Hud::visibleCount(viewer->view()), 0) << "the toast goes after 2 s";

  // Access is withdrawn after one good save: the count must stay at 1 and the other message
  // appear.
  MediaAuthorization::shared().setStatus(platform::media::MediaType::PhotoLibrary,
                                         platform::media::AuthorizationStatus::Denied);
  saveThroughSheet();
  EXPECT_EQ(library->assets().size(), 1u);
  EXPECT_NE(dump().find("保存图片失败"), std::string::npos);
  EXPECT_TRUE(shown());
}

// The download is left unanswered. The sheet still opens and offers to save, but there is no
// picture yet, so neither the album nor a message changes.
TEST_F(PhotoBrowserTest, LongPressWhileLoadingSavesNothing) {
  open("m-6", "https://img.example.com/p.png?sign=s3cr3t");
  saveThroughSheet();
  EXPECT_TRUE(library->assets().empty());
  EXPECT_EQ(dump().find("保存图片"), std::string::npos);
}

// Covers a still PNG, an animated GIF and a JPEG, since stills and animations are stored under
// different names.
TEST_F(PhotoBrowserTest, DownloadedPictureIsShownAndStoredWhereTheChatScreenLooks) {
  struct Case {
    std::string id;
    std::string body;
    bool gif;
  };
  const std::vector<Case> cases = {
      {"m-7", pngBytes(500, 1000), false},
      {"m-8", gifBytes(), true},
      {"m-11", pictureBytes(300, 200, "JPEG"), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    // An empty body means the bundle's GIF was not found or Qt could not encode, which would make
    // the case pointless.
    ASSERT_FALSE(c.body.empty());
    // Cleared before opening, so that index 0 is this case's request.
    http.calls.clear();
    auto* v = open(c.id, "https://img.example.com/" + c.id + ".img?sign=s3cr3t");
    settle([&] { return !http.calls.empty(); });
    ASSERT_EQ(http.calls.size(), 1u);
    EXPECT_EQ(http.calls[0].request.url, "https://img.example.com/" + c.id + ".img?sign=s3cr3t");
    EXPECT_EQ(http.calls[0].request.maxBodyBytes, KoxRowLimits::kMaxMediaBytes);
    // Until the reply comes the viewer has no picture, not even the red one handed to it.
    EXPECT_TRUE(v->image().isNull());
    http.reply(0, 200, c.body);
    settle([&] { return !v->image().isNull(); });
    ASSERT_FALSE(v->image().isNull());
    EXPECT_EQ(animates(), c.gif);
    EXPECT_DOUBLE_EQ(v->imageView()->frame().width(), 375);
    // The bytes as they came, under the name the chat screen reads: one file per picture.
    const std::string copy = readersCopy(c.id, c.gif);
    EXPECT_EQ(platform::readFile(copy).valueOr(""), c.body) << copy;
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(picFolder())) {
      // The word origin follows the id directly, so m-1 would not match the files of m-11. A copy
      // left under both the still and the animated name would show up here as two entries.
      if (e.path().filename().string().starts_with(c.id + "origin")) {
        names.push_back(e.path().filename().string());
      }
    }
    EXPECT_EQ(names, std::vector<std::string>{fs::path(copy).filename().string()});
    root->dismissViewController(false);
    ui.advance(1s);
  }
  // Opened again from the stored files, as the chat screen opens them: same shape, and the
  // animation plays.
  open("m-7", readersCopy("m-7", false));
  // 500 x 1000 at a width of 375 is 750 high, which leaves 62 points, 31 at the top.
  EXPECT_DOUBLE_EQ(viewer->imageView()->frame().height(), 750);
  EXPECT_DOUBLE_EQ(viewer->scrollView()->contentInset().top, 31);
  root->dismissViewController(false);
  ui.advance(1s);
  open("m-8", readersCopy("m-8", true));
  EXPECT_FALSE(viewer->image().isNull());
  EXPECT_TRUE(animates());
  // The list was last cleared for m-11, so the one call is that download and the two openings from
  // disk added none.
  EXPECT_EQ(http.calls.size(), 1u) << "local files are not fetched";
}

// An animation in the viewer plays (what it shows changes as time passes), and saving it keeps
// the file itself: the album gets the GIF or WebP, not a still of its first frame.
TEST_F(PhotoBrowserTest, AnAnimationPlaysAndIsSavedAsItself) {
  struct Case {
    const char* name;
    std::string bytes;
    const char* type;  // the album's type of the saved file
  };
  const std::vector<Case> cases = {
      {"moving.gif", movingGif(), "com.compuserve.gif"},
      {"moving.webp", movingWebp(), "org.webmproject.webp"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path file = sandbox.path() / c.name;
    ASSERT_TRUE(platform::writeFileAtomically(file, c.bytes).ok());
    // The album keeps the first case's file, so growth is measured from here.
    const std::size_t saved = library->assets().size();
    open(std::string("m-12-") + c.name, file.string());
    ASSERT_FALSE(viewer->image().isNull());
    EXPECT_TRUE(viewer->image().isAnimated());
    EXPECT_TRUE(animates());
    const QImage first = ui.render(viewer->imageView(), 1);
    bool changed = false;
    // Up to 2 s in steps of 100 ms. One round of the animation takes 6 x 0.2 = 1.2 s, so a playing
    // picture has ample time to differ from the first one drawn.
    for (int i = 0; i < 20 && !changed; ++i) {
      ui.advanceWithWorkers(100ms, 20ms);
      changed = ui.render(viewer->imageView(), 1) != first;
    }
    EXPECT_TRUE(changed) << "the viewer shows one frame only";
    if (std::string_view(c.name).ends_with(".gif")) {
      EXPECT_TRUE(ui.saveScreenshot("media", "image-viewer-gif"));
    }
    saveThroughSheet();
    ASSERT_EQ(library->assets().size(), saved + 1);
    const auto asset = library->assets().back();
    EXPECT_EQ(asset.uniformTypeIdentifier, c.type);
    // Compared byte for byte: a file encoded again would differ even if it looked the same.
    EXPECT_EQ(platform::readFile(library->root() / "Assets" / asset.fileName).valueOr(""), c.bytes);
    root->dismissViewController(false);
    ui.advance(1s);
  }
}

// Only a reply whose picture decodes is stored as the copy the chat screen opens next time;
// anything else shows its failure, leaves nothing behind, and so is fetched again next time.
TEST_F(PhotoBrowserTest, OnlyAPictureThatDecodesIsStored) {
  // Kept in a variable because one case sends only its first half: a proper header with the rest
  // missing, so looking at the first bytes isn't enough to accept it.
  const std::string jpeg = pictureBytes(300, 200, "JPEG");
  struct Case {
    const char* name;
    long status;
    std::string body;
    bool stored;
    bool gif;
  };
  const std::vector<Case> cases = {
      {"login page", 200, "<!DOCTYPE html><html><body>请登录</body></html>", false, false},
      {"empty", 200, "", false, false},
      {"cut short", 200, jpeg.substr(0, jpeg.size() / 2), false, false},
      {"error page", 502, "<html>bad gateway</html>", false, false},
      {"jpeg", 200, jpeg, true, false},
      {"png", 200, pngBytes(120, 80), true, false},
      {"webp", 200, fx::webp(fx::quadrants(120, 80), false), true, false},
      {"gif", 200, gifBytes(), true, true},
  };
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh id per case, so a copy stored by one can't be found by another.
    const std::string id = "m-t" + std::to_string(n++);
    const std::string url = "https://img.example.com/" + id + "?sign=s3cr3t";
    // Failing cases are opened twice. The second round must send a request again, which shows that
    // the failure was not remembered as a stored picture.
    for (int opening = 0; opening < (c.stored ? 1 : 2); ++opening) {
      http.calls.clear();
      auto* v = open(id, url);
      settle([&] { return !http.calls.empty(); });
      ASSERT_EQ(http.calls.size(), 1u) << "fetched on every opening until it is stored";
      EXPECT_EQ(http.calls[0].request.stallTimeout, std::chrono::seconds(30));
      http.reply(0, c.status, c.body);
      // Waits for either outcome, so a wrong one fails the checks below and not by running out of
      // time.
      settle([&] { return !v->image().isNull() || v->showsFailure(); });
      if (c.stored) {
        EXPECT_FALSE(v->image().isNull());
        EXPECT_FALSE(v->showsFailure());
        EXPECT_EQ(platform::readFile(readersCopy(id, c.gif)).valueOr(""), c.body);
      } else {
        expectFailureShown(v);
        // Stills and animations have different paths, and a bad reply must leave neither.
        EXPECT_FALSE(fs::exists(readersCopy(id, false)));
        EXPECT_FALSE(fs::exists(readersCopy(id, true)));
      }
      EXPECT_FALSE(fs::exists(picFolder() / (id + "origin.download"))) << "no part stays";
      root->dismissViewController(false);
      ui.advance(1s);
    }
  }
}

// A copy an earlier version stored without asking whether it was a picture (a login page
// under the picture's name) is removed when it fails to decode, and the picture fetched again
// from its address; without an address its failure shows.
TEST_F(PhotoBrowserTest, AStoredCopyThatIsNoPictureIsRemovedAndFetchedAgain) {
  for (const bool withAddress : {true, false}) {
    SCOPED_TRACE(withAddress ? "with its address" : "without");
    const std::string id = withAddress ? "m-stale-1" : "m-stale-2";
    // The path the viewer recognises as the stored copy of this message. That is why the file may
    // be deleted here, while the page in the failure test above is kept.
    const std::string copy = readersCopy(id, false);
    ASSERT_TRUE(platform::writeFileAtomically(copy, "<html>请登录</html>").ok());
    http.calls.clear();
    auto* v = open(id, copy, withAddress ? "https://img.example.com/" + id : std::string());
    // Removal alone is not enough to wait for: the new request or the failure can come after it.
    settle([&] { return !fs::exists(copy) && (!http.calls.empty() || v->showsFailure()); });
    EXPECT_FALSE(fs::exists(copy)) << "the bad copy is gone";
    if (withAddress) {
      ASSERT_EQ(http.calls.size(), 1u);
      // The fetch goes to the address passed beside the path, as the path itself can't be
      // downloaded.
      EXPECT_EQ(http.calls[0].request.url, "https://img.example.com/" + id);
      const std::string png = pngBytes(200, 100);
      http.reply(0, 200, png);
      settle([&] { return !v->image().isNull(); });
      EXPECT_FALSE(v->image().isNull());
      // Read from the same path that held the login page, so the new picture has taken its place.
      EXPECT_EQ(platform::readFile(copy).valueOr(""), png) << "stored anew";
    } else {
      EXPECT_TRUE(http.calls.empty());
      expectFailureShown(v);
    }
    root->dismissViewController(false);
    ui.advance(1s);
  }
}

// First a reply with an error status, then a good reply that comes after the viewer is closed.
TEST_F(PhotoBrowserTest, FailedOrLateDownloadsChangeNothing) {
  auto* v = open("m-9", "https://img.example.com/gone.png");
  settle([&] { return !http.calls.empty(); });
  ASSERT_EQ(http.calls.size(), 1u);
  http.reply(0, 404, "not here");
  ui.advanceWithWorkers(1s, 50ms);
  expectFailureShown(v);
  EXPECT_FALSE(fs::exists(readersCopy("m-9", false)));

  http.calls.clear();
  open("m-10", "https://img.example.com/late.png");
  settle([&] { return !http.calls.empty(); });
  ASSERT_EQ(http.calls.size(), 1u);
  // Closes the viewer while its download is still open.
  ui.tap({40, 120});
  ui.advance(1s);
  ASSERT_FALSE(shown());
  // Lets go of the test's own hold on the viewer, so the late reply arrives when nothing here
  // keeps it alive.
  viewer.reset();
  // If closing cancelled the request, reply() does nothing. If not, the picture reaches the
  // completion. Either way no copy and no partial file may appear.
  http.reply(0, 200, pngBytes(100, 100));
  ui.advanceWithWorkers(1s, 50ms);
  EXPECT_FALSE(fs::exists(readersCopy("m-10", false)));
  EXPECT_FALSE(fs::exists(picFolder() / "m-10origin.download"));
}

}  // namespace
}  // namespace ovra
