// The camera where none exists (CI, tests): quadrant pictures with the frame number, back and
// front in different colours, made on the main queue's clock at the session's frame rate, so
// advancing virtual time by 2 s at 30 fps gives 60 frames. It has a torch and honours zoom.
#pragma once

#include <optional>

#include "platform/media/capture/CaptureDevice.h"
#include "platform/media/capture/SyntheticPicture.h"

namespace ovra::platform::media {

class SyntheticCaptureDevice : public CaptureDevice {
 public:
  explicit SyntheticCaptureDevice(CaptureDevicePosition position);
  ~SyntheticCaptureDevice() override;

  // The synthetic microphone: a tone on the main queue's clock.
  static std::shared_ptr<CaptureDevice> makeMicrophone();

  std::string uniqueId() const override;
  std::string localizedName() const override;
  MediaType mediaType() const override { return MediaType::Video; }
  CaptureDevicePosition position() const override { return position_; }
  bool hasTorch() const override { return position_ == CaptureDevicePosition::Back; }
  bool hasFlash() const override { return hasTorch(); }

  MediaStatus startStreaming(const CaptureFormat& format, Sink sink) override;
  void stopStreaming() override;
  bool isStreaming() const override { return timer_.isActive(); }

  // Shows picture (scaled to fill the stream's size, the middle kept) instead of the
  // quadrants, from the next frame on; a null picture goes back to the quadrants.
  void setPicture(const QImage& picture) { picture_ = picture; }

  // Frames made since the last start.
  std::int64_t framesProduced() const { return frame_; }
  // Tests: the configuration lock fails with error (as a camera another program configures
  // does); nullopt lets it be taken again.
  void setConfigurationLockRefusal(std::optional<MediaError> error) {
    lockRefusal_ = std::move(error);
  }
  const SyntheticPalette& palette() const { return palette_; }

 protected:
  MediaStatus configurationLockRefusal() const override {
    return lockRefusal_ ? MediaStatus(*lockRefusal_) : MediaStatus();
  }

 private:
  void produce();

  CaptureDevicePosition position_;
  SyntheticPalette palette_;
  QImage picture_;
  CaptureFormat format_;
  Sink sink_;
  Timer timer_;
  TimePoint start_{};
  std::int64_t frame_ = 0;
  std::optional<MediaError> lockRefusal_;
};

}  // namespace ovra::platform::media
