/*
 * Simulates a speaker by arithmetic on the queue's clock, with no timer of its own. An anchor
 * pairs a played count with the time it held, and settle() derives the present count from it
 * whenever a method asks. write() accepts frames up to the simulated buffer's capacity, while
 * pause(), resume() and stop() move the anchor so that only running time counts as playback.
 */
#include "platform/media/audio/RecordingAudioOutput.h"

#include <algorithm>
#include <utility>

namespace ovra::platform::media {

RecordingAudioOutput::RecordingAudioOutput(Duration bufferLength)
    : bufferLength_(std::max<Duration>(bufferLength, std::chrono::milliseconds(10))) {}

RecordingAudioOutput::~RecordingAudioOutput() { *alive_ = false; }

void RecordingAudioOutput::failNextStart(MediaError error) { startError_ = std::move(error); }

MediaStatus RecordingAudioOutput::start(const AudioFormat& format) {
  if (running_) return mediaError(MediaErrorKind::Refused, "audio output already running");
  if (!format.valid()) return mediaError(MediaErrorKind::Unsupported, "invalid audio format");
  // Checked after the arguments, so a refused or invalid start does not use up the injected error,
  // and a start that fails is not counted.
  if (startError_) return std::exchange(startError_, std::nullopt).value();
  ++starts_;
  queue_ = &MainQueue::current();
  format_ = format;
  recorded_.clear();
  written_ = 0;
  anchorPlayed_ = 0;
  anchorTime_ = queue_->now();
  running_ = true;
  paused_ = false;
  return {};
}

std::int64_t RecordingAudioOutput::capacity() const { return format_.framesIn(bufferLength_); }

std::int64_t RecordingAudioOutput::settle() const {
  if (!running_ || paused_) return anchorPlayed_;
  const TimePoint now = queue_->now();
  // At 8 kHz with 800 frames written at the start, 50 ms gives 400 played. At 150 ms the clock
  // reaches 1200, past what was written, so the anchor moves to 800 at that moment.
  const std::int64_t reached = anchorPlayed_ + format_.framesIn(now - anchorTime_);
  if (reached < written_) return reached;
  // Starved: what comes next starts playing when it is written.
  anchorPlayed_ = written_;
  anchorTime_ = now;
  return written_;
}

std::int64_t RecordingAudioOutput::write(const std::int16_t* samples, std::int64_t frames) {
  if (!running_ || frames <= 0 || samples == nullptr) return 0;
  // Settling before written_ grows matters after starvation: otherwise the idle time would count
  // as playback of the new frames.
  const std::int64_t played = settle();
  const std::int64_t take = std::min(frames, capacity() - (written_ - played));
  if (take <= 0) return 0;
  recorded_.insert(recorded_.end(), samples, samples + take * format_.channels);
  written_ += take;
  return take;
}

std::int64_t RecordingAudioOutput::freeFrames() const {
  if (!running_) return 0;
  return std::max<std::int64_t>(0, capacity() - queuedFrames());
}

std::int64_t RecordingAudioOutput::queuedFrames() const { return written_ - settle(); }

std::int64_t RecordingAudioOutput::playedFrames() const { return settle(); }

void RecordingAudioOutput::pause() {
  if (!running_ || paused_) return;
  // Must come before paused_ is set, because settle() returns the bare anchor while paused.
  anchorPlayed_ = settle();
  paused_ = true;
}

void RecordingAudioOutput::resume() {
  if (!running_ || !paused_) return;
  anchorTime_ = queue_->now();
  paused_ = false;
}

void RecordingAudioOutput::stop() {
  if (!running_) return;
  anchorPlayed_ = settle();
  // Drops the unplayed frames from the count, so queuedFrames() is 0 after a stop; recorded_ still
  // holds them.
  written_ = anchorPlayed_;
  running_ = false;
  paused_ = false;
}

void RecordingAudioOutput::setVolume(double volume) { volume_ = std::clamp(volume, 0.0, 1.0); }

void RecordingAudioOutput::fail(MediaError error) {
  if (!running_) return;
  stop();
  if (!onError_) return;
  queue_->post([alive = alive_, this, error = std::move(error)] {
    if (*alive && onError_) onError_(error);
  });
}

}  // namespace ovra::platform::media
