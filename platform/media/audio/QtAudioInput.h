// The system's default microphone through Qt Multimedia's QAudioSource. Captures in the
// asked format when the device offers it, else in the device's own and converts. Needs a
// running Qt application whose thread is the main queue's (QtMainQueue).
#pragma once

#include <memory>

#include "platform/media/audio/AudioInput.h"

namespace ovra::platform::media {

class QtAudioInput : public AudioInput {
 public:
  QtAudioInput();
  ~QtAudioInput() override;

  std::string name() const override;
  MediaStatus start(const AudioFormat& format, DataHandler onData,
                    ErrorHandler onError = {}) override;
  void stop() override;
  bool isRunning() const override;
  AudioFormat format() const override;
  std::int64_t framesDelivered() const override;

  // Whether Qt lists any input device (false without a Qt application).
  static bool deviceAvailable();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace ovra::platform::media
