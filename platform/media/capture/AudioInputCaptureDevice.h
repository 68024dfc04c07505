// A microphone for capture sessions: any AudioInput (the system's default, or the synthetic
// tone where there is none) streaming PCM chunks to the session on the main queue.
#pragma once

#include <memory>

#include "platform/media/audio/AudioInput.h"
#include "platform/media/capture/CaptureDevice.h"

namespace ovra::platform::media {

class AudioInputCaptureDevice : public CaptureDevice {
 public:
  explicit AudioInputCaptureDevice(std::unique_ptr<AudioInput> input);
  ~AudioInputCaptureDevice() override;

  std::string uniqueId() const override { return "audio-input"; }
  std::string localizedName() const override { return input_->name(); }
  MediaType mediaType() const override { return MediaType::Audio; }

  MediaStatus startStreaming(const CaptureFormat& format, Sink sink) override;
  void stopStreaming() override;
  bool isStreaming() const override { return input_->isRunning(); }

  AudioInput& input() { return *input_; }

 private:
  std::unique_ptr<AudioInput> input_;
};

}  // namespace ovra::platform::media
