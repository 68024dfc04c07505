// The camera screen's capture side: one session with the back camera and the microphone, their
// data outputs, the still-picture output and the live preview, and the device controls the
// screen drives (flip, focus and exposure at a point, zoom, torch). Owned by the camera screen;
// main queue only, except the sinks, which run where the outputs deliver.
//
//   rig.build(container, screenSize, onVideoFrame, onAudioChunk);
//   rig.start();
//   rig.focusAt(rig.preview()->captureDevicePointOfInterestForPoint(tap));
#pragma once

#include <QPointF>
#include <QSizeF>
#include <functional>
#include <memory>

namespace ovra::platform {
class View;
namespace media {
class CaptureAudioDataOutput;
class CaptureDevice;
class CaptureDeviceInput;
class CapturePreviewView;
class CaptureSession;
class CaptureStillImageOutput;
class CaptureVideoDataOutput;
struct AudioChunk;
struct VideoFrame;
enum class CaptureDevicePosition;
}  // namespace media
}  // namespace ovra::platform

namespace ovra {

class KoxFekCaptureRig {
 public:
  using VideoSink = std::function<void(const platform::media::VideoFrame&)>;
  using AudioSink = std::function<void(const platform::media::AudioChunk&)>;

  KoxFekCaptureRig();
  ~KoxFekCaptureRig();
  KoxFekCaptureRig(const KoxFekCaptureRig&) = delete;
  KoxFekCaptureRig& operator=(const KoxFekCaptureRig&) = delete;

  // Makes the session with whatever inputs the device has (a missing one is logged and left
  // out) and puts its preview, screen-sized, into container.
  void build(platform::View& container, QSizeF screen, VideoSink video, AudioSink audio);
  void start();
  void stop();

  // Switches between the back and the front camera; the preview mirrors the front one.
  void flip();
  // Runs change on the current camera while it holds the device's configuration lock; false
  // (logged) without a camera or when the lock is refused.
  bool changeDeviceProperty(const std::function<void(platform::media::CaptureDevice&)>& change);
  // Continuous focus and exposure at a point of interest (device coordinates).
  void focusAt(QPointF interest);
  void rampZoom(double factor);
  void turnTorchOn(bool on);
  // The current camera's position; Back when it has none or there is no camera.
  platform::media::CaptureDevicePosition position() const;
  // The current camera's largest zoom; 1 without a camera.
  double maxZoom() const;

  bool hasCamera() const { return videoInput_ != nullptr; }
  bool hasMicrophone() const { return audioInput_ != nullptr; }
  platform::media::CaptureSession* session() const { return session_.get(); }
  platform::media::CapturePreviewView* preview() const { return preview_; }
  platform::media::CaptureVideoDataOutput* videoOutput() const { return videoOutput_.get(); }
  platform::media::CaptureStillImageOutput* stillOutput() const {
    return captureStillImageOutput_.get();
  }

 private:
  void setupVideo(VideoSink sink);
  void setupAudio(AudioSink sink);

  std::unique_ptr<platform::media::CaptureSession> session_;
  std::shared_ptr<platform::media::CaptureDeviceInput> videoInput_;
  std::shared_ptr<platform::media::CaptureDeviceInput> audioInput_;
  std::shared_ptr<platform::media::CaptureVideoDataOutput> videoOutput_;
  std::shared_ptr<platform::media::CaptureAudioDataOutput> audioOutput_;
  std::shared_ptr<platform::media::CaptureStillImageOutput> captureStillImageOutput_;
  platform::media::CapturePreviewView* preview_ = nullptr;  // owned by the container
};

}  // namespace ovra
