/*
 * Decodes a whole clip up front, then feeds it to an output from a repeating timer. pump() writes
 * as much as the output takes, and the position is derived from the output's count of played
 * frames added to startFrame_. That count begins again whenever the output restarts, so
 * startFrame_ and writtenSinceStart_ must be reset with it. Pausing keeps the output open and
 * these counters valid, while stopping or seeking closes it after the position or the remaining
 * loops have been read.
 */
#include "platform/media/audio/AudioPlayer.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "platform/foundation/Log.h"
#include "platform/media/MediaFileIo.h"
#include "platform/media/MediaLimits.h"
#include "platform/media/audio/AmrCodec.h"
#include "platform/media/audio/AudioOutput.h"
#include "platform/media/audio/WavFile.h"
#include "platform/media/video/MediaSource.h"
#include "platform/media/video/ffmpeg/AudioDecoder.h"

namespace ovra::platform::media {

namespace {

constexpr auto kPumpInterval = std::chrono::milliseconds(20);
// A WAV file may carry other chunks around its capped PCM.
constexpr std::int64_t kMaxClipFileBytes = MediaLimits::kMaxPcmBytes + (1 << 20);

// An ISO media file (MP4, M4A) starts with its "ftyp" box.
bool looksLikeIsoMedia(std::string_view bytes) {
  return bytes.size() >= 12 && bytes.substr(4, 4) == "ftyp";
}

// The first audio track of an MP4 (the service keeps voices as AAC in MP4), as 16-bit PCM.
MediaExpected<AudioClip> decodeIsoMedia(std::string_view bytes) {
  auto decoder = ffmpeg::AudioDecoder::open(MediaSource::bytes(std::string(bytes)));
  if (!decoder) return decoder.error();
  AudioClip clip;
  clip.format = (*decoder)->format();
  for (;;) {
    auto block = (*decoder)->decodeNext();
    if (!block) return block.error();
    if (!*block) break;
    const auto& samples = (*block)->samples;
    // Checked before the insert, so the clip never grows past the cap.
    const auto bytesAfter = (clip.samples.size() + samples.size()) * sizeof(std::int16_t);
    if (static_cast<std::int64_t>(bytesAfter) > MediaLimits::kMaxPcmBytes)
      return mediaError(MediaErrorKind::TooLarge, "the audio is too long");
    clip.samples.insert(clip.samples.end(), samples.begin(), samples.end());
  }
  if (clip.samples.empty()) return mediaError(MediaErrorKind::Corrupt, "the audio track is empty");
  return clip;
}

}  // namespace

MediaExpected<AudioClip> AudioPlayer::decode(std::string_view bytes) {
  if (WavFile::looksLikeWav(bytes)) return WavFile::decode(bytes);
  if (AmrCodec::looksLikeAmr(bytes)) return AmrCodec::decode(bytes);
  if (looksLikeIsoMedia(bytes)) return decodeIsoMedia(bytes);
  return mediaError(MediaErrorKind::Unsupported, "unsupported audio format");
}

MediaExpected<std::unique_ptr<AudioPlayer>> AudioPlayer::fromFile(
    const std::filesystem::path& path, std::unique_ptr<AudioOutput> output) {
  auto bytes = readMediaFile(path, kMaxClipFileBytes);
  if (!bytes) return bytes.error();
  return fromData(*bytes, std::move(output));
}

MediaExpected<std::unique_ptr<AudioPlayer>> AudioPlayer::fromData(
    std::string_view bytes, std::unique_ptr<AudioOutput> output) {
  auto clip = decode(bytes);
  if (!clip) return clip.error();
  // Made only after decoding succeeded, so a bad clip creates no default output.
  if (!output) output = AudioOutput::makeDefault();
  return std::unique_ptr<AudioPlayer>(new AudioPlayer(std::move(*clip), std::move(output)));
}

AudioPlayer::AudioPlayer(AudioClip clip, std::unique_ptr<AudioOutput> output)
    : clip_(std::move(clip)), output_(std::move(output)) {
  output_->setErrorHandler([this](const MediaError& error) { failed(error); });
}

AudioPlayer::~AudioPlayer() {
  // The handler captures this, so it is detached before stop() and cannot reach a half-destroyed
  // player.
  output_->setErrorHandler({});
  output_->stop();
}

bool AudioPlayer::startOutput() {
  // An output refuses a second start while running, so any earlier run is closed first.
  output_->stop();
  if (auto started = output_->start(clip_.format); !started) {
    failed(started.error());
    return false;
  }
  output_->setVolume(volume_);
  return true;
}

bool AudioPlayer::prepareToPlay() {
  if (output_->isRunning()) return true;
  return startOutput();
}

bool AudioPlayer::play() {
  if (playing_) return true;
  // Resuming leaves startFrame_ and writtenSinceStart_ alone, because the output's played count
  // carries on from before the pause.
  if (paused_) {
    output_->resume();
    paused_ = false;
  } else {
    if (!prepareToPlay()) return false;
    // Only a new run reloads the loop count. After a seek while paused, fresh_ is still false and
    // the loops left over are kept.
    if (fresh_) loopsLeft_ = loops_;
    startFrame_ = position_;
    writtenSinceStart_ = 0;
  }
  fresh_ = false;
  playing_ = true;
  // Fills the output at once instead of waiting for the first tick; the end is checked only from
  // the timer.
  pump(false);
  pump_ = MainQueue::current().every(kPumpInterval, [this] { pump(true); });
  return true;
}

void AudioPlayer::pause() {
  if (!playing_) return;
  pump_.cancel();
  position_ = livePosition();
  output_->pause();
  playing_ = false;
  paused_ = true;
}

void AudioPlayer::stop() {
  if (!playing_ && !paused_) return;
  pump_.cancel();
  // Must come before the output stops, since livePosition() needs a running output to work out the
  // place.
  position_ = livePosition();
  output_->stop();
  playing_ = false;
  paused_ = false;
  fresh_ = true;
}

double AudioPlayer::duration() const { return clip_.format.secondsOf(clip_.frames()); }

double AudioPlayer::currentTime() const {
  return clip_.format.secondsOf(playing_ ? livePosition() : position_);
}

std::int64_t AudioPlayer::livePosition() const {
  const std::int64_t frames = clip_.frames();
  if (frames == 0 || !output_->isRunning()) return position_;
  // Wraps over loops: in a 100-frame clip started at 80, 50 played frames give 130 % 100 = frame
  // 30.
  return (startFrame_ + output_->playedFrames()) % frames;
}

void AudioPlayer::settleLoops() {
  const std::int64_t frames = clip_.frames();
  if (loopsLeft_ <= 0 || frames == 0 || !output_->isRunning()) return;
  // Counts clip ends passed, not full lengths: with 100 frames, a start at 80 and 150 played, 230
  // / 100 = 2 are done, so 3 loops left become 1.
  const std::int64_t completed = (startFrame_ + output_->playedFrames()) / frames;
  loopsLeft_ = static_cast<int>(std::max<std::int64_t>(0, loopsLeft_ - completed));
}

void AudioPlayer::setCurrentTime(double seconds) {
  const double clamped = std::clamp(seconds, 0.0, duration());
  const auto frame = std::min(
      clip_.frames(), static_cast<std::int64_t>(std::llround(clamped * clip_.format.sampleRate)));
  const bool wasPlaying = playing_;
  if (playing_ || paused_) {
    // Reads the played count, so it has to run before the output is stopped.
    settleLoops();
    pump_.cancel();
    output_->stop();
    playing_ = false;
    paused_ = false;
  }
  position_ = frame;
  if (!wasPlaying) return;
  // Restart the output at the new place; the run of play-throughs goes on.
  if (!startOutput()) return;
  startFrame_ = position_;
  writtenSinceStart_ = 0;
  playing_ = true;
  pump(false);
  pump_ = MainQueue::current().every(kPumpInterval, [this] { pump(true); });
}

void AudioPlayer::setVolume(double volume) {
  volume_ = std::clamp(volume, 0.0, 1.0);
  output_->setVolume(volume_);
}

void AudioPlayer::pump(bool checkEnd) {
  if (!playing_) return;
  // Kept current, so a device that fails leaves the position where playback was.
  position_ = livePosition();
  const std::int64_t frames = clip_.frames();
  const bool endless = loopsLeft_ < 0;
  // The rest of the current pass plus the full loops: 100 frames started at 80 with 2 loops left
  // make 20 + 200 = 220 frames to write.
  const std::int64_t total = (frames - startFrame_) + std::max(loopsLeft_, 0) * frames;
  while ((endless || writtenSinceStart_ < total) && frames > 0) {
    const std::int64_t at = (startFrame_ + writtenSinceStart_) % frames;
    // A write stops at the clip's end because the samples are contiguous only up to there; the
    // next pass of the loop continues from frame 0.
    std::int64_t n = std::min(frames - at, output_->freeFrames());
    if (!endless) n = std::min(n, total - writtenSinceStart_);
    if (n <= 0) break;
    const std::int64_t taken = output_->write(clip_.samples.data() + at * clip_.format.channels, n);
    if (taken <= 0) break;
    writtenSinceStart_ += taken;
  }
  // Everything written is not yet everything heard. Waiting for an empty queue keeps the stop from
  // cutting off the tail.
  if (checkEnd && !endless && writtenSinceStart_ >= total && output_->queuedFrames() == 0) {
    finishPlaying();
  }
}

void AudioPlayer::finishPlaying() {
  pump_.cancel();
  output_->stop();
  playing_ = false;
  paused_ = false;
  fresh_ = true;
  position_ = 0;
  // The handler may destroy this player: nothing touches members after it.
  if (auto handler = onFinished_) handler(true);
}

void AudioPlayer::failed(const MediaError& error) {
  Log::warning("Audio", "playback stopped: " + error.message);
  // After a pause or during a seek position_ is already right, so it is refreshed only while
  // playing. If the output has stopped by now, this yields the value from the last pump().
  if (playing_) position_ = livePosition();
  pump_.cancel();
  output_->stop();
  playing_ = false;
  paused_ = false;
  fresh_ = true;
  if (auto handler = onError_) handler(error);
}

}  // namespace ovra::platform::media
