/*
 * Writes a session's pictures and sound to a movie file. startRecording() only checks and arms the
 * recording; the first picture makes begin() create the writer, because size, rate and transform
 * come from that frame. recording_ says that media is wanted, started_ that writer_ exists and
 * runs. An ending goes either through end(), which posts the result, or through the writer's
 * finishWriting() callback, and both take finished_ out of the member first.
 */
#include "platform/media/capture/CaptureMovieFileOutput.h"

#include <sys/stat.h>

#include <algorithm>
#include <cmath>

#include "platform/foundation/MainQueue.h"
#include "platform/media/capture/CaptureSession.h"
#include "platform/media/video/VideoWriter.h"

namespace ovra::platform::media {

CaptureMovieFileOutput::CaptureMovieFileOutput() = default;

CaptureMovieFileOutput::~CaptureMovieFileOutput() {
  // A writer already finishing after stopRecording() is left alone, as recording_ is false by
  // then.
  if (writer_ && recording_) writer_->cancelWriting();
}

void CaptureMovieFileOutput::startRecording(const std::string& path, Finished finished) {
  MediaError refusal;
  struct stat st {};
  if (recording_) {
    refusal = mediaError(MediaErrorKind::Refused, "a recording is under way");
  } else if (!session_ || !session_->isRunning() || !connection(MediaType::Video)) {
    refusal = mediaError(MediaErrorKind::DeviceFailure, "no running camera to record");
  } else if (path.empty() || ::lstat(path.c_str(), &st) == 0) {
    // An empty path gets this error too. lstat does not follow links, so even a link to a missing
    // target counts as existing.
    refusal = mediaError(MediaErrorKind::Refused, "the movie file exists already");
  }
  if (refusal.kind != MediaErrorKind::None) {
    // Uses the caller's callback, not finished_, so a refused second start leaves the recording
    // under way untouched. Posting makes the callback run after startRecording() has returned.
    MainQueue::current().post([finished = std::move(finished), path, refusal] {
      if (finished) finished(path, refusal);
    });
    return;
  }
  path_ = path;
  finished_ = std::move(finished);
  writer_.reset();
  recording_ = true;
  started_ = false;
  firstTime_ = lastTime_ = 0;
}

void CaptureMovieFileOutput::begin(const VideoFrame& first) {
  VideoWriterSettings s;
  s.width = first.image.width();
  s.height = first.image.height();
  // A duration of 1/30 s gives 30, one of 1 ms is held to 120, and an unknown duration of 0 falls
  // back to 30.
  const int fps = first.duration > 0
                      ? std::clamp(static_cast<int>(std::lround(1 / first.duration)), 1, 120)
                      : 30;
  s.expectedFrameRate = fps;
  s.maxKeyFrameInterval = fps;
  // 0.15 bits per pixel: 640 × 480 at 30 fps gives 1,382,400 bit/s, while 160 × 120 would give
  // 86,400 and is raised to the floor of 200,000.
  s.averageBitRate = std::max<std::int64_t>(
      200'000, static_cast<std::int64_t>(static_cast<double>(s.width) * s.height * fps * 0.15));
  s.profile = H264Profile::Main;
  s.transform = first.transform;
  s.expectsMediaDataInRealTime = true;
  s.optimizeForNetworkUse = true;
  s.hasAudio = connection(MediaType::Audio) != nullptr;
  const AudioFormat audio = session_->format().audio;
  s.audioSampleRate = audio.sampleRate;
  s.audioChannels = audio.channels;
  auto writer = VideoWriter::create(path_, s);
  if (!writer) {
    end(writer.error());
    return;
  }
  if (auto started = (*writer)->startWriting(); !started) {
    end(started.error());
    return;
  }
  (*writer)->startSession(first.time);
  // Set only after a successful start, so started_ guarantees a usable writer_ to the handlers.
  writer_ = *writer;
  started_ = true;
  firstTime_ = lastTime_ = first.time;
}

void CaptureMovieFileOutput::handleVideo(const VideoFrame& frame) {
  if (!recording_) return;
  if (!started_) {
    begin(frame);
    // begin() failed and has already reported the error through end().
    if (!started_) return;
  }
  // A live source does not wait: a picture the encoder cannot take now is dropped.
  if (writer_->isReadyForMoreVideo()) (void)writer_->appendVideo(frame.image, frame.time);
  // Moves on even when the picture was dropped, so recordedDuration() follows the source's clock
  // rather than the count of pictures written.
  lastTime_ = frame.time + frame.duration;
  if (writer_->status() == VideoWriter::Status::Failed) {
    recording_ = false;
    writer_->cancelWriting();
    end(writer_->error());
    return;
  }
  // Checked after appending, so the picture that reaches the limit is still offered to the file.
  if (maxDuration_ > 0 && recordedDuration() >= maxDuration_) stopRecording();
}

void CaptureMovieFileOutput::handleAudio(const AudioChunk& chunk) {
  // started_ must be tested before writer_, which is null until the first picture.
  if (!recording_ || !started_ || !writer_->isReadyForMoreAudio()) return;
  (void)writer_->appendAudio(chunk);
}

void CaptureMovieFileOutput::stopRecording() {
  if (!recording_) return;
  // Cleared first, so media arriving while the writer finishes is ignored.
  recording_ = false;
  if (!started_) {
    // No picture came, so there is no writer to finish.
    end(mediaError(MediaErrorKind::DeviceFailure, "nothing was recorded"));
    return;
  }
  auto finished = std::move(finished_);
  finished_ = nullptr;
  writer_->finishWriting([finished = std::move(finished), path = path_](MediaStatus s) {
    if (finished) finished(path, s);
  });
}

void CaptureMovieFileOutput::end(MediaStatus status) {
  recording_ = false;
  auto finished = std::move(finished_);
  finished_ = nullptr;
  MainQueue::current().post([finished = std::move(finished), path = path_, status] {
    if (finished) finished(path, status);
  });
}

// Closes the file properly when the session ends; does nothing if no recording is under way.
void CaptureMovieFileOutput::sessionStopped() { stopRecording(); }

}  // namespace ovra::platform::media
