/*
 * Shows a live camera picture and lays a face image over each face the camera reports. Loading the
 * view builds the session with its input and metadata output; from then on reports reach
 * didDetectFaces, which converts them to preview coordinates and adds, moves or removes one image
 * view per face id. The map faceLayers_ is the state between reports, and switching cameras clears
 * its views but not its keys. The session runs from just before the view appears until it has
 * disappeared.
 */
#include "OvraClientKit/Chat/Tool/QivEditImage/AVFoundation/FaceDetect/QivFaceDetectController.h"

#include <cmath>
#include <numbers>
#include <set>

#include "OvraClientKit/Chat/Tool/kitUtils.h"
#include "platform/media/capture/CaptureDevice.h"
#include "platform/media/capture/CaptureDeviceInput.h"
#include "platform/media/capture/CaptureMetadataOutput.h"
#include "platform/media/capture/CapturePreviewView.h"
#include "platform/media/capture/CaptureSession.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/View.h"

namespace ovra {
namespace {

using platform::media::CaptureDevicePosition;
using platform::media::MediaType;
using platform::media::MetadataFaceObject;

// The overlay's perspective for a yaw turn: the eye 1000 points from the screen.
constexpr double kPerspectiveDistance = 1000;

}  // namespace

QivFaceDetectController::QivFaceDetectController() = default;

QivFaceDetectController::~QivFaceDetectController() {
  if (session_) session_->stopRunning();
  kitUtils::consoleLog("人脸检测控制器释放");
}

// Built on the first call. A missing camera does not stop this: the session then has its output
// but no input, and switchCameraClicked can add one later.
platform::media::CaptureSession& QivFaceDetectController::session() {
  if (session_) return *session_;
  session_ = std::make_unique<platform::media::CaptureSession>();
  session_->setSessionPreset(platform::media::CaptureSessionPreset::Preset1280x720);
  if (const auto& input = videoInput(); input && session_->canAddInput(input)) {
    session_->addInput(input);
  }
  const auto& output = metadataOutput();
  if (session_->canAddOutput(output)) {
    session_->addOutput(output);
    // The face type is chosen only after the output has joined the session, as the types an output
    // can report depend on the session it belongs to.
    output->setMetadataObjectTypes({platform::media::MetadataObjectType::Face});
  }
  return *session_;
}

// Only success is kept. After a failure the pointer stays null and the next call tries the back
// camera again.
const std::shared_ptr<platform::media::CaptureDeviceInput>& QivFaceDetectController::videoInput() {
  if (videoInput_) return videoInput_;
  auto input = platform::media::CaptureDeviceInput::make(
      getCameraDeviceWithPosition(CaptureDevicePosition::Back));
  if (input) {
    videoInput_ = *input;
  } else {
    kitUtils::consoleLog("获得摄像头失败");
  }
  return videoInput_;
}

const std::shared_ptr<platform::media::CaptureMetadataOutput>&
QivFaceDetectController::metadataOutput() {
  if (metadataOutput_) return metadataOutput_;
  metadataOutput_ = std::make_shared<platform::media::CaptureMetadataOutput>();
  // Reports come on the main queue.
  metadataOutput_->setMetadataObjectsDelegate(
      [weak = weak_from_this()](const std::vector<MetadataFaceObject>& faces) {
        // The weak pointer lets the controller go while the output still holds this block. It
        // needs a controller owned by a shared_ptr; without one the lock fails and reports are
        // dropped.
        auto self = std::static_pointer_cast<QivFaceDetectController>(weak.lock());
        if (self) self->didDetectFaces(faces);
      });
  return metadataOutput_;
}

void QivFaceDetectController::viewDidLoad() {
  platform::View& root = *view();
  root.setBackgroundColor(Qt::black);
  auto preview = std::make_unique<platform::media::CapturePreviewView>(root.bounds());
  preview->setVideoGravity(platform::media::VideoGravity::ResizeAspect);
  previewLayer_ = root.insertSubview(std::move(preview), 0);
  // This call builds the session and with it videoInput_, so it has to come before the mirroring
  // check below.
  previewLayer_->setSession(&session());
  if (videoInput_) {
    previewLayer_->setMirrored(videoInput_->device()->position() == CaptureDevicePosition::Front);
  }
  auto overlay = std::make_unique<platform::View>(root.bounds());
  overlay->setUserInteractionEnabled(false);
  // The overlay is a child of the preview and fills it, so faces converted to preview coordinates
  // can be used as frames in it unchanged.
  overlayLayer_ = previewLayer_->addSubview(std::move(overlay));

  const double w = root.bounds().width();
  // The 30 point button starts 60 from the right edge: in a view 390 wide it covers 330 to 360,
  // leaving the same 30 point margin as the back button.
  auto flip = std::make_unique<platform::Button>(QRectF(w - 60, 44, 30, 30));
  flip->setImage(kitUtils::kitImage("cameraAround"));
  flip->addTarget(platform::kControlEventTouchUpInside,
                  [this](platform::Button& b) { switchCameraClicked(b); });
  switchCameraBtn_ = root.addSubview(std::move(flip));
  auto back = std::make_unique<platform::Button>(QRectF(30, 44, 30, 30));
  back->setImage(kitUtils::kitImage("back"));
  back->addTarget(platform::kControlEventTouchUpInside,
                  [this](platform::Button& b) { backBtn(b); });
  backBtn_ = root.addSubview(std::move(back));
}

// Only what depends on the view's size is placed again; the back button is fixed to the left edge
// and keeps its frame.
void QivFaceDetectController::viewDidLayoutSubviews() {
  if (previewLayer_) previewLayer_->setFrame(view()->bounds());
  if (overlayLayer_) overlayLayer_->setFrame(view()->bounds());
  if (switchCameraBtn_) {
    switchCameraBtn_->setFrame(QRectF(view()->bounds().width() - 60, 44, 30, 30));
  }
}

void QivFaceDetectController::viewWillAppear(bool animated) {
  ViewController::viewWillAppear(animated);
  session().startRunning();
}

void QivFaceDetectController::viewDidDisappear(bool animated) {
  ViewController::viewDidDisappear(animated);
  session().stopRunning();
}

void QivFaceDetectController::backBtn(platform::Button&) { dismissViewController(true); }

std::shared_ptr<platform::media::CaptureDevice>
QivFaceDetectController::getCameraDeviceWithPosition(CaptureDevicePosition position) {
  for (const auto& d : platform::media::CaptureDevice::devices(MediaType::Video)) {
    if (d->position() == position) return d;
  }
  return nullptr;
}

void QivFaceDetectController::switchCameraClicked(platform::Button&) {
  auto& s = session();
  // With no input at all this is false, so a tap after a failed switch asks for the back camera.
  const bool atBack =
      videoInput_ && videoInput_->device()->position() == CaptureDevicePosition::Back;
  const auto wanted = atBack ? CaptureDevicePosition::Front : CaptureDevicePosition::Back;
  auto made = platform::media::CaptureDeviceInput::make(getCameraDeviceWithPosition(wanted));
  s.beginConfiguration();
  // The old input leaves first, so canAddInput judges the new one against a session without a
  // camera. Both changes sit between begin and commit and take effect together.
  if (videoInput_) s.removeInput(videoInput_);
  if (made && s.canAddInput(*made)) {
    s.addInput(*made);
    videoInput_ = *made;
  } else {
    // The old camera is not put back: the session stays without video input until a later tap
    // succeeds.
    videoInput_.reset();
  }
  s.commitConfiguration();
  if (previewLayer_) previewLayer_->setMirrored(wanted == CaptureDevicePosition::Front);
  // The marks go at once; their entries stay until the next report finds them lost.
  for (auto& [id, layer] : faceLayers_) {
    if (layer && layer->superview()) layer->removeFromSuperview();
    // Null tells didDetectFaces to make a new view if the same id is reported again, instead of
    // using the removed one.
    layer = nullptr;
  }
}

std::vector<MetadataFaceObject> QivFaceDetectController::transformedFacesFromFaces(
    const std::vector<MetadataFaceObject>& faces) const {
  std::vector<MetadataFaceObject> out;
  out.reserve(faces.size());
  for (const auto& f : faces) {
    out.push_back(previewLayer_ ? previewLayer_->transformedMetadataObject(f) : f);
  }
  return out;
}

std::unique_ptr<platform::ImageView> QivFaceDetectController::makeFaceLayer() const {
  auto layer = std::make_unique<platform::ImageView>(kitUtils::kitImage("face"));
  layer->setContentMode(platform::ContentMode::ScaleToFill);
  layer->setUserInteractionEnabled(false);
  return layer;
}

// Compares the known ids with the report. With views for 1 and 2 and a report of 2 and 3, lost
// starts as {1, 2}, 2 is struck out and moved, 3 gets a new view, and 1 is removed at the end. An
// empty report clears them all.
void QivFaceDetectController::didDetectFaces(const std::vector<MetadataFaceObject>& faces) {
  if (!overlayLayer_) return;
  std::set<std::int64_t> lost;
  for (const auto& [id, layer] : faceLayers_) lost.insert(id);
  for (const auto& face : transformedFacesFromFaces(faces)) {
    lost.erase(face.faceID);
    // A new id is inserted here with a null pointer, so new faces and those cleared by a camera
    // switch take the same path.
    platform::ImageView*& layer = faceLayers_[face.faceID];
    if (!layer) layer = overlayLayer_->addSubview(makeFaceLayer());
    // The last report's turn is undone first, so that the frame is set on an upright view and not
    // on a rotated one.
    layer->setTransform(QTransform());
    layer->setFrame(face.bounds);
    QTransform t;
    // Qt applies the left factor first, so a face is rolled in the plane before it is turned by
    // its yaw. Swapping the factors gives a different picture.
    if (face.rollAngle) t = t * transformForRollAngle(*face.rollAngle);
    if (face.yawAngle) t = t * transformForYawAngle(*face.yawAngle);
    layer->setTransform(t);
  }
  for (std::int64_t id : lost) {
    // The entry may hold null after a camera switch; then only the key is left to erase.
    if (auto* layer = faceLayers_[id]) layer->removeFromSuperview();
    faceLayers_.erase(id);
  }
}

QTransform QivFaceDetectController::transformForRollAngle(double degrees) {
  return QTransform().rotate(degrees);
}

QTransform QivFaceDetectController::transformForYawAngle(double degrees) const {
  // About (0, -1, 0): the opposite turn about the y axis, projected with the overlay's
  // perspective.
  const double a = -degrees * std::numbers::pi / 180;
  // A point maps to x * cos(a) / w and y / w, with w = 1 - x * sin(a) / 1000. For 30 degrees a is
  // -30, so x = 100 gives 86.6 / 1.05 = 82.5 and x = -100 gives -86.6 / 0.95 = -91.2: one side
  // shrinks, the other grows.
  const QTransform yaw(std::cos(a), 0, -std::sin(a) / kPerspectiveDistance, 0, 1, 0, 0, 0, 1);
  return yaw * orientationTransform();
}

// Yields the in-plane turn for orientation_, applied after the yaw. LandscapeLeft gives pi / 2, a
// quarter turn, and LandscapeRight the same turn the other way.
QTransform QivFaceDetectController::orientationTransform() const {
  using O = platform::media::CaptureVideoOrientation;
  double radians = 0;
  switch (orientation_) {
    case O::PortraitUpsideDown:
      radians = std::numbers::pi;
      break;
    case O::LandscapeLeft:
      radians = std::numbers::pi / 2;
      break;
    case O::LandscapeRight:
      radians = -std::numbers::pi / 2;
      break;
    // Portrait keeps the angle at 0, so the result is the identity and the yaw stands alone.
    case O::Portrait:
      break;
  }
  return QTransform().rotateRadians(radians);
}

}  // namespace ovra
