// The microphone where none exists: PCM made on the main queue's clock, so advancing the
// virtual clock by 1.5 s delivers 1.5 s of samples. A sine of a given pitch and level by
// default (silence at level 0), or samples from a generator; failures can be injected.
//
//   SyntheticAudioInput mic({.frequency = 1000, .amplitude = 1.0});   // full-scale sine
//   mic.start({8000, 1}, onData);   queue.advance(1500ms);   mic.stop();   // 12000 frames
#pragma once

#include <memory>
#include <optional>

#include "platform/foundation/MainQueue.h"
#include "platform/media/audio/AudioInput.h"

namespace ovra::platform::media {

class SyntheticAudioInput : public AudioInput {
 public:
  struct Signal {
    double frequency = 440;  // Hz
    double amplitude = 0.5;  // of full scale, 0..1
  };
  // Sample value of channel at frame (frames count from each start).
  using Generator = std::function<std::int16_t(std::int64_t frame, int channel)>;

  SyntheticAudioInput();
  explicit SyntheticAudioInput(Signal signal);
  ~SyntheticAudioInput() override;

  void setSignal(Signal signal);
  void setGenerator(Generator generator);
  // How often chunks are delivered while running (default 20 ms).
  void setChunkInterval(Duration interval);
  // The next start() fails with error (once).
  void failNextStart(MediaError error);
  // The device fails now: capture stops and onError runs on the main queue.
  void fail(MediaError error);
  // Starts so far (tests count restarts).
  int startCount() const { return starts_; }

  std::string name() const override { return "Synthetic microphone"; }
  MediaStatus start(const AudioFormat& format, DataHandler onData,
                    ErrorHandler onError = {}) override;
  void stop() override;
  bool isRunning() const override { return running_; }
  AudioFormat format() const override { return format_; }
  std::int64_t framesDelivered() const override { return delivered_; }

 private:
  void deliverDue();
  std::int16_t sample(std::int64_t frame, int channel) const;

  Signal signal_;
  Generator generator_;
  Duration interval_ = std::chrono::milliseconds(20);
  std::optional<MediaError> startError_;
  AudioFormat format_;
  DataHandler onData_;
  ErrorHandler onError_;
  MainQueue* queue_ = nullptr;
  TimePoint startTime_{};
  Timer timer_;
  std::int64_t delivered_ = 0;
  bool running_ = false;
  int starts_ = 0;
  // Posted work checks it, so nothing runs on a destroyed input.
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace ovra::platform::media
