// The camera screen on the synthetic devices through real touches and virtual time: the live
// state, the refusal alerts, photo preview with confirm and cancel, video recording by holding
// the shutter (too short, the 90 s limit, preview, confirm, cancel) and album failures.
#include <gtest/gtest.h>

#include <QUrl>
#include <filesystem>
#include <numbers>
#include <optional>
#include <string>

#include "OvraClientKit/Chat/Tool/FekAVFoundation/KoxFekCameraButton.h"
#include "OvraClientKit/Chat/Tool/FekAVFoundation/KoxFekCameraController.h"
#include "OvraClientKit/Chat/Tool/FekPhotoLibraryManager/KoxFekPhotoLibraryManager.h"
#include "OvraClientKit/Chat/Tool/FekPhotoLibraryManager/NoxTools.h"
#include "OvraClientKit/Chat/Tool/NoxMediaPaths.h"
#include "OvraClientKit/Chat/Tool/QivEditImage/QivEditImageController.h"
#include "OvraClientKit/Chat/Tool/kitUtils.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/WorkerPool.h"
#include "platform/media/audio/AudioSession.h"
#include "platform/media/capture/CaptureSession.h"
#include "platform/media/device/FakeAccelerometer.h"
#include "platform/media/library/PhotoLibrary.h"
#include "platform/media/video/MediaAsset.h"
#include "platform/media/video/MediaPlayer.h"
#include "platform/media/video/VideoFrameReader.h"
#include "platform/media/video/VideoOutputView.h"
#include "platform/ui/AlertController.h"
#include "platform/ui/Application.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/ShapeView.h"
#include "tests/support/media-video/MediaTestSupport.h"
#include "tests/ui/kit-camera/CameraTestFixture.h"

namespace ovra {
namespace {

using namespace std::chrono_literals;
namespace media = platform::media;
namespace fs = std::filesystem;
using Status = media::AuthorizationStatus;

// Turns the file URL the camera reports into a path for the file system; Qt also decodes percent
// escapes here.
std::string localPath(const std::string& url) {
  return QUrl(QString::fromStdString(url)).toLocalFile().toStdString();
}

// Presents the camera screen and stores what its two completion blocks deliver. The counters let a
// test tell a single answer from none or several.
class KoxFekCameraControllerTest : public test::CameraFixture {
 protected:
  void open() {
    camera = KoxFekCameraController::defaultCameraController();
    camera->takePhotosCompletionBlock = [this](const platform::Image* image,
                                               const KoxFekCameraController::Error& error) {
      ++photoCalls;
      // The image comes as a pointer that may be null, so a copy is kept; an empty optional means
      // the block was called without a picture.
      photo = image ? std::optional<platform::Image>(*image) : std::nullopt;
      photoError = error;
    };
    camera->shootCompletionBlock = [this](const std::string& url, double duration,
                                          const platform::Image* thumbnail,
                                          const KoxFekCameraController::Error& error) {
      ++videoCalls;
      videoUrl = url;
      videoDuration = duration;
      // Keeps just whether a usable thumbnail came, since the tests do not look at its pixels.
      hadThumbnail = thumbnail != nullptr && !thumbnail->isNull();
      videoError = error;
    };
    camera->setModalPresentationStyle(platform::ModalPresentationStyle::OverFullScreen);
    // A fatal check in this helper ends open() and not the calling test, which goes on with a
    // screen that was not presented.
    ASSERT_TRUE(host->presentViewController(camera, false));
    ui.layout();
    run(50ms);
  }
  KoxFekCameraButton* shutter() { return camera->cameraButton(); }
  QivEditImageController* editor() {
    // Gives null when nothing is presented and also when something else is, an alert for example,
    // so it serves as the test for the editor being up.
    return dynamic_cast<QivEditImageController*>(camera->presentedViewController());
  }
  QPointF shutterCentre() { return test::centreInWindow(shutter()); }
  // Holds the shutter for hold, then lets go.
  void record(platform::Duration hold) {
    ui.touchDown(shutterCentre());
    run(hold);
    ui.touchUp(shutterCentre());
  }
  // The state ready to shoot: shutter shown, confirm and cancel hidden, and neither preview left
  // on the screen.
  bool live() {
    return !shutter()->isHidden() && camera->cancelButton()->isHidden() &&
           camera->confirmButton()->isHidden() && !camera->videoPreviewContainerView() &&
           !camera->photoPreviewContainerView();
  }
  // Counts the assets of one type in the kit's album. The album outlives a single test, so callers
  // compare with a count taken beforehand; an album not yet created counts as 0.
  std::size_t albumCount(media::PhotoMediaType type) {
    auto album = media::PhotoLibrary::shared().albumWithTitle(
        KoxFekPhotoLibraryManager::albumName(std::nullopt));
    if (!album) return 0;
    std::size_t n = 0;
    for (const auto& id : album->assetIdentifiers) {
      auto asset = media::PhotoLibrary::shared().asset(id);
      // An identifier whose asset can no longer be found is skipped.
      if (asset && asset->mediaType == type) ++n;
    }
    return n;
  }

  std::shared_ptr<KoxFekCameraController> camera;
  int photoCalls = 0;
  std::optional<platform::Image> photo;
  KoxFekCameraController::Error photoError;
  int videoCalls = 0;
  std::string videoUrl;
  double videoDuration = 0;
  bool hadThumbnail = false;
  KoxFekCameraController::Error videoError;
};

TEST_F(KoxFekCameraControllerTest, OpensLiveWithTheShutterAndTheHint) {
  open();
  EXPECT_TRUE(live());
  ASSERT_NE(camera->captureSession(), nullptr);
  EXPECT_TRUE(camera->captureSession()->isRunning());
  // Centred across at x 150, and down at 812 - 75 - 60 - 34 = 643.
  EXPECT_EQ(shutter()->frame(), QRectF((375 - 75) / 2.0, 812 - 75 - 60 - 34, 75, 75));
  EXPECT_EQ(camera->onFlashLamp()->frame().topLeft(), QPointF(375 - 30 - 20, 64));
  EXPECT_EQ(camera->tipLabel()->text(), KoxFekCameraController::kTipText);
  EXPECT_EQ(camera->presentedViewController(), nullptr);
  run(1600ms);  // the hint has faded in
  EXPECT_NEAR(camera->tipLabel()->presentationAlpha(), 1.0, 1e-9);
  ASSERT_TRUE(ui.saveScreenshot("camera", "ready"));
  // The hint goes away by itself; by now its fade-out has ended as well.
  run(4s);
  EXPECT_NEAR(camera->tipLabel()->presentationAlpha(), 0, 1e-9);

  ui.tap(test::centreInWindow(camera->onFlashLamp()));
  EXPECT_TRUE(camera->onFlashLamp()->isSelected());
  ui.tap(test::centreInWindow(camera->closeButton()));
  run(500ms);
  EXPECT_EQ(host->presentedViewController(), nullptr);
  // Neither counter can go down, so a sum of 0 means that closing called neither block.
  EXPECT_EQ(photoCalls + videoCalls, 0);
}

TEST_F(KoxFekCameraControllerTest, ARefusedCameraShowsTheAlertIgnoresPressesAndLeaves) {
  struct Case {
    Status camera;
    bool permitted;
  };
  // A status not yet determined counts as permitted, like an authorized one; restricted and denied
  // are the refusals.
  for (const Case& c : {Case{Status::NotDetermined, true}, Case{Status::Authorized, true},
                        Case{Status::Restricted, false}, Case{Status::Denied, false}}) {
    media::MediaAuthorization::shared().setStatus(media::MediaType::Video, c.camera);
    EXPECT_EQ(NoxTools::hasPermissionToGetCamera(), c.permitted) << static_cast<int>(c.camera);
  }
  // Set before open(), as the screen checks its permissions while it comes up.
  media::MediaAuthorization::shared().setStatus(media::MediaType::Video, Status::Denied);
  open();
  run(400ms);
  auto* alert = dynamic_cast<platform::AlertController*>(camera->presentedViewController());
  ASSERT_NE(alert, nullptr);
  EXPECT_EQ(alert->title(), "警告");
  EXPECT_EQ(alert->message(), "允许APP访问你的相机？");
  // Fatal, because the actions are indexed next.
  ASSERT_EQ(alert->actions().size(), 2u);
  EXPECT_EQ(alert->actions()[0].title, "好的");
  EXPECT_EQ(alert->actions()[1].title, "设置");
  // Nothing of the camera's focus shows under or over the alert.
  EXPECT_DOUBLE_EQ(camera->focusImageView()->presentationAlpha(), 0);
  ASSERT_TRUE(ui.saveScreenshot("camera", "denied"));

  // Behind the alert nothing records.
  camera->startSession();
  EXPECT_FALSE(camera->isShooting());
  // Answering the alert closes the camera screen too, so the host ends with nothing presented.
  ui.tap(test::centreInWindow(alert->actionButtons()[0]));
  run(1s);
  EXPECT_EQ(host->presentedViewController(), nullptr);
}

TEST_F(KoxFekCameraControllerTest, AMissingMicrophoneOrAlbumPermissionAlsoAsks) {
  // Just the microphone is refused, so the alert's text shows that this permission is checked
  // apart from the camera's.
  media::MediaAuthorization::shared().setStatus(media::MediaType::Audio, Status::Denied);
  open();
  run(400ms);
  auto* alert = dynamic_cast<platform::AlertController*>(camera->presentedViewController());
  ASSERT_NE(alert, nullptr);
  EXPECT_EQ(alert->message(), "允许APP访问你的麦克风？");
  // The settings button leaves the camera screen just as the other button does.
  ui.tap(test::centreInWindow(alert->actionButtons()[1]));
  run(1s);
  EXPECT_EQ(host->presentedViewController(), nullptr);

  // Takes back the microphone's refusal; otherwise that alert could come up again instead of the
  // album's.
  media::MediaAuthorization::shared().resetForTesting();
  // Here the status is open and the answer to the request is a refusal, as when the user declines
  // at the first question. The alert follows from the answer and not from a stored status.
  media::MediaAuthorization::shared().setStatus(media::MediaType::PhotoLibrary,
                                                Status::NotDetermined);
  media::MediaAuthorization::shared().setRequestAnswer(media::MediaType::PhotoLibrary,
                                                       Status::Denied);
  // Presents a new camera screen, which replaces the earlier one in the fixture.
  open();
  run(400ms);
  alert = dynamic_cast<platform::AlertController*>(camera->presentedViewController());
  ASSERT_NE(alert, nullptr);
  EXPECT_EQ(alert->message(), "允许APP访问你的相册？");
}

TEST_F(KoxFekCameraControllerTest, APhotoGoesToTheEditorAndItsSendHandsItBackFromTheAlbum) {
  open();
  const std::size_t before = albumCount(media::PhotoMediaType::Image);
  ui.tap(shutterCentre());
  // The picture arrives with some delay, so the editor is waited for and not expected right after
  // the tap.
  ASSERT_TRUE(runUntil([&] { return editor() != nullptr; }));
  EXPECT_EQ(editor()->modalPresentationStyle(), platform::ModalPresentationStyle::Custom);
  ASSERT_FALSE(editor()->image.isNull());
  // The photo lies as the live picture did: landscape, red top left, yellow bottom right.
  EXPECT_GT(editor()->image.size().width(), editor()->image.size().height());
  EXPECT_EQ(test::quadrantsOf(editor()->image.pixels()), (std::vector<int>{0, 1, 2, 3}));
  run(300ms);
  ASSERT_TRUE(ui.saveScreenshot("camera", "photo-preview"));
  {
    // The editor fits the picture to the width, centred: sample the band it fills.
    const QImage shown = ui.render();
    // A 4 to 3 picture across 375 points is 281.25 high, so its top is at (812 - 281.25) / 2,
    // about 265 points; s turns points into pixels of the rendered window.
    const double s = shown.width() / 375.0, band = 375.0 * 3 / 4;
    const QRect picture(0, static_cast<int>((812 - band) / 2 * s), shown.width(),
                        static_cast<int>(band * s));
    EXPECT_EQ(test::quadrantsOf(shown.copy(picture)), (std::vector<int>{0, 1, 2, 3}))
        << "the editor shows it upright";
  }

  // The editor's button files the picture in the album, and the completion block is called after
  // that.
  ui.tap(test::centreInWindow(editor()->saveAlbumBtn()));
  ASSERT_TRUE(runUntil([&] { return photoCalls > 0; }));
  EXPECT_EQ(photoCalls, 1);
  ASSERT_TRUE(photo.has_value());
  EXPECT_FALSE(photo->isNull());
  EXPECT_FALSE(photoError.has_value());
  // The camera's picture is upright as the preview showed it: no quarter turn.
  EXPECT_GT(photo->size().width(), photo->size().height());
  // Exactly one more picture than before, so the photo is filed once.
  EXPECT_EQ(albumCount(media::PhotoMediaType::Image), before + 1);
  // The confirm button stays disabled once the photo has been handed back.
  EXPECT_FALSE(camera->confirmButton()->isUserInteractionEnabled());
}

TEST_F(KoxFekCameraControllerTest, CancellingThePhotoReportsNothingAndGoesLive) {
  open();
  ui.tap(shutterCentre());
  ASSERT_TRUE(runUntil([&] { return editor() != nullptr; }));
  // Calls the editor's handler directly in place of a tap on its button.
  editor()->againShotBtnClicked();
  run(200ms);
  EXPECT_EQ(camera->presentedViewController(), nullptr);
  EXPECT_TRUE(live());
  // Leaves time for a late answer, which the counter would show.
  run(2s);
  EXPECT_EQ(photoCalls, 0);
}

TEST_F(KoxFekCameraControllerTest, AnAlbumFailureReportsTheErrorForPhotos) {
  open();
  ui.tap(shutterCentre());
  ASSERT_TRUE(runUntil([&] { return editor() != nullptr; }));
  // Refused when the editor is already up. Before open() the refusal would bring the permission
  // alert and there would be no photo to save.
  media::MediaAuthorization::shared().setStatus(media::MediaType::PhotoLibrary, Status::Denied);
  ui.tap(test::centreInWindow(editor()->saveAlbumBtn()));
  ASSERT_TRUE(runUntil([&] { return photoCalls > 0; }));
  // A failure hands over no picture together with an error that names its kind.
  EXPECT_FALSE(photo.has_value());
  ASSERT_TRUE(photoError.has_value());
  EXPECT_EQ(photoError->kind, media::MediaErrorKind::Denied);
}

TEST_F(KoxFekCameraControllerTest, TheHeldOrientationTurnsThePhoto) {
  media::FakeAccelerometer accelerometer;
  open();
  using O = platform::ImageOrientation;
  // One way of holding the phone: the gravity reading, the controller's own number for it, and the
  // turn of the photo both as an orientation and in degrees.
  struct Case {
    media::Acceleration reading;
    int orientation;
    O turned;
    int degrees;
  };
  // The cameras here give upright pictures for a phone held portrait; held otherwise, the
  // photo is turned back. The front picture comes mirrored already, so it turns alike.
  const Case cases[] = {
      {{0, -1, 0}, 1, O::Up, 0},
      {{0, 1, 0}, 2, O::Down, 180},
      {{-1, 0, 0}, 3, O::Left, 270},
      {{1, 0, 0}, 4, O::Right, 90},
  };
  for (const Case& c : cases) {
    accelerometer.set(c.reading);
    // A new reading is taken up as time passes, so each one gets 1.1 s before the controller is
    // asked.
    run(1100ms);
    EXPECT_EQ(camera->shootingOrientation(), c.orientation);
    EXPECT_EQ(camera->photoOrientation(true), c.turned);
    EXPECT_EQ(camera->pictureTurn(), c.degrees);
  }
  // Switches to the front camera and runs through the same readings again; the expected turns are
  // the same as for the back one.
  ui.tap(test::centreInWindow(camera->rotateCameraButton()));
  EXPECT_EQ(camera->devicePosition(), media::CaptureDevicePosition::Front);
  for (const Case& c : cases) {
    accelerometer.set(c.reading);
    run(1100ms);
    EXPECT_EQ(camera->photoOrientation(true), c.turned);
    // With the front camera both values of the flag give the same turn.
    EXPECT_EQ(camera->photoOrientation(false), c.turned);
  }
  ui.tap(test::centreInWindow(camera->rotateCameraButton()));
  EXPECT_EQ(camera->devicePosition(), media::CaptureDevicePosition::Back);
}

TEST_F(KoxFekCameraControllerTest, TheDateStampSitsInAGreyBoxAtTheLowerLeft) {
  // 720 by 960 pixels at scale 2 are 360 by 480 points, the size the stamped photo has to keep.
  const platform::Image plain(QImage(720, 960, QImage::Format_ARGB32_Premultiplied), 2.0);
  QImage white = plain.pixels();
  // A new QImage holds undefined pixels, so the copy is filled before its colours can be compared.
  white.fill(Qt::white);
  const platform::Image photo = KoxFekCameraController::lix_WaterImageWithImage(
      platform::Image(white, 2.0), "2026.12.15 22:00");
  EXPECT_EQ(photo.size(), QSizeF(360, 480));
  const QImage px = photo.pixels();
  const double s = photo.scale();
  // Inside the 120 × 30 box, left of the text: the grey fill over white.
  const QColor inBox = px.pixelColor(static_cast<int>(4 * s), static_cast<int>((480 - 3) * s));
  // The sample is at (4, 477) in points. The box covers x 0 to 120 and y 450 to 480, so its grey
  // must have darkened the white there.
  EXPECT_LT(inBox.red(), 200);
  // Two samples just outside the box, one to its right at x 200 and one above it at y 440, have to
  // stay pure white.
  EXPECT_EQ(px.pixelColor(static_cast<int>(200 * s), static_cast<int>(470 * s)), QColor(Qt::white));
  EXPECT_EQ(px.pixelColor(static_cast<int>(4 * s), static_cast<int>(440 * s)), QColor(Qt::white));
}

TEST_F(KoxFekCameraControllerTest, HoldingRecordsWithTheRingAndConfirmHandsBackTheExport) {
  open();
  const std::size_t before = albumCount(media::PhotoMediaType::Video);
  ui.touchDown(shutterCentre());
  run(2500ms);  // the press begins after 0.5 s, the count 0.3 s later
  EXPECT_TRUE(camera->isShooting());
  // 2.5 s held less 0.5 s and 0.3 s leaves 1.7 s of 90, a progress of about 0.019. The tolerance
  // of 0.002 stands for 0.18 s.
  EXPECT_NEAR(shutter()->progressPercentage(), 1.7 / 90, 0.002);
  EXPECT_NEAR(shutter()->transform().m11(), 1.6, 1e-6);
  ASSERT_TRUE(ui.saveScreenshot("camera", "recording"));
  ui.touchUp(shutterCentre());
  EXPECT_FALSE(camera->isShooting());
  // Letting go empties the ring at once, before the preview is up.
  EXPECT_DOUBLE_EQ(shutter()->progressPercentage(), 0);
  // The path is kept now, because confirming removes this file and the test checks that later.
  const std::string recording = localPath(camera->videoURL());
  // The preview appears after the recording has been finished, so from here on the file can be
  // read.
  ASSERT_TRUE(runUntil([&] { return camera->videoPreviewContainerView() != nullptr; }));
  EXPECT_TRUE(fs::exists(recording));
  // The press was recognised 0.5 s into the 2.5 s hold, which leaves about 2 s of video; the
  // tolerance leaves room for the start and the end.
  EXPECT_NEAR(camera->currentVideoTimeLength(), 2.0, 0.4);
  {
    // The recording shows the camera's picture as the live view did: no quarter turn.
    auto reader = media::VideoFrameReader::open(media::MediaSource::file(recording));
    ASSERT_TRUE(reader.ok());
    auto first = (*reader)->frameAt(0.5);
    ASSERT_TRUE(first.ok());
    EXPECT_GT(first->image.width(), first->image.height());
    EXPECT_EQ(test::quadrantsOf(first->image), (std::vector<int>{0, 1, 2, 3}));
  }
  ASSERT_NE(camera->player(), nullptr);
  EXPECT_TRUE(camera->player()->isPlaying());
  EXPECT_TRUE(shutter()->isHidden());
  EXPECT_FALSE(camera->confirmButton()->isHidden());
  {
    // The loop shows the recording upright, as the live picture was.
    auto* shownView = dynamic_cast<media::VideoOutputView*>(
        camera->videoPreviewContainerView()->subviews().front());
    ASSERT_NE(shownView, nullptr);
    // The first decoded frame arrives with a delay, and until then the displayed image is null.
    ASSERT_TRUE(runUntil([&] { return !shownView->displayedImage().isNull(); }));
    run(300ms);
    ASSERT_TRUE(ui.saveScreenshot("camera", "video-preview"));
    EXPECT_EQ(test::quadrantsOf(shownView->displayedImage()), (std::vector<int>{0, 1, 2, 3}));
    const QImage shot = ui.render();
    const double s = shot.width() / 375.0;
    // The video may not fill the window, so the sample is taken 20 points inside the corner of the
    // rectangle it is drawn in.
    const QRectF video = shownView->videoRect();
    EXPECT_EQ(test::paletteIndexAt(shot,
                                   QPoint(static_cast<int>((video.left() + 20) * s),
                                          static_cast<int>((video.top() + 20) * s)),
                                   media::SyntheticPalette::back()),
              0)
        << "red at the top left of the shown video";
  }
  // It loops: past the end it plays on from the start.
  run(2500ms);
  // The clip lasts about 2 s and more than that has passed since the preview began, so a player
  // that did not loop would have stopped.
  EXPECT_TRUE(camera->player()->isPlaying());

  // Confirming exports the recording to a new file in the same folder, files it in the album and
  // removes the original, which the checks below follow step by step.
  ui.tap(test::centreInWindow(camera->confirmButton()));
  ASSERT_TRUE(runUntil([&] { return videoCalls > 0; }));
  EXPECT_EQ(videoCalls, 1);
  EXPECT_FALSE(videoError.has_value());
  const std::string exported = localPath(videoUrl);
  EXPECT_EQ(fs::path(exported).parent_path(), fs::path(recording).parent_path());
  EXPECT_TRUE(fs::exists(exported));
  EXPECT_FALSE(fs::exists(recording));
  EXPECT_TRUE(hadThumbnail);
  // The reported length has to fit the exported file itself and not the time the shutter was held.
  EXPECT_NEAR(videoDuration, media::MediaAsset::durationMs(exported) / 1000.0, 0.15);
  EXPECT_EQ(albumCount(media::PhotoMediaType::Video), before + 1);
  EXPECT_FALSE(camera->confirmButton()->isUserInteractionEnabled());
}

TEST_F(KoxFekCameraControllerTest, AShortPressShowsTheHintAndStaysLive) {
  open();
  record(900ms);  // 0.3 s of it before the tick starts
  run(400ms);
  EXPECT_EQ(camera->tipLabel()->text(), KoxFekCameraController::kTooShortText);
  // Of the 0.9 s hold about 0.1 s was counted, well below the second that would make it a
  // recording.
  EXPECT_LT(camera->timeLength(), 1.0);
  run(1s);
  // The screen returns to its live state without a preview and without calling the video block.
  EXPECT_TRUE(live());
  EXPECT_EQ(videoCalls, 0);
}

TEST_F(KoxFekCameraControllerTest, TheTickStopsTheRecordingAfterNinetySeconds) {
  // Has to be set before open(), because the provider reads the flag when the devices are asked
  // for.
  withCameras = false;  // nothing to encode: only the count matters here
  open();
  run(400ms);
  // Having no camera is not a refusal, so no alert may cover the shutter.
  ASSERT_EQ(camera->presentedViewController(), nullptr);
  ui.touchDown(shutterCentre());
  // Passes the 0.5 s of the press and the 0.3 s before the count, so the recording is under way.
  ui.advance(900ms);
  ASSERT_TRUE(camera->isShooting());
  // At most 920 steps of 0.1 s, 92 s in all: enough to cross the limit, yet the loop ends with a
  // failed check and does not hang if the recording does not stop.
  for (int i = 0; i < 920 && camera->isShooting(); ++i) ui.advance(100ms);
  EXPECT_FALSE(camera->isShooting());
  // The count ends at the first tick beyond the limit, so it reads slightly more than 90.
  EXPECT_NEAR(camera->timeLength(), 90.02, 0.01);
  ui.touchUp(shutterCentre());  // the late release changes nothing
  EXPECT_NEAR(camera->timeLength(), 90.02, 0.01);
}

TEST_F(KoxFekCameraControllerTest, CancellingTheVideoDeletesItAndGoesLive) {
  open();
  record(2500ms);
  // Read before cancelling, which clears the URL the path comes from.
  const std::string recording = localPath(camera->videoURL());
  ASSERT_TRUE(runUntil([&] { return camera->videoPreviewContainerView() != nullptr; }));
  ui.tap(test::centreInWindow(camera->cancelButton()));
  run(200ms);
  EXPECT_TRUE(live());
  EXPECT_FALSE(fs::exists(recording));
  EXPECT_TRUE(camera->videoURL().empty());
  EXPECT_EQ(videoCalls, 0);
}

TEST_F(KoxFekCameraControllerTest, CancelWhileTheConfirmedVideoExportsSendsNothing) {
  open();
  // Taken before recording, as other tests may already have filed videos in the same album.
  const std::size_t before = albumCount(media::PhotoMediaType::Video);
  record(2500ms);
  ASSERT_TRUE(runUntil([&] { return camera->videoPreviewContainerView() != nullptr; }));
  const fs::path folder = fs::path(localPath(camera->videoURL())).parent_path();
  auto files = [&] {
    std::size_t n = 0;
    for ([[maybe_unused]] const auto& e : fs::directory_iterator(folder)) ++n;
    return n;
  };
  // Counts the recording itself, so once it has been deleted one file fewer is expected.
  const std::size_t filesBefore = files();
  // Both taps in one turn of the main queue: the export's answer, posted to it, cannot come
  // between them however fast the worker is.
  for (const QPointF p : {test::centreInWindow(camera->confirmButton()),
                          test::centreInWindow(camera->cancelButton())}) {
    // Touches go straight to the window, so no queued work runs between them. Both points were
    // worked out before the first touch, so what confirming does to the layout cannot shift the
    // second.
    ui.window().dispatchTouch(1, platform::TouchPhase::Began, p);
    ui.window().dispatchTouch(1, platform::TouchPhase::Ended, p);
  }
  // Now runs whatever the two taps put on the queue, by which time the cancel has already been
  // taken.
  ui.drain();
  EXPECT_TRUE(live());
  // Time enough for an export that went on to end and be handed back.
  EXPECT_FALSE(runUntil([&] { return videoCalls > 0; }, 8s)) << "nothing handed back";
  EXPECT_EQ(albumCount(media::PhotoMediaType::Video), before);
  // With 3 files before, 2 remain: the recording is deleted, and a finished export would have made
  // it 3 again.
  EXPECT_EQ(files(), filesBefore - 1) << "the recording is gone and no export is left";
  EXPECT_TRUE(live());
}

// Cancel after the export, while the album files the video: nothing is handed back, and what
// the confirmation made (the exported file, the album's entry) goes again.
TEST_F(KoxFekCameraControllerTest, CancelWhileTheConfirmedVideoIsFiledRemovesWhatItMade) {
  open();
  const std::size_t before = albumCount(media::PhotoMediaType::Video);
  // Counts the whole library as well, because an entry taken out of the album alone would still
  // remain in it.
  const std::size_t allBefore = media::PhotoLibrary::shared().assets().size();
  record(2500ms);
  ASSERT_TRUE(runUntil([&] { return camera->videoPreviewContainerView() != nullptr; }));
  const fs::path folder = fs::path(localPath(camera->videoURL())).parent_path();
  auto files = [&] {
    std::size_t n = 0;
    for ([[maybe_unused]] const auto& e : fs::directory_iterator(folder)) ++n;
    return n;
  };
  const std::size_t filesBefore = files();
  // Taps without running the queue, so the place of each tap among the posted work stays under the
  // test's control.
  auto tapNow = [&](platform::View* button) {
    const QPointF p = test::centreInWindow(button);
    ui.window().dispatchTouch(1, platform::TouchPhase::Began, p);
    ui.window().dispatchTouch(1, platform::TouchPhase::Ended, p);
  };
  tapNow(camera->confirmButton());
  // The export ends on a worker and posts its end; the cancel is posted behind it, so it
  // comes after the album's save has started and before the save can answer.
  ASSERT_TRUE(platform::WorkerPool::shared().waitIdle(60s));
  // Shows that the posted step really ran; without it the checks that nothing happened could pass
  // with no cancel at all.
  bool cancelled = false;
  // Posted work runs in order, so this step comes right after the export's end. It runs when
  // runUntil drains the queue below.
  ui.queue().post([&] {
    EXPECT_FALSE(camera->confirmButton()->isUserInteractionEnabled()) << "the save has started";
    // At this moment both files exist, one more than before, which proves that the export had
    // finished when the cancel came.
    EXPECT_EQ(files(), filesBefore + 1) << "the exported file beside the recording";
    tapNow(camera->cancelButton());
    cancelled = true;
  });
  EXPECT_FALSE(runUntil([&] { return videoCalls > 0; }, 3s)) << "nothing handed back";
  ASSERT_TRUE(cancelled);
  EXPECT_TRUE(live());
  EXPECT_EQ(albumCount(media::PhotoMediaType::Video), before);
  // The library is back at its earlier size, so the entry the save made was removed and not just
  // left out of the album.
  EXPECT_EQ(media::PhotoLibrary::shared().assets().size(), allBefore);
  EXPECT_EQ(files(), filesBefore - 1) << "neither the recording nor the export is left";
}

// The screen asks the status bar away while it is loaded and gives it back as it goes.
TEST_F(KoxFekCameraControllerTest, TheStatusBarIsHiddenWhileTheCameraShows) {
  auto& app = platform::Application::shared();
  // The application object is shared by the whole process, so the test sets its own starting
  // state.
  app.setStatusBarHidden(false);
  open();
  EXPECT_TRUE(app.isStatusBarHidden());
  ui.tap(test::centreInWindow(camera->closeButton()));
  // Leaves time for the dismissal to end, since the bar is given back as the screen goes.
  run(500ms);
  ASSERT_EQ(host->presentedViewController(), nullptr);
  EXPECT_FALSE(app.isStatusBarHidden());
}

TEST_F(KoxFekCameraControllerTest, ThePreviewSessionPlaysAndAPinchCountsEveryFinger) {
  (void)media::AudioSession::shared().setCategory(media::AudioSession::Category::PlayAndRecord);
  open();
  // The category was set to PlayAndRecord above, so finding Playback shows that opening the camera
  // changed it.
  EXPECT_EQ(media::AudioSession::shared().category(), media::AudioSession::Category::Playback);
  run(1100ms);
  ASSERT_FALSE(camera->viewContainer()->subviews().empty());
  platform::View* preview = camera->viewContainer()->subviews().front();
  // The picture is moved to y 100 to 600, which leaves room above it for a finger that misses.
  preview->setFrame(QRectF(0, 100, 375, 500));
  // Centred on the picture, one finger above it: no zoom.
  ui.twoFingers({187, 150}, 100, 200, std::numbers::pi / 2, std::numbers::pi / 2);
  EXPECT_DOUBLE_EQ(camera->effectiveScale(), 1.0);
  // Both fingers on it: the zoom follows.
  ui.twoFingers({187, 350}, 100, 200, std::numbers::pi / 2, std::numbers::pi / 2);
  // Spreading the fingers from 100 to 200 doubles the distance, hence a scale of 2; y 350 is the
  // middle of the picture.
  EXPECT_NEAR(camera->effectiveScale(), 2.0, 1e-6);
  // The fixture's tear-down does not reset the audio session, so the test does it to keep later
  // tests from inheriting the category.
  media::AudioSession::shared().resetForTesting();
}

TEST_F(KoxFekCameraControllerTest, AFailedConfigurationLockLogsItsReason) {
  back->setConfigurationLockRefusal(
      media::mediaError(media::MediaErrorKind::DeviceFailure, "被其他程序占用"));
  // The kit's log is switched on for this test and off again at its end, as the switch outlasts
  // the screen.
  kitUtils::setLogEnable(true);
  // Has to exist before open(), because the message is written while the camera comes up.
  platform::LogCapture capture;
  open();  // appearing focuses the centre
  run(1100ms);
  EXPECT_TRUE(capture.contains("设置设备属性过程发生错误，错误信息：被其他程序占用"))
      << capture.joined();
  kitUtils::setLogEnable(false);
  back->setConfigurationLockRefusal(std::nullopt);
}

TEST_F(KoxFekCameraControllerTest, AnAlbumFailureReportsTheErrorForVideos) {
  open();
  record(2500ms);
  ASSERT_TRUE(runUntil([&] { return camera->videoPreviewContainerView() != nullptr; }));
  // Refused after the recording is made, for the same reason as with photos: earlier, the
  // permission alert would have taken the place of the preview.
  media::MediaAuthorization::shared().setStatus(media::MediaType::PhotoLibrary, Status::Denied);
  ui.tap(test::centreInWindow(camera->confirmButton()));
  ASSERT_TRUE(runUntil([&] { return videoCalls > 0; }));
  // A failure hands over an empty URL, a length of 0 and no thumbnail, so the caller has to look
  // at the error first.
  EXPECT_TRUE(videoUrl.empty());
  EXPECT_EQ(videoDuration, 0);
  EXPECT_FALSE(hadThumbnail);
  ASSERT_TRUE(videoError.has_value());
  // The button stays disabled after a failed save too, just as after a successful one.
  EXPECT_FALSE(camera->confirmButton()->isUserInteractionEnabled());
}

}  // namespace
}  // namespace ovra
