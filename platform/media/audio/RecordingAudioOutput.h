// The speaker where none exists, and the test double of every player: it "plays" on the
// main queue's clock (a 1 s clip ends 1 s of virtual time after it was written) and keeps
// every sample written, so a test can check what a player sent. Failures can be injected.
//
//   RecordingAudioOutput out;
//   out.start({8000, 1});  out.write(pcm.data(), 800);
//   queue.advance(100ms);  // out.playedFrames() == 800
#pragma once

#include <memory>
#include <optional>
#include <vector>

#include "platform/foundation/MainQueue.h"
#include "platform/media/audio/AudioOutput.h"

namespace ovra::platform::media {

class RecordingAudioOutput : public AudioOutput {
 public:
  // bufferLength: how much audio the device takes ahead of playback.
  explicit RecordingAudioOutput(Duration bufferLength = std::chrono::milliseconds(250));
  ~RecordingAudioOutput() override;

  // Every sample written since the last start, in order.
  const std::vector<std::int16_t>& recorded() const { return recorded_; }
  // The next start() fails with error (once).
  void failNextStart(MediaError error);
  // The device fails now: it stops and the error handler runs on the main queue.
  void fail(MediaError error);
  int startCount() const { return starts_; }

  std::string name() const override { return "Recording speaker"; }
  MediaStatus start(const AudioFormat& format) override;
  std::int64_t write(const std::int16_t* samples, std::int64_t frames) override;
  std::int64_t freeFrames() const override;
  std::int64_t queuedFrames() const override;
  std::int64_t playedFrames() const override;
  void pause() override;
  void resume() override;
  bool isPaused() const override { return paused_; }
  void stop() override;
  bool isRunning() const override { return running_; }
  void setVolume(double volume) override;
  double volume() const override { return volume_; }
  AudioFormat format() const override { return format_; }
  void setErrorHandler(ErrorHandler handler) override { onError_ = std::move(handler); }

 private:
  // Brings the played count up to the clock; playback starves when all is played.
  std::int64_t settle() const;
  std::int64_t capacity() const;

  Duration bufferLength_;
  AudioFormat format_;
  std::vector<std::int16_t> recorded_;
  std::optional<MediaError> startError_;
  ErrorHandler onError_;
  MainQueue* queue_ = nullptr;
  std::int64_t written_ = 0;
  mutable std::int64_t anchorPlayed_ = 0;
  mutable TimePoint anchorTime_{};
  double volume_ = 1.0;
  bool running_ = false;
  bool paused_ = false;
  int starts_ = 0;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace ovra::platform::media
