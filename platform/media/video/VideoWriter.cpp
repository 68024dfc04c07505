/*
 * Encodes pictures and PCM audio into a new MP4 file on one serial queue. Calls check and change
 * the status under a mutex, then queue the work; tasks hold the shared state rather than the
 * writer, so they can outlive it. The order is startWriting(), startSession(), appends, then
 * finishWriting() or cancelWriting(). An append that returns ok has only been queued: a later
 * encoding error turns the status to Failed and shows in the next append or in the completion.
 */
#include "platform/media/video/VideoWriter.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <mutex>
#include <optional>

#include "platform/foundation/MainQueue.h"
#include "platform/foundation/WorkerPool.h"
#include "platform/media/video/ffmpeg/FfmpegSupport.h"
#include "platform/media/video/ffmpeg/Mp4Encoder.h"

extern "C" {
#include <libavutil/channel_layout.h>
}

namespace ovra::platform::media {

struct VideoWriter::State {
  mutable std::mutex mutex;
  Status status = Status::Unknown;
  MediaError error;
  bool finishing = false;
  bool fileCreated = false;
  std::optional<double> sessionStart;
  int pendingVideo = 0;
  int pendingAudio = 0;
  // Touched only on the queue (and by startWriting before any task exists).
  std::unique_ptr<ffmpeg::Mp4Encoder> encoder;
  std::string path;

  // Only a writer still writing can fail, so the first error is kept, and a cancel isn't
  // overwritten by the error of a task that was running at the time.
  void fail(MediaError e) {
    std::lock_guard lock(mutex);
    if (status != Status::Writing) return;
    status = Status::Failed;
    error = std::move(e);
  }
  bool writing() const {
    std::lock_guard lock(mutex);
    return status == Status::Writing;
  }
  // Deletes only a file this writer created. Clearing the flag makes a second call do nothing, as
  // when cancelling and finishing both clean up.
  void removeFile() {
    if (fileCreated) ::unlink(path.c_str());
    fileCreated = false;
  }
};

MediaExpected<std::shared_ptr<VideoWriter>> VideoWriter::create(std::string path,
                                                                VideoWriterSettings settings) {
  if (path.empty()) return mediaError(MediaErrorKind::NotFound, "no output path");
  struct stat st {};
  // lstat doesn't follow links, so a dangling link at the path also counts as an existing file.
  if (::lstat(path.c_str(), &st) == 0) {
    return mediaError(MediaErrorKind::Refused, "the output file exists already");
  }
  return std::shared_ptr<VideoWriter>(new VideoWriter(std::move(path), settings));
}

VideoWriter::VideoWriter(std::string path, VideoWriterSettings settings)
    : path_(std::move(path)),
      settings_(settings),
      state_(std::make_shared<State>()),
      queue_(makeSerialQueue("com.ovra.media.video-writer")) {
  state_->path = path_;
}

VideoWriter::~VideoWriter() {
  // Work still queued keeps the state alive; an unfinished file is dropped.
  bool unfinished = false;
  {
    std::lock_guard lock(state_->mutex);
    // A writer that is finishing is left alone: its queued task holds the state and completes the
    // file.
    unfinished = state_->status == Status::Writing && !state_->finishing;
  }
  if (unfinished) cancelWriting();
}

MediaStatus VideoWriter::startWriting() {
  State& s = *state_;
  {
    std::lock_guard lock(s.mutex);
    if (s.status != Status::Unknown) {
      return mediaError(MediaErrorKind::Refused, "the writer has started already");
    }
  }
  // O_EXCL: the file is ours or nothing is written, even if one appeared since create().
  const int fd = ::open(path_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0644);
  // A failure here is final, since startWriting() refuses once the status has left Unknown.
  // fileCreated is still false, so a file found at the path isn't deleted by a later cancel.
  if (fd < 0) {
    MediaError e = errno == EEXIST
                       ? mediaError(MediaErrorKind::Refused, "the output file exists already")
                       : mediaError(MediaErrorKind::Io, std::string("cannot create the movie "
                                                                    "file: ") +
                                                            std::strerror(errno));
    std::lock_guard lock(s.mutex);
    s.status = Status::Failed;
    s.error = e;
    return e;
  }
  ::close(fd);
  s.fileCreated = true;
  auto encoder = ffmpeg::Mp4Encoder::open(path_, settings_);
  std::lock_guard lock(s.mutex);
  if (!encoder) {
    s.removeFile();
    s.status = Status::Failed;
    s.error = encoder.error();
    return encoder.error();
  }
  s.encoder = std::move(*encoder);
  s.status = Status::Writing;
  return {};
}

void VideoWriter::startSession(double sourceTime) {
  std::lock_guard lock(state_->mutex);
  // The first call sets the origin and later ones are ignored; moving it would shift new media
  // against what is already queued.
  if (!state_->sessionStart) state_->sessionStart = sourceTime;
}

bool VideoWriter::isReadyForMoreVideo() const {
  std::lock_guard lock(state_->mutex);
  return state_->status == Status::Writing && !state_->finishing &&
         state_->pendingVideo < kMaxPendingVideo;
}

bool VideoWriter::isReadyForMoreAudio() const {
  std::lock_guard lock(state_->mutex);
  return state_->status == Status::Writing && !state_->finishing &&
         state_->pendingAudio < kMaxPendingAudio;
}

// The caller must hold the mutex, which is not recursive. The check and the raising of the pending
// count then share one lock, so two threads can't both take the last place.
MediaStatus VideoWriter::acceptAppend(bool video) const {
  const State& s = *state_;
  if (s.status != Status::Writing || s.finishing) {
    return s.status == Status::Failed ? s.error
                                      : mediaError(MediaErrorKind::Refused, "not writing");
  }
  if (!s.sessionStart) return mediaError(MediaErrorKind::Refused, "no session started");
  const bool full = video ? s.pendingVideo >= kMaxPendingVideo : s.pendingAudio >= kMaxPendingAudio;
  if (full) return mediaError(MediaErrorKind::Refused, "not ready for more media");
  return {};
}

MediaStatus VideoWriter::appendVideo(const QImage& picture, double time) {
  if (picture.isNull()) return mediaError(MediaErrorKind::Corrupt, "empty picture");
  double start = 0;
  {
    std::lock_guard lock(state_->mutex);
    if (auto s = acceptAppend(true); !s) return s;
    ++state_->pendingVideo;
    start = *state_->sessionStart;
  }
  auto state = state_;
  // Times become relative to the session: a picture at 13.0 in a session started at 12.5 is
  // encoded at 0.5. Capturing the QImage shares its pixels without a copy.
  queue_->async([state, picture, at = time - start] {
    // Tasks queued behind a failure or a cancel skip the encoding but still lower the count.
    if (state->writing() && state->encoder) {
      if (auto s = state->encoder->encodePicture(picture, at); !s) state->fail(s.error());
    }
    std::lock_guard lock(state->mutex);
    --state->pendingVideo;
  });
  return {};
}

MediaStatus VideoWriter::appendAudio(AudioChunk pcm) {
  if (!pcm.format.valid() || pcm.samples.empty()) {
    return mediaError(MediaErrorKind::Corrupt, "empty audio");
  }
  double start = 0;
  {
    std::lock_guard lock(state_->mutex);
    if (auto s = acceptAppend(false); !s) return s;
    ++state_->pendingAudio;
    start = *state_->sessionStart;
  }
  auto state = state_;
  queue_->async([state, pcm = std::move(pcm), start] {
    if (state->writing() && state->encoder) {
      AVChannelLayout layout{};
      av_channel_layout_default(&layout, pcm.format.channels);
      const auto* data = reinterpret_cast<const std::uint8_t*>(pcm.samples.data());
      // Audio carries a clock time, so a session with audio must start at a value in
      // clockSeconds() terms. S16 samples are interleaved, hence the single data pointer.
      auto s = state->encoder->encodeSamples(&data, static_cast<int>(pcm.frames()),
                                             AV_SAMPLE_FMT_S16, pcm.format.sampleRate, &layout,
                                             clockSeconds(pcm.time) - start);
      av_channel_layout_uninit(&layout);
      if (!s) state->fail(s.error());
    }
    std::lock_guard lock(state->mutex);
    --state->pendingAudio;
  });
  return {};
}

void VideoWriter::finishWriting(std::function<void(MediaStatus)> completion) {
  MainQueue* main = &MainQueue::current();
  auto state = state_;
  MediaStatus refused;
  {
    std::lock_guard lock(state->mutex);
    if (state->status != Status::Writing || state->finishing) {
      refused = state->status == Status::Failed
                    ? MediaStatus(state->error)
                    : MediaStatus(mediaError(MediaErrorKind::Refused, "not writing"));
    } else {
      // From here appends are refused, and the task queued below runs after all those accepted
      // before it.
      state->finishing = true;
    }
  }
  if (!refused) {
    if (completion) main->post([completion, refused] { completion(refused); });
    return;
  }
  queue_->async([state, main, completion = std::move(completion)] {
    MediaStatus result;
    {
      std::unique_lock lock(state->mutex);
      if (state->status != Status::Writing) result = state->error;
    }
    // Runs without the mutex, so status() and cancelWriting() don't wait for it. A writer that has
    // failed or was cancelled skips it.
    if (result && state->encoder) result = state->encoder->finish();
    state->encoder.reset();
    {
      std::lock_guard lock(state->mutex);
      // A cancel may have come in during finish(); it wins even if the file was written
      // completely, and the file is then removed.
      if (state->status == Status::Cancelled) {
        result = mediaError(MediaErrorKind::Cancelled, "writing was cancelled");
      } else if (result) {
        state->status = Status::Completed;
      } else {
        state->status = Status::Failed;
        state->error = result.error();
      }
    }
    if (!result) state->removeFile();
    if (completion) main->post([completion, result] { completion(result); });
  });
}

void VideoWriter::cancelWriting() {
  auto state = state_;
  {
    std::lock_guard lock(state->mutex);
    if (state->status == Status::Completed || state->status == Status::Cancelled) return;
    const bool started = state->status != Status::Unknown;
    state->status = Status::Cancelled;
    state->error = mediaError(MediaErrorKind::Cancelled, "writing was cancelled");
    // No file was created yet, so there is nothing to clean up; the Cancelled status makes a later
    // startWriting() refuse.
    if (!started) return;
  }
  queue_->async([state] {
    // Done on the queue, behind any running encode, because tasks there use the encoder without a
    // lock. The encoder goes before its file is deleted.
    state->encoder.reset();
    state->removeFile();
  });
}

VideoWriter::Status VideoWriter::status() const {
  std::lock_guard lock(state_->mutex);
  return state_->status;
}

MediaError VideoWriter::error() const {
  std::lock_guard lock(state_->mutex);
  return state_->error;
}

}  // namespace ovra::platform::media
