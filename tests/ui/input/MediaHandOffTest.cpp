// The input area's camera and picker hand-offs: what is stored under the media folders and
// what reaches the conversation screen for camera photos and videos, picked photos with and
// without the full-size choice and picked videos, and the camera permission alert.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "OvraClientKit/Chat/Model/NoxMessageConst.h"
#include "OvraClientKit/Chat/Tool/FekAVFoundation/KoxFekCameraController.h"
#include "OvraClientKit/Chat/Tool/NoxMediaManager.h"
#include "OvraClientKit/Chat/Tool/QivEditImage/QivEditImageController.h"
#include "OvraClientKit/Chat/ViewController/KoxChatBoxViewController.h"
#include "OvraClientKit/Chat/ViewController/KoxChatBoxViewControllerDelegate.h"
#include "platform/media/device/MediaAuthorization.h"
#include "platform/ui/AlertController.h"
#include "platform/ui/Button.h"
#include "platform/ui/Hud.h"
#include "platform/ui/Image.h"
#include "tests/support/ui/UiTestDriver.h"
#include "tests/ui/input/InputAreaHost.h"
#include "tests/ui/input/SentMediaRecorder.h"
#include "tests/unit/foundation/TempDir.h"

namespace ovra {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;
namespace media = platform::media;

using test::Sent;
using Screen = test::SentMediaRecorder;

// Records the pictures handed to the editor and answers with a picture of its own.
class EditingBox : public KoxChatBoxViewController {
 public:
  // The completion runs before this call returns, so a test sees the edited picture's way to the
  // delegate without waiting for an editor screen.
  void openPhotoEditor(const platform::Image& image,
                       std::function<void(const platform::Image&)> completion) override {
    edited.push_back(image.size());
    completion(platform::Image::filled(Qt::green, QSizeF(20, 10)));
  }
  std::vector<QSizeF> edited;
};

class MediaHandOffTest : public ::testing::Test {
 protected:
  // The permission status and the media manager are shared by the whole process, so both are reset
  // before the screens are built; otherwise one test's state would leak into the next.
  void SetUp() override {
    media::MediaAuthorization::shared().resetForTesting();
    NoxMediaManager::sharedManager().resetForTesting();
    host = std::make_shared<platform::ViewController>();
    ui.setRootViewController(host);
    box = std::make_shared<KoxChatBoxViewController>();
    test::mountInputArea(*host, box, &screen);
    ui.drain();
  }
  void TearDown() override {
    // A camera or an alert may still be on show when a test ends or fails early. It is taken down
    // and pending work is run before the permission status is reset.
    if (host->presentedViewController()) host->dismissViewController(false);
    ui.drain();
    media::MediaAuthorization::shared().resetForTesting();
  }
  // Gives the name of the folder that directly holds the file: a path ending in "MyPic/a.jpeg"
  // yields "MyPic".
  static std::string folderOf(const std::string& path) {
    return fs::path(path).parent_path().filename().string();
  }

  // Declared first and so destroyed last: the folder outlives the screens below, which may hold
  // paths into it.
  platform::testing::TempDir sandbox;
  test::UiTestDriver ui;
  std::shared_ptr<platform::ViewController> host;
  std::shared_ptr<KoxChatBoxViewController> box;
  Screen screen;
};

TEST_F(MediaHandOffTest, CameraPhotoIsSavedUnderANewIdAndSent) {
  box->cameraDidTakePhoto(platform::Image::filled(Qt::red, QSizeF(300, 200)));
  ASSERT_EQ(screen.sent.size(), 1u);
  const Sent& s = screen.sent[0];
  EXPECT_EQ(s.kind, "image");
  EXPECT_TRUE(fs::exists(s.path));
  EXPECT_EQ(fs::path(s.path).extension(), ".jpeg");
  // A UUID in its usual text form has 32 hex digits and four hyphens, hence 36 characters without
  // the extension.
  EXPECT_EQ(fs::path(s.path).stem().string().size(), 36u) << "a message UUID";
  EXPECT_EQ(folderOf(s.path), "MyPic");
}

TEST_F(MediaHandOffTest, CameraVideoKeepsItsFileAddressAndGetsAStill) {
  // No file is written at this address. The test passes because the address is only handed on and
  // the still comes from the picture given along with it.
  const std::string url = "file://" + (sandbox.path() / "shot-1.mp4").string();
  box->cameraDidShootVideo(url, 4.5, platform::Image::filled(Qt::blue, QSizeF(90, 160)));
  ASSERT_EQ(screen.sent.size(), 1u);
  const Sent& s = screen.sent[0];
  EXPECT_EQ(s.kind, "video");
  EXPECT_EQ(s.path, url) << "the screen strips the prefix itself";
  EXPECT_DOUBLE_EQ(s.duration, 4.5);
  // The still takes the video's base name with its own extension, so "shot-1.mp4" gives
  // "shot-1.jpg".
  EXPECT_EQ(fs::path(s.thumbnail).filename(), "shot-1.jpg");
  EXPECT_EQ(folderOf(s.thumbnail), "VideoPic");
  EXPECT_TRUE(fs::exists(s.thumbnail));
}

TEST_F(MediaHandOffTest, PickedPhotosWithoutFullSizeAreSavedAndSentEach) {
  std::vector<KoxChatBoxViewController::PickedPhoto> photos(3);
  // Only the picture is set. With the full-size choice off, neither the full picture nor an
  // original path is needed.
  for (auto& p : photos) p.image = platform::Image::filled(Qt::red, QSizeF(120, 80));
  box->photoPickerDidFinishPickingPhotos(photos, false);
  ASSERT_EQ(screen.sent.size(), 3u);
  for (const Sent& s : screen.sent) {
    EXPECT_TRUE(fs::exists(s.path));
    EXPECT_EQ(fs::path(s.path).extension(), ".jpeg");
  }
  // The three pictures are identical, so the names cannot depend on content alone; two photos
  // sharing a name would overwrite each other.
  EXPECT_NE(screen.sent[0].path, screen.sent[1].path);
}

TEST_F(MediaHandOffTest, FullSizePhotoSendsItsStoredPathAndWritesTheSmallCopy) {
  KoxChatBoxViewController::PickedPhoto photo;
  photo.image = platform::Image::filled(Qt::red, QSizeF(120, 80));
  // The two pictures differ in size so that the size reported to the screen, 1200 by 800, tells
  // which of them was announced.
  photo.fullImage = platform::Image::filled(Qt::red, QSizeF(1200, 800));
  photo.originalPhotoPath = (sandbox.path() / "ORIG-1.jpg").string();
  box->photoPickerDidFinishPickingPhotos({photo}, true);
  ASSERT_EQ(screen.sent.size(), 1u);
  EXPECT_EQ(screen.sent[0].path, photo.originalPhotoPath);
  EXPECT_EQ(screen.sent[0].size, QSizeF(1200, 800));
  // The small copy is looked up by the original's base name with "_small" added, so "ORIG-1.jpg"
  // leads to "ORIG-1_small" as a jpeg. The original path itself is what was sent.
  EXPECT_TRUE(fs::exists(NoxMediaManager::sharedManager().getImagePath("ORIG-1_small", "jpeg")));
}

TEST_F(MediaHandOffTest, PickedPhotosPassThroughThePhotoEditor) {
  auto editing = std::make_shared<EditingBox>();
  host->addChildViewController(editing);
  // The editing box reports to the same recorder as the box from SetUp. That one is left idle
  // here, so every record comes from the editing box.
  editing->setDelegate(&screen);
  KoxChatBoxViewController::PickedPhoto photo;
  photo.image = platform::Image::filled(Qt::red, QSizeF(120, 80));
  editing->photoPickerDidFinishPickingPhotos({photo}, false);
  ASSERT_EQ(editing->edited.size(), 1u);
  EXPECT_EQ(editing->edited[0], QSizeF(120, 80));
  ASSERT_EQ(screen.sent.size(), 1u);
  // The editor answers with a 20 by 10 picture for a 120 by 80 one, so the size alone shows which
  // was sent.
  EXPECT_EQ(screen.sent[0].size, QSizeF(20, 10)) << "the edited picture is what is sent";
}

TEST_F(MediaHandOffTest, PickedVideoIsSentAsAPathAndOtherAddressesAreRefused) {
  const std::string file = (sandbox.path() / "picked.mp4").string();
  box->photoPickerDidFinishPickingVideo(platform::Image::filled(Qt::blue, QSizeF(40, 30)),
                                        "file://" + file, 12.0);
  ASSERT_EQ(screen.sent.size(), 1u);
  EXPECT_EQ(screen.sent[0].path, file) << "a picked video's path has no file prefix";
  EXPECT_EQ(fs::path(screen.sent[0].thumbnail).filename(), "picked.jpg");

  // An address that is not a local file sends nothing: the count stays at one from the video
  // above, and the user gets a notice over the window instead.
  box->photoPickerDidFinishPickingVideo(platform::Image(), "https://cdn.example.com/v.mp4", 3);
  EXPECT_EQ(screen.sent.size(), 1u);
  EXPECT_EQ(platform::Hud::visibleCount(&ui.root()), 1) << "不支持当前媒体类型";
}

TEST_F(MediaHandOffTest, CameraWithoutPermissionShowsTheAlertOnly) {
  // The status must be set before the camera is asked for, because presentCamera is where the
  // choice between camera and alert shows.
  media::MediaAuthorization::shared().setStatus(media::MediaType::Video,
                                                media::AuthorizationStatus::Denied);
  box->presentCamera();
  ui.drain();
  auto* alert = dynamic_cast<platform::AlertController*>(host->presentedViewController());
  // The cast gives null both when nothing is presented and when the camera came up after all, so
  // this one check covers both.
  ASSERT_TRUE(alert);
  ASSERT_EQ(alert->actions().size(), 2u);
  EXPECT_EQ(alert->actions()[0].title, QStringLiteral("取消"));
  EXPECT_EQ(alert->actions()[1].title, QStringLiteral("前往设置"));
  EXPECT_TRUE(KoxChatBoxViewController::cameraPermissionTitle().startsWith(
      QStringLiteral("相机权限未开启，请在iphone的“设置>")));
}

TEST_F(MediaHandOffTest, CameraResultsAreSentAndTheCameraDismissed) {
  box->presentCamera();
  ui.drain();
  auto* camera = dynamic_cast<KoxFekCameraController*>(host->presentedViewController());
  ASSERT_TRUE(camera);
  const platform::Image photo = platform::Image::filled(Qt::red, QSizeF(60, 60));
  // The camera's callback is called directly, as if a photo had been taken. It gets a pointer to
  // the picture, which therefore lives in a local until the test ends, past the wait below.
  camera->takePhotosCompletionBlock(&photo, std::nullopt);
  ui.advance(1s);
  ASSERT_EQ(screen.sent.size(), 1u);
  EXPECT_EQ(screen.sent[0].kind, "image");
  EXPECT_FALSE(host->presentedViewController());
}

TEST_F(MediaHandOffTest, SendInThePhotoEditorShowsTheChatInTheNextFrame) {
  host->view()->setBackgroundColor(Qt::white);
  const QPoint probe(40, 40);  // above the input area, where the camera's black would show
  // The chat's own colour at the probe is taken before the camera opens; each later frame is
  // compared with it.
  const QRgb chat = ui.render().pixel(probe);
  box->presentCamera();
  ui.drain();
  auto* camera = dynamic_cast<KoxFekCameraController*>(host->presentedViewController());
  ASSERT_TRUE(camera);
  camera->previewPhotoWithImage(platform::Image::filled(Qt::red, QSizeF(600, 800)));
  ui.drain();
  // The editor is presented by the camera, not by the host, so two screens are stacked over the
  // chat when the photo is sent.
  auto* editor = dynamic_cast<QivEditImageController*>(camera->presentedViewController());
  ASSERT_TRUE(editor);
  // The tap point is worked out from the button's frame, so the layout has to be done first.
  ui.layout();
  ui.tap(test::centreInWindow(editor->saveAlbumBtn()));
  // Every frame from the tap on shows the chat, while the photo is stored and handed over.
  for (int frame = 0; frame < 60 && (host->presentedViewController() || screen.sent.empty());
       ++frame) {
    SCOPED_TRACE(frame);
    // The pixel is checked before the clock moves, so the first pass looks at the very first frame
    // after the tap.
    ASSERT_EQ(ui.render().pixel(probe), chat) << "the camera shows";
    // Each pass moves on by one 16 ms frame. The loop ends once the screens are gone and the photo
    // has arrived, or after 60 frames, about a second; in the latter case the checks below fail.
    ui.advanceWithWorkers(16ms, 16ms);
  }
  EXPECT_EQ(ui.render().pixel(probe), chat);
  EXPECT_FALSE(host->presentedViewController());
  ASSERT_EQ(screen.sent.size(), 1u);
  EXPECT_EQ(screen.sent[0].kind, "image");
}

TEST_F(MediaHandOffTest, FinishedShortVideoIsSentAsAVideo) {
  const std::string path = (sandbox.path() / "short-1.mp4").string();
  // The recorder reports by named events, with the path in the event's map. Finish delivers the
  // video and exit follows as a separate event; only one video may come of the pair.
  box->routerEvent(std::string(HuvRouterEventVideoRecordFinish),
                   platform::AnyMap{{std::string(VideoPathKey), path}});
  box->routerEvent(std::string(HuvRouterEventVideoRecordExit), platform::AnyMap{});
  ui.advance(1s);
  ASSERT_EQ(screen.sent.size(), 1u);
  EXPECT_EQ(screen.sent[0].kind, "video");
  EXPECT_EQ(screen.sent[0].path, path);
  EXPECT_EQ(fs::path(screen.sent[0].thumbnail).filename(), "short-1.jpg");
}

}  // namespace
}  // namespace ovra
