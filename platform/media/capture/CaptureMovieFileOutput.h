// Records the session into an MP4 file (H.264 + AAC) through VideoWriter (a movie
// file output): the file starts with the first camera picture after startRecording, sound
// before that is dropped, the video connection's orientation becomes the track's transform.
// The end callback runs once per recording on the main queue, with the path and how it ended.
//
//   movie->startRecording(path, [](const std::string& path, MediaStatus s) { ... });
//   movie->stopRecording();
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/media/MediaError.h"
#include "platform/media/capture/CaptureOutput.h"

namespace ovra::platform::media {

class VideoWriter;

class CaptureMovieFileOutput : public CaptureOutput {
 public:
  using Finished = std::function<void(const std::string& path, MediaStatus status)>;

  CaptureMovieFileOutput();
  ~CaptureMovieFileOutput() override;

  bool acceptsMediaType(MediaType) const override { return true; }
  // A path that exists already, or no running session with a camera, ends the recording at
  // once with its error.
  void startRecording(const std::string& path, Finished finished);
  void stopRecording();
  bool isRecording() const { return recording_; }
  // Seconds of picture written so far.
  double recordedDuration() const { return lastTime_ - firstTime_; }
  // Stops by itself after this long (0: no limit).
  void setMaxRecordedDuration(double seconds) { maxDuration_ = seconds; }

 protected:
  void handleVideo(const VideoFrame& frame) override;
  void handleAudio(const AudioChunk& chunk) override;
  void sessionStopped() override;

 private:
  void begin(const VideoFrame& first);
  void end(MediaStatus status);

  std::string path_;
  Finished finished_;
  std::shared_ptr<VideoWriter> writer_;
  bool recording_ = false;
  bool started_ = false;
  double firstTime_ = 0;
  double lastTime_ = 0;
  double maxDuration_ = 0;
};

}  // namespace ovra::platform::media
