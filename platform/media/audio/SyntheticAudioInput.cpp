/*
 * Produces microphone chunks from a sine or a generator, paced by a repeating timer on the main
 * queue. Each tick calls deliverDue(), which compares the time since start with the frames already
 * delivered and hands over the difference as one chunk. stop() flushes the remainder first, while
 * fail() drops it and posts the error.
 */
#include "platform/media/audio/SyntheticAudioInput.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <utility>

namespace ovra::platform::media {

SyntheticAudioInput::SyntheticAudioInput() : SyntheticAudioInput(Signal{}) {}

SyntheticAudioInput::SyntheticAudioInput(Signal signal) : signal_(signal) {}

SyntheticAudioInput::~SyntheticAudioInput() { *alive_ = false; }

void SyntheticAudioInput::setSignal(Signal signal) {
  // Also removes any generator, which would otherwise take precedence over the sine in sample().
  signal_ = signal;
  generator_ = {};
}

void SyntheticAudioInput::setGenerator(Generator generator) { generator_ = std::move(generator); }

void SyntheticAudioInput::setChunkInterval(Duration interval) {
  // A running timer keeps its interval; the new one applies from the next start().
  interval_ = std::max<Duration>(interval, std::chrono::milliseconds(1));
}

void SyntheticAudioInput::failNextStart(MediaError error) { startError_ = std::move(error); }

MediaStatus SyntheticAudioInput::start(const AudioFormat& format, DataHandler onData,
                                       ErrorHandler onError) {
  if (running_) return mediaError(MediaErrorKind::Refused, "audio input already running");
  if (!format.valid()) return mediaError(MediaErrorKind::Unsupported, "invalid audio format");
  if (startError_) return std::exchange(startError_, std::nullopt).value();
  ++starts_;
  format_ = format;
  onData_ = std::move(onData);
  onError_ = std::move(onError);
  queue_ = &MainQueue::current();
  startTime_ = queue_->now();
  delivered_ = 0;
  running_ = true;
  timer_ = queue_->every(interval_, [this] { deliverDue(); });
  return {};
}

void SyntheticAudioInput::stop() {
  if (!running_) return;
  // Delivers the frames since the last tick. It must run while running_ and onData_ are still set.
  deliverDue();
  timer_.cancel();
  running_ = false;
  onData_ = {};
  onError_ = {};
}

void SyntheticAudioInput::fail(MediaError error) {
  if (!running_) return;
  timer_.cancel();
  running_ = false;
  onData_ = {};
  // Moved out of the member, so the posted call keeps this run's handler even if a new start()
  // installs another first.
  auto handler = std::exchange(onError_, {});
  if (!handler) return;
  queue_->post([alive = alive_, handler = std::move(handler), error = std::move(error)] {
    if (*alive) handler(error);
  });
}

void SyntheticAudioInput::deliverDue() {
  if (!running_) return;
  // Measured from the start and not per tick, so late ticks lose no frames. At 8 kHz a tick at 20
  // ms delivers frames 0 to 159, and one at 50 ms delivers 160 to 399.
  const std::int64_t due = format_.framesIn(queue_->now() - startTime_);
  if (due <= delivered_) return;
  AudioChunk chunk;
  chunk.format = format_;
  chunk.firstFrame = delivered_;
  chunk.time = startTime_ + format_.durationOf(delivered_);
  chunk.samples.reserve(static_cast<std::size_t>((due - delivered_) * format_.channels));
  for (std::int64_t frame = delivered_; frame < due; ++frame) {
    for (int channel = 0; channel < format_.channels; ++channel) {
      chunk.samples.push_back(sample(frame, channel));
    }
  }
  // Updated before the handler runs, so a stop() from inside it does not deliver the same frames
  // again.
  delivered_ = due;
  // A handler may stop the input; keep a copy so it outlives its own reset.
  auto handler = onData_;
  if (handler) handler(chunk);
}

std::int16_t SyntheticAudioInput::sample(std::int64_t frame, int channel) const {
  if (generator_) return generator_(frame, channel);
  // The clamp keeps the result within int16. A 1000 Hz sine at 8 kHz and level 1 reaches its peak,
  // 32767, at frame 2; each channel gets the same value.
  const double amplitude = std::clamp(signal_.amplitude, 0.0, 1.0);
  const double phase =
      2 * std::numbers::pi * signal_.frequency * static_cast<double>(frame) / format_.sampleRate;
  return static_cast<std::int16_t>(std::lround(amplitude * 32767.0 * std::sin(phase)));
}

}  // namespace ovra::platform::media
