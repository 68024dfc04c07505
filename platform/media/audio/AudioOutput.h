// A speaker-like sink of PCM. write() never blocks: it takes what fits into the device's
// buffer and the caller comes back for the rest; playedFrames() is the audio clock that a
// player's position follows. Main queue only.
// Implementations: QtAudioOutput (the system's speaker), RecordingAudioOutput (plays on the
// main queue's clock and keeps every sample written, where no speaker exists and in tests).
//
//   auto out = AudioOutput::makeDefault();
//   out->start({8000, 1});
//   std::int64_t taken = out->write(pcm.data(), frames);   // keep the rest for later
//   double seconds = out->format().secondsOf(out->playedFrames());
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/media/MediaError.h"
#include "platform/media/audio/AudioFormat.h"

namespace ovra::platform::media {

class AudioOutput {
 public:
  using ErrorHandler = std::function<void(const MediaError&)>;
  using Factory = std::function<std::unique_ptr<AudioOutput>()>;

  virtual ~AudioOutput() = default;

  virtual std::string name() const = 0;
  // Opens the device for format; played and queued frames start at 0. Refuses a second
  // start while running.
  virtual MediaStatus start(const AudioFormat& format) = 0;
  // Queues up to frames interleaved frames; returns how many were taken (0 when full,
  // paused buffers still take data, stopped devices take none).
  [[nodiscard]] virtual std::int64_t write(const std::int16_t* samples, std::int64_t frames) = 0;
  // Frames write() would take now.
  virtual std::int64_t freeFrames() const = 0;
  // Written and not yet played.
  virtual std::int64_t queuedFrames() const = 0;
  // Played since start: the audio clock. Stands still while paused or starved.
  virtual std::int64_t playedFrames() const = 0;
  virtual void pause() = 0;
  virtual void resume() = 0;
  virtual bool isPaused() const = 0;
  // Drops what is queued and closes the device. No-op when idle.
  virtual void stop() = 0;
  virtual bool isRunning() const = 0;
  // 0 (silent) to 1 (full), clamped.
  virtual void setVolume(double volume) = 0;
  virtual double volume() const = 0;
  virtual AudioFormat format() const = 0;
  // Runs on the main queue when the device fails; the output is stopped by then.
  virtual void setErrorHandler(ErrorHandler handler) = 0;

  // The system's default speaker when there is one, else a RecordingAudioOutput; a factory
  // set with setDefaultFactory() wins.
  static std::unique_ptr<AudioOutput> makeDefault();
  // Replaces what makeDefault() makes (tests, hosts); an empty factory restores the default.
  static void setDefaultFactory(Factory factory);
  // True when a Qt application runs and it lists at least one audio output device.
  static bool hasSystemDevice();
};

}  // namespace ovra::platform::media
