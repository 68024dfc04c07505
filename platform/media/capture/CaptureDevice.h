// A camera or microphone as a capture session uses it: its
// position, the settings changed under a configuration lock (torch, focus and exposure points,
// zoom), and the stream a session starts. Cameras apply the zoom by cropping the centre of each
// picture and scaling it back. Frames and PCM reach the session on the main queue.
// Discovery: V4L2 cameras when the machine has any (the first reports as back), else the two
// synthetic ones; the microphone is AudioInput::makeDefault()'s.
//
//   auto camera = CaptureDevice::device(MediaType::Video, CaptureDevicePosition::Back);
//   if (auto locked = camera->lockForConfiguration()) { camera->rampToVideoZoomFactor(2, 10);
//   camera->unlockForConfiguration(); }
#pragma once

#include <QPointF>
#include <QSize>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/foundation/MainQueue.h"
#include "platform/media/MediaError.h"
#include "platform/media/audio/AudioFormat.h"
#include "platform/media/device/MediaAuthorization.h"
#include "platform/media/video/VideoTypes.h"

namespace ovra::platform::media {

// The platform's values.
enum class CaptureDevicePosition { Unspecified = 0, Back = 1, Front = 2 };
enum class TorchMode { Off = 0, On = 1, Auto = 2 };
enum class FocusMode { Locked = 0, AutoFocus = 1, ContinuousAutoFocus = 2 };
enum class ExposureMode { Locked = 0, AutoExpose = 1, ContinuousAutoExposure = 2 };

// What a session asks a device to stream.
struct CaptureFormat {
  QSize videoSize{640, 480};
  int frameRate = 30;
  AudioFormat audio{44100, 1};
};

class CaptureDevice {
 public:
  // Where a streaming device sends its media; called on the main queue.
  struct Sink {
    std::function<void(const VideoFrame&)> video;
    std::function<void(const AudioChunk&)> audio;
    std::function<void(const MediaError&)> failed;
  };
  using Provider = std::function<std::vector<std::shared_ptr<CaptureDevice>>()>;

  virtual ~CaptureDevice();

  virtual std::string uniqueId() const = 0;
  virtual std::string localizedName() const = 0;
  virtual MediaType mediaType() const = 0;
  virtual CaptureDevicePosition position() const { return CaptureDevicePosition::Unspecified; }

  // --- Configuration (setters need the lock; they fail without it) ------------------------
  // Takes the lock; fails with the device's reason when it cannot be configured now.
  MediaStatus lockForConfiguration();
  void unlockForConfiguration();
  bool isLockedForConfiguration() const { return locked_; }

  virtual bool hasTorch() const { return false; }
  virtual bool hasFlash() const { return false; }
  TorchMode torchMode() const { return torch_; }
  MediaStatus setTorchMode(TorchMode mode);

  virtual bool isFocusModeSupported(FocusMode mode) const;
  FocusMode focusMode() const { return focusMode_; }
  MediaStatus setFocusMode(FocusMode mode);
  virtual bool isFocusPointOfInterestSupported() const { return mediaType() == MediaType::Video; }
  // (0, 0) top left to (1, 1) bottom right of the unrotated picture.
  QPointF focusPointOfInterest() const { return focusPoint_; }
  MediaStatus setFocusPointOfInterest(QPointF point);

  virtual bool isExposureModeSupported(ExposureMode mode) const;
  ExposureMode exposureMode() const { return exposureMode_; }
  MediaStatus setExposureMode(ExposureMode mode);
  virtual bool isExposurePointOfInterestSupported() const {
    return mediaType() == MediaType::Video;
  }
  QPointF exposurePointOfInterest() const { return exposurePoint_; }
  MediaStatus setExposurePointOfInterest(QPointF point);

  // 1 = the whole picture; a factor f shows its centre 1/f.
  virtual double videoMaxZoomFactor() const { return mediaType() == MediaType::Video ? 16 : 1; }
  double videoZoomFactor() const { return zoom_; }
  MediaStatus setVideoZoomFactor(double factor);
  // Moves the zoom there on the main queue's clock at rate (powers of two per second).
  MediaStatus rampToVideoZoomFactor(double factor, double rate);
  bool isRampingVideoZoom() const { return ramp_.isActive(); }

  // --- Streaming (the session's) -----------------------------------------------------------
  virtual MediaStatus startStreaming(const CaptureFormat& format, Sink sink) = 0;
  virtual void stopStreaming() = 0;
  virtual bool isStreaming() const = 0;

  // --- Discovery ----------------------------------------------------------------------------
  static std::vector<std::shared_ptr<CaptureDevice>> devices(MediaType type);
  static std::shared_ptr<CaptureDevice> defaultDevice(MediaType type);
  // The first device of type at position, or nullptr.
  static std::shared_ptr<CaptureDevice> device(MediaType type, CaptureDevicePosition position);
  // Replaces discovery (hosts, tests); an empty provider restores it.
  static void setDeviceProvider(Provider provider);

 protected:
  // full with the current zoom applied: its centre 1/zoom scaled back to full's size.
  QImage applyZoom(const QImage& full) const;
  // Why the configuration lock cannot be taken now (ok: it can).
  virtual MediaStatus configurationLockRefusal() const { return {}; }

 private:
  MediaStatus requireLock() const;

  bool locked_ = false;
  TorchMode torch_ = TorchMode::Off;
  FocusMode focusMode_ = FocusMode::ContinuousAutoFocus;
  QPointF focusPoint_{0.5, 0.5};
  ExposureMode exposureMode_ = ExposureMode::ContinuousAutoExposure;
  QPointF exposurePoint_{0.5, 0.5};
  double zoom_ = 1;
  Timer ramp_;
};

}  // namespace ovra::platform::media
