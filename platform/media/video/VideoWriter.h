// Writes pictures and PCM into a new MP4 file (H.264 + AAC), as a camera recording or a
// generated clip does. Appends are accepted from any thread and encoded in order on the
// writer's own serial queue; isReadyForMore...() turns false while too much waits, so a live
// source drops frames instead of piling them up. The finish completion runs on the main queue.
//
//   auto writer = VideoWriter::create(path, settings);      // refuses an existing file
//   (*writer)->startWriting();  (*writer)->startSession(firstFrameTime);
//   if ((*writer)->isReadyForMoreVideo()) (*writer)->appendVideo(picture, time);
//   (*writer)->finishWriting([](MediaStatus s) { ... });     // main queue
#pragma once

#include <QImage>
#include <functional>
#include <memory>
#include <string>

#include "platform/media/MediaError.h"
#include "platform/media/audio/AudioFormat.h"
#include "platform/media/video/VideoTypes.h"
#include "platform/media/video/VideoWriterSettings.h"

namespace ovra::platform {
class DispatchQueue;
}

namespace ovra::platform::media {

class VideoWriter : public std::enable_shared_from_this<VideoWriter> {
 public:
  enum class Status { Unknown, Writing, Completed, Failed, Cancelled };

  // Pictures or PCM blocks waiting for the encoder before isReadyForMore...() says no.
  static constexpr int kMaxPendingVideo = 6;
  static constexpr int kMaxPendingAudio = 32;

  // A writer for a file that does not exist yet (Refused otherwise). Nothing is written
  // until startWriting().
  static MediaExpected<std::shared_ptr<VideoWriter>> create(std::string path,
                                                            VideoWriterSettings settings);
  ~VideoWriter();
  VideoWriter(const VideoWriter&) = delete;
  VideoWriter& operator=(const VideoWriter&) = delete;

  const std::string& path() const { return path_; }
  const VideoWriterSettings& settings() const { return settings_; }

  // Creates the file and opens the encoders (synchronously). Failure sets status Failed.
  MediaStatus startWriting();
  // Source time that becomes time 0 of the file; media before it is dropped. Called once,
  // after startWriting() and before the first append.
  void startSession(double sourceTime);

  bool isReadyForMoreVideo() const;
  bool isReadyForMoreAudio() const;
  // time is the source time (same clock as startSession). Refused when not writing or not
  // ready; an encoding failure shows later as status Failed.
  MediaStatus appendVideo(const QImage& picture, double time);
  // The chunk's time (main-queue clock, see clockSeconds) is its source time.
  MediaStatus appendAudio(AudioChunk chunk);

  // Encodes what is pending, writes the trailer and closes the file; completion(ok or why)
  // runs once on the main queue. A failed file is deleted.
  void finishWriting(std::function<void(MediaStatus)> completion);
  // Drops pending media and deletes the file.
  void cancelWriting();

  Status status() const;
  MediaError error() const;

 private:
  struct State;
  VideoWriter(std::string path, VideoWriterSettings settings);
  MediaStatus acceptAppend(bool video) const;

  std::string path_;
  VideoWriterSettings settings_;
  std::shared_ptr<State> state_;
  // Not in State: queued work holds the state, and a state holding its queue would keep both
  // alive until that work ran.
  std::shared_ptr<DispatchQueue> queue_;
};

}  // namespace ovra::platform::media
