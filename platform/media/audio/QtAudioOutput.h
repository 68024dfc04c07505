// The system's default speaker through Qt Multimedia's QAudioSink in push mode. Plays the
// asked format when the device offers it, else converts to the device's own. Needs a
// running Qt application whose thread is the main queue's (QtMainQueue).
#pragma once

#include <memory>

#include "platform/media/audio/AudioOutput.h"

namespace ovra::platform::media {

class QtAudioOutput : public AudioOutput {
 public:
  QtAudioOutput();
  ~QtAudioOutput() override;

  std::string name() const override;
  MediaStatus start(const AudioFormat& format) override;
  std::int64_t write(const std::int16_t* samples, std::int64_t frames) override;
  std::int64_t freeFrames() const override;
  std::int64_t queuedFrames() const override;
  std::int64_t playedFrames() const override;
  void pause() override;
  void resume() override;
  bool isPaused() const override;
  void stop() override;
  bool isRunning() const override;
  void setVolume(double volume) override;
  double volume() const override;
  AudioFormat format() const override;
  void setErrorHandler(ErrorHandler handler) override;

  // Whether Qt lists any output device (false without a Qt application).
  static bool deviceAvailable();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace ovra::platform::media
