/*
 * Connects the camera and the microphone to one capture session and steers whichever camera is
 * current. build() comes first: it creates the session, runs setupVideo() and setupAudio(), and
 * places the preview that flip() later mirrors. videoInput_ is the state the device controls
 * share. setupVideo() fills it and flip() replaces it, so focus, zoom, torch and position() follow
 * the camera in use and fall back to a default or do nothing while it is null. Focus and zoom
 * changes pass through changeDeviceProperty(), which holds the device's configuration lock around
 * them.
 */
#include "OvraClientKit/Chat/Tool/FekAVFoundation/KoxFekCaptureRig.h"

#include "OvraClientKit/Chat/Tool/kitUtils.h"
#include "platform/media/audio/AudioSession.h"
#include "platform/media/capture/CaptureAudioDataOutput.h"
#include "platform/media/capture/CaptureDevice.h"
#include "platform/media/capture/CaptureDeviceInput.h"
#include "platform/media/capture/CapturePreviewView.h"
#include "platform/media/capture/CaptureSession.h"
#include "platform/media/capture/CaptureStillImageOutput.h"
#include "platform/media/capture/CaptureVideoDataOutput.h"
#include "platform/ui/View.h"

namespace ovra {

namespace media = platform::media;

KoxFekCaptureRig::KoxFekCaptureRig() = default;
// Defined here because the header only forward-declares CaptureSession, and the unique_ptr needs
// the complete type to delete it.
KoxFekCaptureRig::~KoxFekCaptureRig() = default;

void KoxFekCaptureRig::build(platform::View& container, QSizeF screen, VideoSink video,
                             AudioSink audio) {
  session_ = std::make_unique<media::CaptureSession>();
  // A session that can't take the High preset keeps the one it was created with.
  if (session_->canSetSessionPreset(media::CaptureSessionPreset::High)) {
    session_->setSessionPreset(media::CaptureSessionPreset::High);
  }
  // Each setup step returns on its own when its device is missing, so without a camera the
  // microphone and the still output are still set up.
  setupVideo(std::move(video));
  setupAudio(std::move(audio));
  captureStillImageOutput_ = std::make_shared<media::CaptureStillImageOutput>();
  if (session_->canAddOutput(captureStillImageOutput_)) {
    session_->addOutput(captureStillImageOutput_);
  }
  auto preview = std::make_unique<media::CapturePreviewView>(QRectF(QPointF(0, 0), screen));
  preview->setVideoGravity(media::VideoGravity::ResizeAspect);
  preview->setSession(session_.get());
  // The preview takes no touches itself, which leaves taps to the views around it.
  preview->setUserInteractionEnabled(false);
  // Ownership moves to the container here. preview_ is a plain pointer and is valid only while the
  // container keeps the view.
  preview_ = container.addSubview(std::move(preview));
  // The loop of a recorded video plays with sound, whatever the voice recorder set before.
  (void)media::AudioSession::shared().setCategory(media::AudioSession::Category::Playback);
}

void KoxFekCaptureRig::setupVideo(VideoSink sink) {
  auto camera =
      media::CaptureDevice::device(media::MediaType::Video, media::CaptureDevicePosition::Back);
  if (!camera) {
    kitUtils::customLogWithFunction(__func__, __LINE__, "取得后置摄像头时出现问题.");
    return;
  }
  // Leaving here or above keeps videoInput_ and videoOutput_ null, and the sink is dropped without
  // ever being called.
  auto input = media::CaptureDeviceInput::make(camera);
  if (!input.ok()) {
    kitUtils::customLogWithFunction(
        __func__, __LINE__, "取得设备输入videoInput对象时出错，错误原因：" + input.error().message);
    return;
  }
  // Kept whether or not the session accepts it, so hasCamera() tells that an input could be made
  // for the camera.
  videoInput_ = *input;
  if (session_->canAddInput(videoInput_)) session_->addInput(videoInput_);
  videoOutput_ = std::make_shared<media::CaptureVideoDataOutput>();
  // Frames that arrive while the sink is still busy are dropped instead of queued, so a slow sink
  // builds up no backlog.
  videoOutput_->setAlwaysDiscardsLateVideoFrames(true);
  videoOutput_->setSampleBufferDelegate(std::move(sink), nullptr);
  if (session_->canAddOutput(videoOutput_)) session_->addOutput(videoOutput_);
}

void KoxFekCaptureRig::setupAudio(AudioSink sink) {
  auto input =
      media::CaptureDeviceInput::make(media::CaptureDevice::defaultDevice(media::MediaType::Audio));
  // On failure audioInput_ stays null, and hasMicrophone() is how a caller learns that a recording
  // will have no sound.
  if (!input.ok()) {
    kitUtils::customLogWithFunction(
        __func__, __LINE__, "取得设备输入audioInput对象时出错，错误原因：" + input.error().message);
    return;
  }
  audioInput_ = *input;
  if (session_->canAddInput(audioInput_)) session_->addInput(audioInput_);
  audioOutput_ = std::make_shared<media::CaptureAudioDataOutput>();
  audioOutput_->setSampleBufferDelegate(std::move(sink), nullptr);
  if (session_->canAddOutput(audioOutput_)) session_->addOutput(audioOutput_);
}

// Does nothing before build() or while the session already runs, so repeated calls are harmless.
void KoxFekCaptureRig::start() {
  if (session_ && !session_->isRunning()) session_->startRunning();
}

void KoxFekCaptureRig::stop() {
  if (session_ && session_->isRunning()) session_->stopRunning();
}

media::CaptureDevicePosition KoxFekCaptureRig::position() const {
  if (!videoInput_) return media::CaptureDevicePosition::Back;
  const auto p = videoInput_->device()->position();
  return p == media::CaptureDevicePosition::Unspecified ? media::CaptureDevicePosition::Back : p;
}

double KoxFekCaptureRig::maxZoom() const {
  return videoInput_ ? videoInput_->device()->videoMaxZoomFactor() : 1.0;
}

// Only a current Back camera leads to the front one. From the front, or with no camera at all, the
// target is Back, so a flip after a failed one tries the back camera again.
void KoxFekCaptureRig::flip() {
  const bool toFront =
      videoInput_ && videoInput_->device()->position() == media::CaptureDevicePosition::Back;
  const auto position =
      toFront ? media::CaptureDevicePosition::Front : media::CaptureDevicePosition::Back;
  auto input = media::CaptureDeviceInput::make(
      media::CaptureDevice::device(media::MediaType::Video, position));
  // Removing and adding between begin and commit makes the swap one change to the session. The old
  // input has to leave before canAddInput() is asked, or the answer would be given with the other
  // camera still attached.
  session_->beginConfiguration();
  if (videoInput_) session_->removeInput(videoInput_);
  videoInput_.reset();
  // If the new camera can't be added, videoInput_ stays null: hasCamera() turns false and the
  // device controls do nothing until a later flip succeeds.
  if (input.ok() && session_->canAddInput(*input)) {
    session_->addInput(*input);
    videoInput_ = *input;
  }
  session_->commitConfiguration();
  preview_->setMirrored(position == media::CaptureDevicePosition::Front);
}

// change runs before this returns, so it may capture locals of the caller by reference. It is not
// called at all when the result is false.
bool KoxFekCaptureRig::changeDeviceProperty(
    const std::function<void(media::CaptureDevice&)>& change) {
  if (!videoInput_) return false;
  media::CaptureDevice& device = *videoInput_->device();
  if (auto locked = device.lockForConfiguration(); !locked) {
    kitUtils::customLogWithFunction(
        __func__, __LINE__, "设置设备属性过程发生错误，错误信息：" + locked.error().message);
    return false;
  }
  change(device);
  device.unlockForConfiguration();
  return true;
}

// Each setting is tested by itself, so a camera without a focus point still gets its exposure
// point, and the reverse.
void KoxFekCaptureRig::focusAt(QPointF interest) {
  changeDeviceProperty([interest](media::CaptureDevice& device) {
    if (device.isFocusModeSupported(media::FocusMode::ContinuousAutoFocus)) {
      (void)device.setFocusMode(media::FocusMode::ContinuousAutoFocus);
    }
    if (device.isFocusPointOfInterestSupported()) (void)device.setFocusPointOfInterest(interest);
    if (device.isExposureModeSupported(media::ExposureMode::ContinuousAutoExposure)) {
      (void)device.setExposureMode(media::ExposureMode::ContinuousAutoExposure);
    }
    if (device.isExposurePointOfInterestSupported()) {
      (void)device.setExposurePointOfInterest(interest);
    }
  });
}

// factor is handed on as given; maxZoom() holds the upper limit for the current camera.
void KoxFekCaptureRig::rampZoom(double factor) {
  changeDeviceProperty(
      [factor](media::CaptureDevice& device) { (void)device.rampToVideoZoomFactor(factor, 10.0); });
}

void KoxFekCaptureRig::turnTorchOn(bool on) {
  // The input is tested first because the other two tests reach through it. A camera must have
  // both a torch and a flash, otherwise nothing changes.
  if (!videoInput_ || !videoInput_->device()->hasTorch() || !videoInput_->device()->hasFlash()) {
    kitUtils::consoleLog("当前设备没有闪光灯，不能提供手电筒功能");
    return;
  }
  media::CaptureDevice& device = *videoInput_->device();
  (void)device.lockForConfiguration();
  (void)device.setTorchMode(on ? media::TorchMode::On : media::TorchMode::Off);
  device.unlockForConfiguration();
}

}  // namespace ovra
