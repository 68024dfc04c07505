/*
 * Runs a camera screen that takes a photo on a tap and a video on a long press, then hands the
 * result back through a completion block. Each appearance resets the screen to its live state and
 * starts the session. A video passes from the recorder to a looping preview, then through export
 * and the photo library; a photo passes through the editor and is then stored. isShooting_ gates
 * frames, ticks and stopping, videoURL_ names the current recording, and handBackGeneration_ lets
 * a cancelled confirmation recognise itself. Delayed callbacks mostly check a weak pointer before
 * touching the controller.
 */
#include "OvraClientKit/Chat/Tool/FekAVFoundation/KoxFekCameraController.h"

#include <QUrl>
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <system_error>

#include "OvraClientKit/Category/DateCommon.h"
#include "OvraClientKit/Category/KitDate.h"
#include "OvraClientKit/Chat/Tool/FekAVFoundation/KoxFekCameraButton.h"
#include "OvraClientKit/Chat/Tool/FekAVFoundation/KoxFekCameraPermissions.h"
#include "OvraClientKit/Chat/Tool/FekAVFoundation/KoxFekCameraPictures.h"
#include "OvraClientKit/Chat/Tool/FekAVFoundation/KoxFekCaptureRig.h"
#include "OvraClientKit/Chat/Tool/FekAVFoundation/KoxFekShootingOrientation.h"
#include "OvraClientKit/Chat/Tool/FekAVFoundation/KoxFekVideoRecorder.h"
#include "OvraClientKit/Chat/Tool/FekPhotoLibraryManager/KoxFekPhotoLibraryManager.h"
#include "OvraClientKit/Chat/Tool/NoxMediaPaths.h"
#include "OvraClientKit/Chat/Tool/QivEditImage/QivEditImageController.h"
#include "OvraClientKit/Chat/Tool/kitUtils.h"
#include "platform/media/audio/AudioOutput.h"
#include "platform/media/capture/CaptureConnection.h"
#include "platform/media/capture/CaptureDevice.h"
#include "platform/media/capture/CapturePreviewView.h"
#include "platform/media/capture/CaptureStillImageOutput.h"
#include "platform/media/capture/CaptureVideoDataOutput.h"
#include "platform/media/device/MediaAuthorization.h"
#include "platform/media/video/MediaAsset.h"
#include "platform/media/video/MediaPlayer.h"
#include "platform/media/video/VideoExporter.h"
#include "platform/media/video/VideoFrameReader.h"
#include "platform/media/video/VideoOutputView.h"
#include "platform/media/video/VideoWriter.h"
#include "platform/ui/Application.h"
#include "platform/ui/Button.h"
#include "platform/ui/FontAliases.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/LongPressGestureRecognizer.h"
#include "platform/ui/PinchGestureRecognizer.h"
#include "platform/ui/ScreenProfile.h"
#include "platform/ui/TapGestureRecognizer.h"
#include "platform/ui/Touch.h"
#include "platform/ui/View.h"

namespace ovra {

namespace media = platform::media;
namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

// Used twice: as the wait between the start of the press and the recording, and as the shortest
// wait between its end and the preview.
constexpr platform::Duration kShootDelay = 300ms;
constexpr platform::Duration kCaptureDelay = 500ms;
// As long as kShootDelay, so the shutter has finished growing at about the moment recording
// begins.
const double kShootAnimation = static_cast<double>(0.3f);

QSizeF screenSize() { return platform::ScreenProfile::main().size(); }

std::string fileUrl(const std::string& path) {
  return QUrl::fromLocalFile(QString::fromStdString(path)).toString().toStdString();
}

// Undoes fileUrl. A string that is not a file URL comes back unchanged, so plain paths are
// accepted too and an empty string stays empty.
std::string pathOf(const std::string& url) {
  const QUrl u(QString::fromStdString(url));
  return u.isLocalFile() ? u.toLocalFile().toStdString() : url;
}

// An empty path or a file that is already gone is no error here, so callers can clean up without
// checking first.
void removeFile(const std::string& path) {
  if (path.empty()) return;
  std::error_code ignored;
  fs::remove(path, ignored);
}

}  // namespace

// --- Construction -------------------------------------------------------------------------------

std::shared_ptr<KoxFekCameraController> KoxFekCameraController::defaultCameraController() {
  return std::make_shared<KoxFekCameraController>();
}

KoxFekCameraController::KoxFekCameraController()
    : rig_(std::make_unique<KoxFekCaptureRig>()),
      recorder_(std::make_unique<KoxFekVideoRecorder>()),
      orientation_(std::make_unique<KoxFekShootingOrientation>()) {}

// The recorder cancels a recording still being written as it goes.
KoxFekCameraController::~KoxFekCameraController() {
  if (player_) player_->pause();
  // The export callback holds a weak pointer only, so a report that arrives after this does
  // nothing.
  if (exporter_) exporter_->cancelExport();
  kitUtils::customLogWithFunction(__func__, __LINE__, "dealloc");
}

std::weak_ptr<KoxFekCameraController> KoxFekCameraController::weakSelf() {
  // Needs a controller already held by a shared_ptr, so it cannot be called from the constructor.
  // defaultCameraController creates it that way.
  return std::static_pointer_cast<KoxFekCameraController>(shared_from_this());
}

void KoxFekCameraController::loadView() {
  auto root = std::make_unique<platform::View>(QRectF(QPointF(0, 0), screenSize()));
  root->setBackgroundColor(Qt::black);
  setView(std::move(root));
}

void KoxFekCameraController::makeButtons(platform::View& root) {
  const QSizeF s = screenSize();
  // The shutter's top edge: 667 - 75 - 60 = 532 on a 667-point screen, and 812 - 75 - 60 - 34 =
  // 643 on an 812-point one. configDefaultUIDisplay repeats this sum when it places the shutter,
  // so the two must change together.
  const double shutterTop = s.height() - 75 - 60 - (s.height() == 812 ? 34 : 0);
  const double rowCentre = shutterTop + 37.5;
  // The buttons live in the view this controller owns. A strong pointer in their handlers would
  // form a cycle and keep the controller alive.
  auto self = weakSelf();

  // Gets its frame in viewDidLoad, because its place depends on the size of the lamp image.
  rotateCameraButton_ = root.addSubview(std::make_unique<platform::Button>());
  rotateCameraButton_->addTarget(platform::kControlEventTouchUpInside, [self](platform::Control&) {
    if (auto c = self.lock()) c->rotateCameraBtnFunc();
  });
  closeButton_ = root.addSubview(
      std::make_unique<platform::Button>(QRectF(s.width() / 4 - 40, rowCentre - 20, 40, 40)));
  closeButton_->setImage(kitUtils::kitImage("sight_video_close"));
  closeButton_->setEnlargedEdge(10);
  closeButton_->addTarget(platform::kControlEventTouchUpInside, [self](platform::Control&) {
    if (auto c = self.lock()) c->closeBtnFunc();
  });
  // Overlaps the close button: on a 375-point screen this one spans 58.75 to 128.75 and the other
  // 53.75 to 93.75. The live screen shows the close button and the video preview shows this one,
  // so they must not be visible together.
  cancelButton_ = root.addSubview(
      std::make_unique<platform::Button>(QRectF(s.width() / 4 - 35, rowCentre - 35, 70, 70)));
  cancelButton_->addTarget(platform::kControlEventTouchUpInside, [self](platform::Control&) {
    if (auto c = self.lock()) c->cancelBtnfunc();
  });
  confirmButton_ = root.addSubview(
      std::make_unique<platform::Button>(QRectF(s.width() * 3 / 4 - 35, rowCentre - 35, 70, 70)));
  confirmButton_->addTarget(platform::kControlEventTouchUpInside, [self](platform::Control&) {
    if (auto c = self.lock()) c->confirmBtnFunc();
  });
  // High enough to stay clear of the shutter while it is grown for recording.
  tipLabel_ =
      root.addSubview(std::make_unique<platform::Label>(QRectF(0, shutterTop - 60, s.width(), 20)));
  tipLabel_->setFont(platform::FontAliases::shared().font("PingFangSC-Regular", 14));
  tipLabel_->setTextColor(Qt::white);
  tipLabel_->setTextAlignment(platform::TextAlignment::Center);
  tipLabel_->setUserInteractionEnabled(false);
  focusImageView_ = root.addSubview(std::make_unique<platform::ImageView>(QRectF(0, 0, 60, 60)));
  focusImageView_->setUserInteractionEnabled(false);
  focusImageView_->setAlpha(0);
}

void KoxFekCameraController::viewDidLoad() {
  OvraBaseViewController::viewDidLoad();
  platform::Application::shared().setStatusBarHidden(true);
  platform::View& root = *view();
  // Added first, so that the live picture lies beneath the buttons makeButtons adds next.
  viewContainer_ = root.addSubview(std::make_unique<platform::View>(root.bounds()));
  viewContainer_->setBackgroundColor(Qt::black);
  makeButtons(root);

  isFocusing_ = isShooting_ = isRotatingCamera_ = false;
  beginGestureScale_ = effectiveScale_ = 1.0;

  rotateCameraButton_->setImage(kitUtils::kitImage("icon_change"));
  focusImageView_->setImage(kitUtils::kitImage("sight_video_focus"));
  cancelButton_->setImage(kitUtils::kitImage("icon_return_n"));
  cancelButton_->setImage(kitUtils::kitImage("icon_return_p"), platform::kControlStateHighlighted);
  confirmButton_->setImage(kitUtils::kitImage("icon_finish_p"));

  const platform::Image off = kitUtils::kitImage("offFlashLamp");
  // A missing image still leaves a 30 by 30 target to tap, and the layout below keeps a usable
  // size.
  const QSizeF lamp = off.isNull() ? QSizeF(30, 30) : off.size();
  const QSizeF s = screenSize();
  const double lampY = platform::ScreenProfile::main().isTall() ? 64 : 40;
  onFlashLamp_ = root.addSubview(std::make_unique<platform::Button>(
      QRectF(s.width() - lamp.width() - 20, lampY, lamp.width(), lamp.height())));
  onFlashLamp_->setImage(off);
  onFlashLamp_->setImage(kitUtils::kitImage("onFlashLamp"), platform::kControlStateSelected);
  auto self = weakSelf();
  onFlashLamp_->addTarget(platform::kControlEventTouchUpInside, [self](platform::Control&) {
    if (auto c = self.lock()) c->didClickOnFlashLampAction();
  });
  // Sits 24 points left of the lamp and level with its middle. With a 30-point lamp on a 375-point
  // screen, the lamp starts at 325 and this button at 375 - 30 - 20 - 36 - 24 = 265, ending at
  // 301.
  rotateCameraButton_->setFrame(
      QRectF(s.width() - lamp.width() - 20 - 36 - 24, lampY + lamp.height() / 2 - 18, 36, 36));

  permissions_ = std::make_unique<KoxFekCameraPermissions>(self);
  // An alert over the camera hides its focus square, which would show through it.
  permissions_->willPresentAlert = [self] {
    if (auto c = self.lock()) c->focusImageView_->setAlpha(0);
  };
  if (KoxFekCameraPermissions::refused(media::MediaType::Video)) {
    permissions_->requestAuthorizationForVideo();
  }
  if (KoxFekCameraPermissions::refused(media::MediaType::Audio)) {
    permissions_->requestAuthorizationForVideo();
  }
  permissions_->requestAuthorizationForPhotoLibrary();
  // Must follow the creation of viewContainer_, which the rig is given to build its preview in.
  initAVCaptureSession();

  auto pinch = std::make_unique<platform::PinchGestureRecognizer>(
      [self](platform::PinchGestureRecognizer& r) {
        if (auto c = self.lock()) c->handlePinchGesture(r);
      });
  // Remembers the zoom at the start of each pinch, because the recogniser's scale counts from 1
  // again. With a zoom of 2 from the last pinch, a scale of 1.2 gives 2.4 instead of jumping back
  // to 1.2. The pinch itself is always let through.
  pinch->shouldBegin = [self](platform::GestureRecognizer&) {
    if (auto c = self.lock()) c->beginGestureScale_ = c->effectiveScale_;
    return true;
  };
  viewContainer_->addGestureRecognizer(std::move(pinch));
}

// --- Session ------------------------------------------------------------------------------------

void KoxFekCameraController::initAVCaptureSession() {
  // The rig belongs to this controller, so its callbacks get a weak pointer to test; a strong one
  // stored there would keep its own owner alive.
  std::weak_ptr<platform::ViewController> alive = weak_from_this();
  rig_->build(
      *viewContainer_, screenSize(),
      [this, alive](const media::VideoFrame& frame) {
        if (alive.lock()) appendVideoFrame(frame);
      },
      [this, alive](const media::AudioChunk& chunk) {
        if (alive.lock()) appendAudioChunk(chunk);
      });
}

media::CaptureSession* KoxFekCameraController::captureSession() const { return rig_->session(); }

void KoxFekCameraController::startSession() { rig_->start(); }

void KoxFekCameraController::stopSession() { rig_->stop(); }

// --- Appearing ----------------------------------------------------------------------------------

void KoxFekCameraController::viewWillAppear(bool animated) {
  OvraBaseViewController::viewWillAppear(animated);
  // Runs on each appearance, so a preview left open is closed and its recording deleted when the
  // screen comes back.
  configDefaultUIDisplay();
}

void KoxFekCameraController::viewDidAppear(bool animated) {
  OvraBaseViewController::viewDidAppear(animated);
  startSession();
  setFocusCursorWithPoint(viewContainer_->center());
  tipLabelAnimation();
}

void KoxFekCameraController::viewWillDisappear(bool animated) {
  OvraBaseViewController::viewWillDisappear(animated);
  platform::Application::shared().setStatusBarHidden(false);
}

void KoxFekCameraController::viewDidDisappear(bool animated) {
  OvraBaseViewController::viewDidDisappear(animated);
  stopSession();
  // Pairs with the start in configDefaultUIDisplay.
  orientation_->stop();
}

// Brings the screen back to the live state from whichever preview is open. It runs on each
// appearance and after each cancel, so every step must stand being repeated: previews are removed
// only if present and the shutter is built only once.
void KoxFekCameraController::configDefaultUIDisplay() {
  if (photoPreviewImageView_) {
    photoPreviewContainerView_->removeFromSuperview();
    photoPreviewImageView_ = nullptr;
    photoPreviewContainerView_ = nullptr;
    previewPhoto_ = {};
  }
  if (videoPreviewContainerView_) {
    if (player_) player_->pause();
    playerLayer_ = nullptr;
    player_.reset();
    // The tick that passes the time limit sets the ring once more after stopVideoRecorder has
    // emptied it, so it is emptied again before the shutter returns.
    if (cameraButton_) cameraButton_->setProgressPercentage(0);
    videoPreviewContainerView_->removeFromSuperview();
    videoPreviewContainerView_ = nullptr;
    // Leaving the preview discards the recording. After a successful confirmation videoURL_ is
    // already empty, and this does nothing.
    deleteVideoFile();
  }
  platform::View& root = *view();
  root.bringSubviewToFront(rotateCameraButton_);
  root.bringSubviewToFront(closeButton_);
  root.bringSubviewToFront(onFlashLamp_);
  rotateCameraButton_->setHidden(false);
  closeButton_->setHidden(false);
  root.bringSubviewToFront(tipLabel_);
  tipLabel_->setAlpha(0);
  tipLabel_->setText(kTipText);
  cancelButton_->setHidden(true);
  confirmButton_->setHidden(true);
  // Undoes the lock that a confirmation puts on the button while its result is being stored.
  confirmButton_->setUserInteractionEnabled(true);

  // Built on the first call and only shown again later. Configuring the same button twice would
  // add a second pair of recognisers, and one tap would then take two photos.
  if (!cameraButton_) {
    auto button = KoxFekCameraButton::defaultCameraButton();
    const QSizeF s = screenSize();
    const QSizeF b = button->bounds().size();
    // The same height sum as shutterTop in makeButtons, which places the side buttons and the tip
    // around this frame.
    button->setFrame(QRectF((s.width() - b.width()) / 2,
                            s.height() - b.height() - 60 - (s.height() == 812 ? 34 : 0), b.width(),
                            b.height()));
    cameraButton_ = root.addSubview(std::move(button));
    auto self = weakSelf();
    cameraButton_->configureTapCameraButtonEventWithBlock([self](platform::TapGestureRecognizer&) {
      if (auto c = self.lock()) c->takePhotos();
    });
    cameraButton_->configureLongPressCameraButtonEventWithBlock(
        [self](platform::LongPressGestureRecognizer& r) {
          if (auto c = self.lock()) c->longPressCameraButtonFunc(r);
        });
  }
  cameraButton_->setHidden(false);
  root.bringSubviewToFront(cameraButton_);
  // Raised last, so the focus square is drawn above the controls.
  root.bringSubviewToFront(focusImageView_);
  focusImageView_->setAlpha(0);
  orientation_->start();
}

void KoxFekCameraController::startAnimationGroup() {
  configDefaultUIDisplay();
  setFocusCursorWithPoint(viewContainer_->center());
  tipLabelAnimation();
}

// Fades the tip in over 1 s after a 0.5 s wait, holds it for 3 s and fades it out over 1 s, so it
// is gone 5.5 s after the call.
void KoxFekCameraController::tipLabelAnimation() {
  view()->bringSubviewToFront(tipLabel_);
  std::weak_ptr<platform::ViewController> alive = weak_from_this();
  platform::View::animate(
      1s, 500ms, 0, [this] { tipLabel_->setAlpha(1.0); },
      [this, alive](bool) {
        if (!alive.lock()) return;
        platform::View::animate(1s, 3s, 0, [this] { tipLabel_->setAlpha(0); });
      });
}

// --- Live controls ------------------------------------------------------------------------------

void KoxFekCameraController::closeBtnFunc() { dismissViewController(true); }

void KoxFekCameraController::didClickOnFlashLampAction() {
  // Only flips the setting. The torch itself is lit by takePhotos, which reads the selected state.
  onFlashLamp_->setSelected(!onFlashLamp_->isSelected());
}

media::CaptureDevicePosition KoxFekCameraController::devicePosition() const {
  return rig_->position();
}

void KoxFekCameraController::rotateCameraBtnFunc() {
  // While this is set, frames and sound are dropped and no focus square appears, so nothing from
  // the middle of the switch gets into a recording.
  isRotatingCamera_ = true;
  rig_->flip();
  isRotatingCamera_ = false;
}

void KoxFekCameraController::touchesBegan(const Touches& touches, const platform::TouchEvent&) {
  if (touches.empty()) return;
  setFocusCursorWithPoint(touches.front()->locationInView(viewContainer_));
}

void KoxFekCameraController::setFocusCursorWithPoint(QPointF point) {
  // No focus square while another screen (an alert, the editor) is over the camera.
  if (isFocusing_ || isRotatingCamera_ || videoPreviewContainerView_ ||
      photoPreviewContainerView_ || presentedViewController()) {
    return;
  }
  // Ignores touches below the tip, where the shutter row lies. On an 812-point screen the label
  // runs from 583 to 603, so a touch at 610 sets no focus.
  if (point.y() > tipLabel_->frame().bottom()) return;
  // Held until the animation ends, so another touch during that second is ignored and does not
  // restart the square.
  isFocusing_ = true;
  focusImageView_->setCenter(point);
  // The 60-point square appears at 90 points and shrinks onto the touched spot.
  focusImageView_->setTransform(QTransform::fromScale(1.5, 1.5));
  focusImageView_->setAlpha(1.0);
  // The camera takes its focus point in its own coordinates, so the preview converts the view's
  // point first.
  rig_->focusAt(rig_->preview()->captureDevicePointOfInterestForPoint(point));
  std::weak_ptr<platform::ViewController> alive = weak_from_this();
  platform::View::animate(
      1s, [this] { focusImageView_->setTransform(QTransform()); },
      [this, alive](bool) {
        if (!alive.lock()) return;
        focusImageView_->setAlpha(0);
        isFocusing_ = false;
      });
}

void KoxFekCameraController::handlePinchGesture(platform::PinchGestureRecognizer& pinch) {
  // The zoom stays fixed during a recording.
  if (isShooting_ || !rig_->hasCamera()) return;
  // Every finger must be on the live picture, not just the point between them.
  media::CapturePreviewView* preview = rig_->preview();
  const QRectF inside = preview->bounds();
  for (int i = 0; i < pinch.numberOfTouches(); ++i) {
    if (!inside.contains(pinch.locationOfTouch(i, preview))) return;
  }
  const double max = rig_->maxZoom();
  const double scale = beginGestureScale_ * pinch.scale();
  // Values outside the open range are dropped, not clamped, and the last zoom stands. With a
  // maximum of 2.5 and a starting zoom of 2, a pinch of 1.2 gives 2.4 and is taken, while 1.4
  // gives 2.8 and leaves the zoom where it was. The negated form also rejects NaN.
  if (!(scale > 1.0 && scale < std::min(max, 3.0))) return;
  effectiveScale_ = scale;
  if (effectiveScale_ < max && effectiveScale_ > 1.0) rig_->rampZoom(effectiveScale_);
}

void KoxFekCameraController::turnTorchOn(bool on) { rig_->turnTorchOn(on); }

// --- Video recording ----------------------------------------------------------------------------

void KoxFekCameraController::longPressCameraButtonFunc(
    platform::LongPressGestureRecognizer& press) {
  if (KoxFekCameraPermissions::refused(media::MediaType::Video) ||
      KoxFekCameraPermissions::refused(media::MediaType::Audio)) {
    return;
  }
  // Cancelled and Failed stop the recording just as Ended does; otherwise an interrupted press
  // would leave it running until the time limit.
  switch (press.state()) {
    case platform::GestureState::Began:
      return startVideoRecorder();
    case platform::GestureState::Ended:
    case platform::GestureState::Cancelled:
    case platform::GestureState::Failed:
      return stopVideoRecorder();
    default:
      return;
  }
}

// Marks the shooting state at once but opens the file only after kShootDelay. A press released
// sooner makes stopVideoRecorder cancel the timer, so no file is named and no writer is started.
void KoxFekCameraController::startVideoRecorder() {
  isShooting_ = true;
  // Stopped before the writer is set up: setUpWriter and, later, the thumbnail read pictureTurn
  // after this point.
  orientation_->stop();
  cameraButton_->startShootAnimationWithDuration(kShootAnimation);
  startTimer_ = platform::MainQueue::current().after(kShootDelay, [this] {
    if (!isShooting_) return;
    const std::string path = createVideoFilePath();
    // Without a usable folder there is nothing to record into: back to live.
    if (path.empty()) {
      stopVideoRecorder();
      return;
    }
    videoURL_ = fileUrl(path);
    // Reads videoURL_, so it has to come after the assignment above.
    setUpWriter();
    timerFired();
  });
}

std::string KoxFekCameraController::createVideoFolderPath() {
  // The path helper wants a file name, so it gets a dummy one that is cut off again: /a/b/x gives
  // /a/b. An empty result means there is no folder to use.
  const std::string folder = NoxMediaPaths::videoPathWithFileName("x");
  if (folder.empty()) return {};
  return fs::path(folder).parent_path().string();
}

// Picks a name that is not taken and creates no file. If id.mp4 exists it tries id_(1).mp4, then
// id_(2).mp4, up to 9999. The recording and its export each call this, so the export never has to
// write over the file it reads.
std::string KoxFekCameraController::createVideoFilePath() {
  const std::string folder = createVideoFolderPath();
  if (folder.empty()) return {};
  const std::string id = kitUtils::getMsgUUID();
  std::string candidate = folder + "/" + id + ".mp4";
  for (unsigned long n = 1; n <= 9999 && fs::exists(candidate); ++n) {
    candidate = folder + "/" + id + "_(" + std::to_string(n) + ").mp4";
  }
  return candidate;
}

void KoxFekCameraController::setUpWriter() {
  if (videoURL_.empty()) return;
  const media::VideoWriterSettings settings = KoxFekVideoRecorder::settingsFor(
      screenSize(), platform::ScreenProfile::main().scale(), pictureTurn(), rig_->hasMicrophone());
  const bool back = devicePosition() == media::CaptureDevicePosition::Back;
  if (auto* output = rig_->videoOutput()) {
    if (auto* connection = output->connection(media::MediaType::Video)) {
      // Front camera video is mirrored, back camera video is not. This is set at each start
      // because the camera may have been flipped since the last recording.
      connection->setVideoMirrored(!back);
    }
  }
  recorder_->begin(pathOf(videoURL_), settings);
}

void KoxFekCameraController::timerFired() {
  // The count starts here and not at the press, so the delay before recording is not part of the
  // length.
  timeLength_ = 0;
  timer_ = platform::MainQueue::current().every(platform::durationFromSeconds(kTickSeconds),
                                                [this] { timerRecord(); });
}

void KoxFekCameraController::timerRecord() {
  // A tick that arrives after shooting has ended shuts the timer down itself.
  if (!isShooting_) {
    timerStop();
    return;
  }
  // The check comes before the tick is added, so the recording may run slightly past
  // kMaxVideoSeconds. exportRecording cuts the handed-back file to the limit.
  if (timeLength_ > kMaxVideoSeconds) stopVideoRecorder();
  timeLength_ += kTickSeconds;
  cameraButton_->setProgressPercentage(timeLength_ / kMaxVideoSeconds);
}

void KoxFekCameraController::timerStop() { timer_.cancel(); }

void KoxFekCameraController::appendVideoFrame(const media::VideoFrame& frame) {
  if (isRotatingCamera_ || !isShooting_) return;
  if (recorder_->appendVideo(frame)) return;
  std::weak_ptr<platform::ViewController> alive = weak_from_this();
  // Stopping changes views, so it is left to the main queue. Several failed frames may each post a
  // stop; the first clears isShooting_ and the rest return at once.
  platform::MainQueue::current().post([this, alive] {
    if (alive.lock()) stopVideoRecorder();
  });
}

void KoxFekCameraController::appendAudioChunk(const media::AudioChunk& chunk) {
  // The same gate as for video, so both tracks leave out the time of a camera switch.
  if (isRotatingCamera_ || !isShooting_) return;
  recorder_->appendAudio(chunk);
}

void KoxFekCameraController::stopVideoRecorder() {
  // The end of the press, the time limit, a failed frame and a missing folder all lead here, and
  // more than one may do so for the same recording. Only the first gets past this check.
  if (!isShooting_) return;
  isShooting_ = false;
  cameraButton_->setProgressPercentage(0);
  cameraButton_->stopShootAnimation();
  timerStop();
  startTimer_.cancel();
  // Both tests are needed. When the press ends before the file is named, timeLength_ still holds
  // the count of the previous recording, which may be long enough; the empty videoURL_ then marks
  // this one as too short.
  const bool longEnough = timeLength_ >= kMinVideoSeconds && !videoURL_.empty();
  std::weak_ptr<platform::ViewController> alive = weak_from_this();
  // The preview plays the finished file, so it waits for the writer as well as the delay.
  auto finished = std::make_shared<int>(0);
  auto open = [this, alive, finished] {
    // Called once by the writer and once by previewTimer_, in either order, and the second call
    // opens the preview. If the writer is done after 100 ms, the count is 1 and the timer opens it
    // at 300 ms; if the writer needs 800 ms, the writer opens it.
    if (!alive.lock() || ++*finished < 2) return;
    previewVideoAfterShoot();
  };
  // A recording that is too short is finished as well, to close the writer, but with a callback
  // that does nothing.
  recorder_->finish(longEnough ? std::function<void()>(open) : [] {});
  if (!longEnough) {
    // This text stays until configDefaultUIDisplay puts the usual tip back.
    tipLabel_->setText(kTooShortText);
    tipLabelAnimation();
    return;
  }
  cameraButton_->setHidden(true);
  previewTimer_ = platform::MainQueue::current().after(kShootDelay, open);
}

// --- Video preview ------------------------------------------------------------------------------

void KoxFekCameraController::previewVideoAfterShoot() {
  // Without a recording there is nothing to play, and a preview already open must not be covered
  // by a second one.
  if (videoURL_.empty() || videoPreviewContainerView_) return;
  const std::string path = pathOf(videoURL_);
  auto asset = media::MediaAsset::probe(media::MediaSource::file(path));
  // A file that cannot be probed counts as 0 seconds long, and the preview opens all the same.
  currentVideoTimeLength_ = asset.ok() ? asset->duration() : 0;

  platform::View& root = *view();
  const QRectF full(QPointF(0, 0), screenSize());
  videoPreviewContainerView_ = root.addSubview(std::make_unique<platform::View>(full));
  videoPreviewContainerView_->setBackgroundColor(Qt::black);
  player_ = std::make_unique<media::MediaPlayer>();
  player_->setSource(media::MediaSource::file(path));
  auto layer = std::make_unique<media::VideoOutputView>(full);
  layer->setVideoGravity(media::VideoGravity::ResizeAspect);
  layer->setPlayer(player_.get());
  layer->setUserInteractionEnabled(false);
  playerLayer_ = videoPreviewContainerView_->addSubview(std::move(layer));
  root.bringSubviewToFront(videoPreviewContainerView_);
  root.bringSubviewToFront(cancelButton_);
  root.bringSubviewToFront(confirmButton_);
  cameraButton_->setHidden(true);
  closeButton_->setHidden(true);
  rotateCameraButton_->setHidden(true);
  cancelButton_->setHidden(false);
  confirmButton_->setHidden(false);
  media::MediaPlayer* player = player_.get();
  // Plays the video in a loop until cancelBtnfunc removes the handler. It captures the player
  // alone, so it does not hold on to the controller.
  player_->setEndHandler([player] {
    player->seek(0);
    player->play();
  });
  player_->play();
}

// Also clears videoURL_, which the preview, confirmation and thumbnail code take to mean that
// there is no recording.
void KoxFekCameraController::deleteVideoFile() {
  removeFile(pathOf(videoURL_));
  videoURL_.clear();
}

void KoxFekCameraController::cancelBtnfunc() {
  // Removed first, so that a video reaching its end now does not start again.
  if (player_) player_->setEndHandler({});
  // A confirmed video still exporting or being filed is dropped: nothing is handed back.
  ++handBackGeneration_;
  // The generation is raised before this, so if the cancelled export still reports, its callback
  // sees the mismatch, deletes the output and stops. The reset lets confirmBtnFunc accept the next
  // recording.
  if (exporter_) {
    exporter_->cancelExport();
    exporter_.reset();
  }
  startAnimationGroup();
}

// Writes the recording to a new file, cut to the time limit. done receives the output path on
// failure too, so that the caller can delete a partial file.
void KoxFekCameraController::exportRecording(
    std::function<void(const std::string& out, double seconds, bool ok)> done) {
  const std::string path = pathOf(videoURL_);
  auto asset = media::MediaAsset::probe(media::MediaSource::file(path));
  const std::string output = createVideoFilePath();
  if (!asset.ok() || output.empty()) {
    // The path may be empty here, which removeFile accepts.
    done(output, 0, false);
    return;
  }
  const auto presets = media::VideoExporter::exportPresetsCompatibleWith(*asset);
  if (std::find(presets.begin(), presets.end(), media::kExportPresetHighestQuality) ==
      presets.end()) {
    return;
  }
  // A recording within the limit keeps its whole length; a longer one loses its end. The same
  // value is handed to done as the length.
  const double limit = std::min(kMaxVideoSeconds, asset->duration());
  exporter_ = std::make_shared<media::VideoExporter>(media::MediaSource::file(path),
                                                     media::kExportPresetHighestQuality);
  exporter_->setOutputPath(output);
  exporter_->setShouldOptimizeForNetworkUse(true);
  exporter_->setTimeRange({0, limit});
  std::weak_ptr<platform::ViewController> alive = weak_from_this();
  exporter_->exportAsynchronously([alive, output, limit, done](const media::ExportResult& r) {
    if (!alive.lock()) return;
    if (r.status == media::ExportStatus::Failed) {
      kitUtils::customLogWithFunction("exportAsynchronously", __LINE__,
                                      "合成失败：" + r.error.message);
    }
    // Only a failure is logged, but a cancelled export also arrives here as not ok.
    done(output, limit, r.status == media::ExportStatus::Completed);
  });
}

// Confirms a photo if one is on show, otherwise the video. The video is exported, filed in the
// library and then handed back, and each callback compares the generation again because cancel may
// come between any two steps. While exporter_ is set, a second tap is ignored.
void KoxFekCameraController::confirmBtnFunc() {
  kitUtils::customLogWithFunction(__func__, __LINE__, "点击确认拍摄按钮");
  if (photoPreviewImageView_) return confirmPhoto();
  // A failed export already threw the recording away: nothing is left to confirm.
  if (videoURL_.empty() || exporter_) return;
  std::weak_ptr<platform::ViewController> alive = weak_from_this();
  // Copied now and compared later: cancelBtnfunc raises the member, so a copy of 3 against a
  // member of 4 means this confirmation was called off.
  const std::uint64_t generation = handBackGeneration_;
  exportRecording([this, alive, generation](const std::string& out, double seconds, bool ok) {
    if (!alive.lock()) return;
    if (generation != handBackGeneration_) {
      removeFile(out);  // cancelled meanwhile
      return;
    }
    exporter_.reset();
    if (!ok) {
      kitUtils::customLogWithFunction("confirmBtnFunc", __LINE__, "保存视频失败!");
      // Both the recording and whatever the export wrote are removed, and videoURL_ is left empty.
      deleteVideoFile();
      removeFile(out);
      return;
    }
    // exporter_ has been released and no longer blocks a second tap, so the button is switched off
    // while the video is filed.
    confirmButton_->setUserInteractionEnabled(false);
    const std::string url = fileUrl(out);
    KoxFekPhotoLibraryManager::saveVideoWithVideoUrl(
        url, std::nullopt,
        [this, alive, seconds, generation, out](const std::string& saved,
                                                const KoxFekPhotoLibraryManager::Error& e,
                                                const std::string& albumEntry) {
          if (!alive.lock()) return;
          if (generation != handBackGeneration_) {
            // Cancelled while it was filed: what the confirmation made goes again.
            removeFile(out);
            if (!albumEntry.empty()) {
              KoxFekPhotoLibraryManager::removeVideoWithLocalIdentifier(albumEntry);
            }
            return;
          }
          if (!shootCompletionBlock) return;
          if (e) {
            kitUtils::customLogWithFunction("confirmBtnFunc", __LINE__, "保存视频失败!");
            shootCompletionBlock({}, 0, nullptr, e);
            return;
          }
          kitUtils::customLogWithFunction("confirmBtnFunc", __LINE__, "保存视频成功!");
          // Must run before deleteVideoFile, because the thumbnail request returns nothing once
          // videoURL_ is empty.
          auto thumbnail = thumbnailImageRequestWithVideoUrl(pathOf(saved), 0.01);
          // Called through a copy, so the owner may replace or clear shootCompletionBlock from
          // inside its own callback.
          const ShootCompletion callback = shootCompletionBlock;
          deleteVideoFile();
          // The thumbnail is a local, so its pointer is valid only during this call; it is null
          // when no frame could be read. A receiver that keeps the picture must copy it.
          callback(saved, seconds, thumbnail ? &*thumbnail : nullptr, std::nullopt);
        });
  });
}

// Reads one frame of the file at path and turns it upright, or returns nothing on failure. The
// time is rounded down to tenths: the 0.01 passed by confirmBtnFunc becomes 0, the first frame,
// and 0.27 would become 0.2.
std::optional<platform::Image> KoxFekCameraController::thumbnailImageRequestWithVideoUrl(
    const std::string& path, double seconds) {
  if (videoURL_.empty()) return std::nullopt;
  auto reader = media::VideoFrameReader::open(media::MediaSource::file(path));
  if (!reader.ok()) {
    kitUtils::customLogWithFunction(
        __func__, __LINE__, "截取视频缩略图时发生错误，错误信息：" + reader.error().message);
    return std::nullopt;
  }
  // Whole tenths of a second, as the request's time scale keeps them.
  const double at = std::floor(seconds * 10) / 10;
  media::FrameOptions options;
  // The frame is taken as it is stored; its turn comes from pictureTurn in the return below.
  options.applyTransform = false;
  auto frame = (*reader)->frameAt(at, options);
  if (!frame.ok()) {
    kitUtils::customLogWithFunction(__func__, __LINE__,
                                    "截取视频缩略图时发生错误，错误信息：" + frame.error().message);
    return std::nullopt;
  }
  return rotateImage(platform::Image(frame->image),
                     KoxFekShootingOrientation::orientationForTurn(pictureTurn()));
}

platform::Image KoxFekCameraController::rotateImage(const platform::Image& image,
                                                    platform::ImageOrientation orientation) {
  return KoxFekCameraPictures::rotated(image, orientation);
}

// --- Photo --------------------------------------------------------------------------------------

void KoxFekCameraController::takePhotos() {
  media::CaptureStillImageOutput* still = rig_->stillOutput();
  // Without a still output or a video connection the tap has no effect.
  if (!still) return;
  media::CaptureConnection* connection = still->connection(media::MediaType::Video);
  if (!connection) return;
  const bool front = devicePosition() == media::CaptureDevicePosition::Front;
  // Mirrors only for the front camera, and only where the connection supports it. Set for each
  // photo, since the camera may have been flipped.
  connection->setVideoMirrored(front && connection->isVideoMirroringSupported());
  // Lit ahead of the wait, so the torch has been on for kCaptureDelay when the picture is taken.
  if (onFlashLamp_->isSelected()) turnTorchOn(true);
  std::weak_ptr<platform::ViewController> alive = weak_from_this();
  captureTimer_ = platform::MainQueue::current().after(kCaptureDelay, [this, alive, still] {
    if (!alive.lock()) return;
    // Looked up again after the wait, not carried over from above, because the camera can be
    // flipped in the meantime.
    auto* c = still->connection(media::MediaType::Video);
    still->captureStillImageAsynchronously(
        c, [this, alive](media::MediaExpected<std::string> jpeg) {
          // A failed capture, an empty result or data that does not decode opens no editor.
          if (!alive.lock() || !jpeg.ok() || jpeg->empty()) return;
          platform::Image image = platform::Image::fromData(QByteArray::fromStdString(*jpeg));
          if (image.isNull()) return;
          previewPhotoWithImage(image);
          turnTorchOn(false);
        });
  });
}

int KoxFekCameraController::shootingOrientation() const {
  return orientation_->shootingOrientation();
}

int KoxFekCameraController::pictureTurn() const { return orientation_->pictureTurn(); }

// The still's pixels already carry the front camera's mirror (its connection mirrors them, as
// the preview shows them), so both cameras turn their photos alike.
platform::ImageOrientation KoxFekCameraController::photoOrientation(
    bool /*mirroringSupported*/) const {
  return KoxFekShootingOrientation::orientationForTurn(pictureTurn());
}

// Stamps the photo with the current date and time and opens it in the editor. The edited image
// comes back through returnImage and goes on to handBackPhoto.
void KoxFekCameraController::previewPhotoWithImage(const platform::Image& image) {
  auto* connection = rig_->stillOutput()->connection(media::MediaType::Video);
  const platform::ImageOrientation o =
      photoOrientation(connection && connection->isVideoMirroringSupported());
  auto editor = std::make_shared<QivEditImageController>();
  editor->assetCollectionName = assetCollectionName.value_or(std::string());
  std::weak_ptr<platform::ViewController> alive = weak_from_this();
  editor->returnImage = [this, alive](const platform::Image& edited) {
    if (!alive.lock()) return;
    confirmButton_->setUserInteractionEnabled(false);
    // The editor is gone and the camera goes with the photo it hands back: what lies under it
    // shows from now on, not the camera while the photo is stored.
    if (takePhotosCompletionBlock) view()->setHidden(true);
    handBackPhoto(edited);
  };
  // Wraps the captured pixels with the screen's scale and the orientation to show them in.
  const platform::Image turned(image.pixels(), platform::ScreenProfile::main().scale(), o);
  const QString text =
      QString::fromStdString(kit::dateext::stringWithDateFormat(kit::now(), "yyyy.MM.dd HH:mm"));
  editor->image = lix_WaterImageWithImage(turned, text);
  editor->setModalPresentationStyle(platform::ModalPresentationStyle::Custom);
  // While the editor is up, setFocusCursorWithPoint sees a presented controller and shows no focus
  // square.
  presentViewController(std::move(editor), false);
}

platform::Image KoxFekCameraController::lix_WaterImageWithImage(const platform::Image& image,
                                                                const QString& text) {
  return KoxFekCameraPictures::dateStamped(image, text);
}

void KoxFekCameraController::confirmPhoto() {
  // A copy, because configDefaultUIDisplay empties previewPhoto_ when the screen goes back to
  // live.
  const platform::Image image = previewPhoto_;
  confirmButton_->setUserInteractionEnabled(false);
  handBackPhoto(image);
}

// The common end for edited and confirmed photos. The photo is stored first and reported
// afterwards: the saved image with no error, or a null image with the error. Without a completion
// block it is stored and nothing is reported.
void KoxFekCameraController::handBackPhoto(const platform::Image& image) {
  std::weak_ptr<platform::ViewController> alive = weak_from_this();
  KoxFekPhotoLibraryManager::savePhotoWithImage(
      image, assetCollectionName,
      [this, alive](const platform::Image* saved, const KoxFekPhotoLibraryManager::Error& e) {
        if (!alive.lock() || !takePhotosCompletionBlock) return;
        if (e) {
          kitUtils::customLogWithFunction("handBackPhoto", __LINE__, "保存照片失败!");
          takePhotosCompletionBlock(nullptr, e);
          // An owner that keeps the camera after a failure gets it back on screen.
          if (alive.lock() && presentingViewController() && !isBeingDismissed()) {
            // Takes back the hiding done in the editor's callback. It comes after the completion
            // block, which may already have begun to dismiss the camera.
            view()->setHidden(false);
          }
          return;
        }
        kitUtils::customLogWithFunction("handBackPhoto", __LINE__, "保存照片成功!");
        takePhotosCompletionBlock(saved, std::nullopt);
      });
}

}  // namespace ovra
