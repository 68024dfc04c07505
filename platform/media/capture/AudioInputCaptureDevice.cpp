/*
 * Bridges an AudioInput to the capture-device interface: the sink's audio and failure callbacks
 * are copied into the input's own, and both stopping and destruction end in input_->stop().
 */
#include "platform/media/capture/AudioInputCaptureDevice.h"

namespace ovra::platform::media {

AudioInputCaptureDevice::AudioInputCaptureDevice(std::unique_ptr<AudioInput> input)
    : input_(std::move(input)) {}

AudioInputCaptureDevice::~AudioInputCaptureDevice() { input_->stop(); }

MediaStatus AudioInputCaptureDevice::startStreaming(const CaptureFormat& format, Sink sink) {
  auto onData = sink.audio;
  auto onError = sink.failed;
  // The status of input_->start() goes straight back to the caller.
  return input_->start(
      format.audio,
      [onData](const AudioChunk& chunk) {
        if (onData) onData(chunk);
      },
      [onError](const MediaError& e) {
        if (onError) onError(e);
      });
}

void AudioInputCaptureDevice::stopStreaming() { input_->stop(); }

}  // namespace ovra::platform::media
