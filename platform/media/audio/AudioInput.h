// A microphone-like source of PCM. Chunks reach the caller on the main queue, whatever
// thread the device reads on; after stop() returns nothing more is delivered.
// Implementations: QtAudioInput (the system's microphone), SyntheticAudioInput (a tone on
// the main queue's clock, where no microphone exists and in tests).
//
//   auto mic = AudioInput::makeDefault();
//   mic->start({8000, 1}, [](const AudioChunk& c) { write(c.samples); },
//              [](const MediaError& e) { ... });
//   mic->stop();
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/media/MediaError.h"
#include "platform/media/audio/AudioFormat.h"

namespace ovra::platform::media {

class AudioInput {
 public:
  using DataHandler = std::function<void(const AudioChunk&)>;
  using ErrorHandler = std::function<void(const MediaError&)>;
  using Factory = std::function<std::unique_ptr<AudioInput>()>;

  virtual ~AudioInput() = default;

  // For logs and route descriptions; never empty.
  virtual std::string name() const = 0;
  // Starts capturing in format. onData runs on the main queue for each chunk of whole
  // frames; onError once if the device fails later, after which the input is stopped.
  // Refuses a second start while running.
  virtual MediaStatus start(const AudioFormat& format, DataHandler onData,
                            ErrorHandler onError = {}) = 0;
  // Delivers what was captured up to now (before returning), then stops. No-op when idle.
  virtual void stop() = 0;
  virtual bool isRunning() const = 0;
  // The format of the current or last capture.
  virtual AudioFormat format() const = 0;
  // Frames delivered since the last start.
  virtual std::int64_t framesDelivered() const = 0;

  // The system's default microphone when there is one, else a synthetic tone; a factory
  // set with setDefaultFactory() wins.
  static std::unique_ptr<AudioInput> makeDefault();
  // Replaces what makeDefault() makes (tests, hosts); an empty factory restores the default.
  static void setDefaultFactory(Factory factory);
  // True when a Qt application runs and it lists at least one audio input device.
  static bool hasSystemDevice();
};

}  // namespace ovra::platform::media
