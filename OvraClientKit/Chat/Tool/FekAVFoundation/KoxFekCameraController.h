// The full-screen camera for the chat: a tap on the shutter takes a photo that is checked in a
// preview and handed back on confirm; holding it records a video of 1 to 90 s that plays in a
// loop until the visitor confirms (exported, saved to the album, handed back with its length
// and a thumbnail) or cancels. Both results are also filed into the photo album. The opener
// presents it over full screen and dismisses it from its own callbacks; the screen dismisses
// itself only through its close button and its permission alerts. Main queue only.
//
//   if (NoxTools::hasPermissionToGetCamera()) {
//     auto camera = KoxFekCameraController::defaultCameraController();
//     camera->takePhotosCompletionBlock = [](const platform::Image* image, auto& error) { ... };
//     camera->shootCompletionBlock = [](const std::string& url, double seconds,
//                                       const platform::Image* thumbnail, auto& error) { ... };
//     camera->setModalPresentationStyle(platform::ModalPresentationStyle::OverFullScreen);
//     kitUtils::Vog_GetController()->presentViewController(camera, true);
//   }
#pragma once

#include <QPointF>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "OvraClientKit/Base/OvraBaseViewController.h"
#include "platform/foundation/MainQueue.h"
#include "platform/media/MediaError.h"
#include "platform/ui/Image.h"

namespace ovra::platform {
class Button;
class ImageView;
class Label;
class LongPressGestureRecognizer;
class PinchGestureRecognizer;
struct TouchEvent;
class View;
namespace media {
class CaptureSession;
class MediaPlayer;
class VideoExporter;
class VideoOutputView;
struct AudioChunk;
struct VideoFrame;
enum class CaptureDevicePosition;
}  // namespace media
}  // namespace ovra::platform

namespace ovra {

class KoxFekCameraButton;
class KoxFekCameraPermissions;
class KoxFekCaptureRig;
class KoxFekShootingOrientation;
class KoxFekVideoRecorder;

class KoxFekCameraController : public OvraBaseViewController {
 public:
  using Error = std::optional<platform::media::MediaError>;
  // image null on failure.
  using TakePhotosCompletion =
      std::function<void(const platform::Image* image, const Error& error)>;
  // videoURL is a file URL ("" on failure); thumbnail may be null.
  using ShootCompletion = std::function<void(const std::string& videoURL, double duration,
                                             const platform::Image* thumbnail, const Error& error)>;

  static constexpr double kMaxVideoSeconds = 90;
  static constexpr double kMinVideoSeconds = 1;
  // The tick's step, as the single-precision 0.01 it is counted in.
  static constexpr double kTickSeconds = static_cast<double>(0.01f);
  static constexpr const char* kTipText = "点击拍照，长按摄像";
  static constexpr const char* kTooShortText = "录制时间过短";

  static std::shared_ptr<KoxFekCameraController> defaultCameraController();
  KoxFekCameraController();
  ~KoxFekCameraController() override;

  TakePhotosCompletion takePhotosCompletionBlock;
  ShootCompletion shootCompletionBlock;
  // Album for photos; unset means the saver's default name.
  std::optional<std::string> assetCollectionName;
  std::string videoFilePath;

  // --- Life cycle ---------------------------------------------------------------------------
  void loadView() override;
  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  void viewDidAppear(bool animated) override;
  // The screen asks the status bar away when it loads and gives it back as it goes.
  void viewWillDisappear(bool animated) override;
  void viewDidDisappear(bool animated) override;

  // --- Live controls ------------------------------------------------------------------------
  void closeBtnFunc();
  void rotateCameraBtnFunc();
  void didClickOnFlashLampAction();
  // Tap to focus at a point of viewContainer.
  void touchesBegan(const Touches& touches, const platform::TouchEvent& event) override;
  void setFocusCursorWithPoint(QPointF point);
  void handlePinchGesture(platform::PinchGestureRecognizer& pinch);
  void configDefaultUIDisplay();
  void startAnimationGroup();
  void tipLabelAnimation();
  platform::media::CaptureDevicePosition devicePosition() const;
  void turnTorchOn(bool on);
  void startSession();
  void stopSession();

  // --- Video --------------------------------------------------------------------------------
  void longPressCameraButtonFunc(platform::LongPressGestureRecognizer& press);
  void startVideoRecorder();
  void stopVideoRecorder();
  // The kit's video folder, made when missing; "" when it cannot be.
  static std::string createVideoFolderPath();
  // A new message-id file name in that folder, never an existing file; "" without a folder.
  static std::string createVideoFilePath();
  void timerRecord();

  // --- Preview and hand-back ----------------------------------------------------------------
  void previewVideoAfterShoot();
  void cancelBtnfunc();
  void confirmBtnFunc();
  // The frame at seconds of the file, turned upright for how the device was held.
  std::optional<platform::Image> thumbnailImageRequestWithVideoUrl(const std::string& path,
                                                                   double seconds);
  static platform::Image rotateImage(const platform::Image& image,
                                     platform::ImageOrientation orientation);

  // --- Photo --------------------------------------------------------------------------------
  void takePhotos();
  void previewPhotoWithImage(const platform::Image& image);
  static platform::Image lix_WaterImageWithImage(const platform::Image& image, const QString& text);
  // The orientation a captured photo gets for how the device was held: the camera's picture
  // is upright when held portrait, and turned the other ways round.
  platform::ImageOrientation photoOrientation(bool mirroringSupported) const;
  // Degrees clockwise that show the camera's picture upright as the device is held (photos,
  // the recording's transform and its thumbnail).
  int pictureTurn() const;

  // --- State (tests and the input area read it) --------------------------------------------
  platform::View* viewContainer() const { return viewContainer_; }
  platform::Button* rotateCameraButton() const { return rotateCameraButton_; }
  platform::Button* closeButton() const { return closeButton_; }
  platform::Button* cancelButton() const { return cancelButton_; }
  platform::Button* confirmButton() const { return confirmButton_; }
  platform::Button* onFlashLamp() const { return onFlashLamp_; }
  platform::Label* tipLabel() const { return tipLabel_; }
  platform::ImageView* focusImageView() const { return focusImageView_; }
  KoxFekCameraButton* cameraButton() const { return cameraButton_; }
  platform::View* videoPreviewContainerView() const { return videoPreviewContainerView_; }
  platform::View* photoPreviewContainerView() const { return photoPreviewContainerView_; }
  platform::media::CaptureSession* captureSession() const;
  platform::media::MediaPlayer* player() const { return player_.get(); }
  bool isShooting() const { return isShooting_; }
  bool isFocusing() const { return isFocusing_; }
  double timeLength() const { return timeLength_; }
  double currentVideoTimeLength() const { return currentVideoTimeLength_; }
  double effectiveScale() const { return effectiveScale_; }
  int shootingOrientation() const;
  const std::string& videoURL() const { return videoURL_; }

 private:
  void initAVCaptureSession();
  void setUpWriter();
  void timerFired();
  void timerStop();
  void appendVideoFrame(const platform::media::VideoFrame& frame);
  void appendAudioChunk(const platform::media::AudioChunk& chunk);
  void exportRecording(std::function<void(const std::string& out, double seconds, bool ok)> done);
  void confirmPhoto();
  void deleteVideoFile();
  void handBackPhoto(const platform::Image& image);
  void makeButtons(platform::View& root);
  std::weak_ptr<KoxFekCameraController> weakSelf();

  // Views (owned by the root view).
  platform::View* viewContainer_ = nullptr;
  platform::Button* rotateCameraButton_ = nullptr;
  platform::Button* closeButton_ = nullptr;
  platform::Button* cancelButton_ = nullptr;
  platform::Button* confirmButton_ = nullptr;
  platform::Button* onFlashLamp_ = nullptr;
  platform::Label* tipLabel_ = nullptr;
  platform::ImageView* focusImageView_ = nullptr;
  KoxFekCameraButton* cameraButton_ = nullptr;
  platform::View* videoPreviewContainerView_ = nullptr;
  platform::media::VideoOutputView* playerLayer_ = nullptr;
  platform::View* photoPreviewContainerView_ = nullptr;
  platform::ImageView* photoPreviewImageView_ = nullptr;

  // Capture, recording and the held orientation.
  std::unique_ptr<KoxFekCaptureRig> rig_;
  std::unique_ptr<KoxFekVideoRecorder> recorder_;
  std::unique_ptr<KoxFekShootingOrientation> orientation_;
  std::unique_ptr<KoxFekCameraPermissions> permissions_;
  platform::Timer timer_;
  double timeLength_ = 0;
  std::string videoURL_;
  platform::Timer startTimer_;
  platform::Timer previewTimer_;
  platform::Timer captureTimer_;
  platform::Timer tipTimer_;

  // Preview.
  std::unique_ptr<platform::media::MediaPlayer> player_;
  double currentVideoTimeLength_ = 0;
  std::shared_ptr<platform::media::VideoExporter> exporter_;
  // Moves on with every cancel, so a hand-back started before it is dropped.
  std::uint64_t handBackGeneration_ = 0;
  platform::Image previewPhoto_;

  // State.
  bool isFocusing_ = false;
  bool isShooting_ = false;
  bool isRotatingCamera_ = false;
  double beginGestureScale_ = 1;
  double effectiveScale_ = 1;
};

}  // namespace ovra
