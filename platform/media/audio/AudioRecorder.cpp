/*
 * Captures 16-bit samples from an audio input and streams them into a WAV file. create() opens the
 * file and writes a header with size zero, record() starts the input, and take() receives each
 * chunk, updates the meters and queues the write. The sink is shared with the tasks on the serial
 * queue, so writes keep their order and outlive the recorder if need be. Every end of a started
 * recording, whether by stop(), device error, size cap or destruction, goes through finish(),
 * which queues the final header behind the pending writes and then posts the result to the main
 * queue.
 */
#include "platform/media/audio/AudioRecorder.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <utility>

#include "platform/foundation/Log.h"
#include "platform/foundation/Paths.h"
#include "platform/foundation/WorkerPool.h"
#include "platform/media/MediaLimits.h"
#include "platform/media/audio/AudioInput.h"
#include "platform/media/audio/WavFile.h"
#include "platform/media/device/MediaAuthorization.h"

namespace ovra::platform::media {

namespace {

// Loops because pwrite may write fewer bytes than asked: after 100 of 320 bytes it goes on with
// 220 at offset + 100. An interrupted call is retried; a return of zero counts as failure, so the
// loop cannot spin.
bool writeAll(int fd, const char* data, std::size_t size, off_t offset) {
  while (size > 0) {
    const ssize_t n = ::pwrite(fd, data, size, offset);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    data += n;
    size -= static_cast<std::size_t>(n);
    offset += n;
  }
  return true;
}

// Converts a linear fraction of full scale to decibels: 1.0 gives 0, 0.5 about -6.02. Zero is
// caught first because its logarithm is minus infinity, and very small fractions are held at
// kSilence.
float level(double fraction) {
  if (fraction <= 0) return AudioRecorder::kSilence;
  return std::max(AudioRecorder::kSilence, static_cast<float>(20 * std::log10(fraction)));
}

}  // namespace

// The open file; touched only on its serial queue once recording started.
struct AudioRecorder::Sink {
  int fd = -1;
  AudioFormat format;
  std::uint64_t dataBytes = 0;
  bool failed = false;

  // Closes the descriptor on paths that skip complete(), such as a failed header write in
  // create().
  ~Sink() {
    if (fd >= 0) ::close(fd);
  }
  void append(const std::vector<std::int16_t>& samples) {
    if (failed || fd < 0) return;
    const auto bytes = samples.size() * sizeof(std::int16_t);
    // The position comes from the byte count, not a file cursor: after 320 data bytes the next
    // chunk starts at kHeaderBytes + 320.
    const off_t at = static_cast<off_t>(WavFile::kHeaderBytes + dataBytes);
    if (!writeAll(fd, reinterpret_cast<const char*>(samples.data()), bytes, at)) failed = true;
    dataBytes += bytes;
  }
  // Writes the final sizes into the header and closes the file.
  bool complete() {
    if (fd < 0) return false;
    const std::string header = WavFile::header(format, static_cast<std::uint32_t>(dataBytes));
    if (!failed && !writeAll(fd, header.data(), header.size(), 0)) failed = true;
    // Success is reported only after fsync, so a write error the system had deferred can still
    // turn the result to false.
    if (!failed && ::fsync(fd) != 0) failed = true;
    ::close(fd);
    // Marks the sink as closed, so the destructor does not close the descriptor twice and a later
    // append() does nothing.
    fd = -1;
    return !failed;
  }
};

MediaExpected<std::unique_ptr<AudioRecorder>> AudioRecorder::create(
    const std::filesystem::path& path, const AudioFormat& format,
    std::unique_ptr<AudioInput> input) {
  if (!format.valid() || format.channels > MediaLimits::kMaxAudioChannels) {
    return mediaError(MediaErrorKind::Unsupported, "unsupported recording format");
  }
  auto sink = std::make_shared<Sink>();
  sink->format = format;
  // O_TRUNC drops any earlier content, O_NOFOLLOW makes a link at the path fail with ELOOP, and
  // mode 0600 lets only the owner read a newly created file.
  sink->fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (sink->fd < 0) {
    if (errno == ELOOP) return mediaError(MediaErrorKind::Refused, "recording path is a link");
    if (errno == ENOENT) return mediaError(MediaErrorKind::NotFound, "no folder for recording");
    return mediaError(MediaErrorKind::Io, "recording file not created");
  }
  // Reserves the header's place with a data size of zero; complete() overwrites the same bytes
  // once the size is known.
  const std::string header = WavFile::header(format, 0);
  if (!writeAll(sink->fd, header.data(), header.size(), 0)) {
    return mediaError(MediaErrorKind::Io, "recording file not written");
  }
  if (!input) input = AudioInput::makeDefault();
  return std::unique_ptr<AudioRecorder>(
      new AudioRecorder(path, format, std::move(input), std::move(sink)));
}

AudioRecorder::AudioRecorder(std::filesystem::path path, AudioFormat format,
                             std::unique_ptr<AudioInput> input, std::shared_ptr<Sink> sink)
    : path_(std::move(path)),
      format_(format),
      input_(std::move(input)),
      sink_(std::move(sink)),
      sinkQueue_(makeSerialQueue("ovra.media.recorder")),
      meters_(static_cast<std::size_t>(format.channels)) {}

AudioRecorder::~AudioRecorder() {
  *alive_ = false;
  // Clearing recording_ before stopping the input makes take() drop the last samples, and the
  // cleared alive_ flag keeps the handlers from running on a destroyed recorder. The file is still
  // completed.
  if (recording_) {
    recording_ = false;
    input_->stop();
    finish(std::nullopt);
  } else if (!stopped_) {
    // Never recorded: the header alone stays, as a valid empty file.
    sinkQueue_->async([sink = sink_] { sink->complete(); });
  }
}

MediaStatus AudioRecorder::record() {
  if (recording_ || stopped_) return mediaError(MediaErrorKind::Refused, "recorder already used");
  const auto status = MediaAuthorization::shared().status(MediaType::Audio);
  // Only Denied and Restricted block here; any other status goes on to start the input.
  if (status == AuthorizationStatus::Denied || status == AuthorizationStatus::Restricted) {
    return mediaError(MediaErrorKind::Denied, "microphone not authorised");
  }
  queue_ = &MainQueue::current();
  auto started = input_->start(
      format_, [this](const AudioChunk& chunk) { take(chunk); },
      [this, alive = alive_](const MediaError& error) {
        // The flag is shared by value, so it can be read even after the recorder is gone; only
        // then is it known whether this may be used.
        if (!*alive || !recording_) return;
        Log::warning("Audio", "recording stopped: " + error.message);
        recording_ = false;
        stopped_ = true;
        input_->stop();
        finish(error);
      });
  if (!started) return started;
  // Set only after a successful start, so a failed start leaves the recorder free to try record()
  // again.
  recording_ = true;
  return {};
}

void AudioRecorder::take(const AudioChunk& chunk) {
  if (!recording_ || chunk.format != format_) return;
  std::vector<std::int16_t> samples = chunk.samples;
  // Frames left before the PCM cap. With room for 100 frames, a chunk of 160 is cut to 100 and the
  // recording stops; a chunk of exactly 100 also counts as full.
  const std::int64_t room = MediaLimits::kMaxPcmBytes / format_.bytesPerFrame() - frames_;
  const bool full = chunk.frames() >= room;
  if (full)
    samples.resize(static_cast<std::size_t>(std::max<std::int64_t>(room, 0) * format_.channels));
  frames_ += static_cast<std::int64_t>(samples.size()) / format_.channels;
  if (metering_) {
    for (std::size_t i = 0; i < samples.size(); ++i) {
      // Samples are interleaved, so the index modulo the channel count picks the meter: in stereo,
      // samples 0, 2, 4 go to meter 0.
      Meter& m = meters_[i % meters_.size()];
      const int s = samples[i];
      m.sumSquares += double(s) * s;
      ++m.count;
      m.peak = std::max(m.peak, std::abs(s));
    }
  }
  sinkQueue_->async([sink = sink_, samples = std::move(samples)] { sink->append(samples); });
  // Runs after the write is queued, so the shortened chunk gets into the file before finish()
  // queues its completion.
  if (full) {
    Log::info("Audio", "recording reached its size cap");
    stop();
  }
}

void AudioRecorder::stop() {
  if (!recording_) return;
  input_->stop();           // delivers the last samples through take()
  if (!recording_) return;  // take() hit the cap and stopped already
  recording_ = false;
  stopped_ = true;
  finish(std::nullopt);
}

void AudioRecorder::finish(std::optional<MediaError> failure) {
  stopped_ = true;
  MainQueue* main = queue_ ? queue_ : &MainQueue::current();
  // The queue is serial, so complete() runs after every append() queued before it. The recorder
  // itself is touched only in the posted task, once alive is seen to be true.
  sinkQueue_->async([sink = sink_, main, alive = alive_, this, failure = std::move(failure)] {
    const bool written = sink->complete();
    main->post([alive, this, written, failure] {
      if (!*alive) return;
      if (!written || failure) {
        const MediaError error =
            failure ? *failure : mediaError(MediaErrorKind::Io, "recording file not written");
        if (onError_) onError_(error);
      }
      if (onFinished_) onFinished_(written && !failure);
    });
  });
}

double AudioRecorder::currentTime() const { return recording_ ? format_.secondsOf(frames_) : 0.0; }

void AudioRecorder::updateMeters() {
  if (!metering_) return;
  for (Meter& m : meters_) {
    // A channel with no new samples keeps its previous levels, which also avoids a division by
    // zero.
    if (m.count == 0) continue;
    // Root of the mean square over full scale: samples of constant size 16384 give about 0.5, so
    // -6.02 dB. The sums are then cleared to begin the next interval.
    m.average = level(std::sqrt(m.sumSquares / static_cast<double>(m.count)) / 32767.0);
    m.peakLevel = level(m.peak / 32767.0);
    m.sumSquares = 0;
    m.count = 0;
    m.peak = 0;
  }
}

float AudioRecorder::averagePower(int channel) const {
  if (channel < 0 || channel >= static_cast<int>(meters_.size())) return kSilence;
  return meters_[static_cast<std::size_t>(channel)].average;
}

float AudioRecorder::peakPower(int channel) const {
  if (channel < 0 || channel >= static_cast<int>(meters_.size())) return kSilence;
  return meters_[static_cast<std::size_t>(channel)].peakLevel;
}

MediaStatus AudioRecorder::deleteRecording() {
  if (recording_) return mediaError(MediaErrorKind::Refused, "recording in progress");
  if (!removeFile(path_)) return mediaError(MediaErrorKind::Io, "recording not removed");
  return {};
}

}  // namespace ovra::platform::media
