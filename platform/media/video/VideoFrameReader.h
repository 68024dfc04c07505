// Pictures out of a video: the frame shown at given times (stills, thumbnail strips), with or
// without the track's transform, and the whole track as BGRA frames paced on the main queue's
// clock (a silent in-row preview). Decoding runs on workers; results reach the main queue.
//
//   auto reader = VideoFrameReader::open(source);                 // blocking: use on a worker
//   auto still = (*reader)->frameAt(0, {.applyTransform = true});
//   VideoFrameReader::generateFrames(source, {0, 1, 2}, {}, onEach, onDone);   // main queue
//   auto preview = VideoFrameReader::playPaced(source, onFrame, onEnd);
//   preview->cancel();                                            // no frame after this
#pragma once

#include <QSize>
#include <functional>
#include <memory>
#include <vector>

#include "platform/media/MediaError.h"
#include "platform/media/video/MediaAsset.h"
#include "platform/media/video/MediaSource.h"
#include "platform/media/video/VideoTypes.h"

namespace ovra::platform::media {

namespace ffmpeg {
class VideoDecoder;
}

struct FrameOptions {
  // Turn the picture as the track's transform shows it (the frame's transform is then the
  // identity); otherwise the stored picture comes with the transform to apply.
  bool applyTransform = true;
  // Scale down to fit (keeping the aspect ratio), applied before the transform; invalid = none.
  QSize maximumSize{};
};

// A running asynchronous job (frame generation or paced playback) that can be stopped.
class FrameJob {
 public:
  virtual ~FrameJob() = default;
  // No callback of the job runs after this returns (on the main queue).
  virtual void cancel() = 0;
  virtual bool isFinished() const = 0;
};

class VideoFrameReader {
 public:
  static MediaExpected<std::unique_ptr<VideoFrameReader>> open(const MediaSource& source);
  ~VideoFrameReader();
  VideoFrameReader(const VideoFrameReader&) = delete;
  VideoFrameReader& operator=(const VideoFrameReader&) = delete;

  const MediaTrack& track() const;
  // The frame on screen at time (the last one starting at or before it; the first frame for
  // a time before it, the last for a time past the end). Blocking.
  MediaExpected<VideoFrame> frameAt(double time, const FrameOptions& options = {});
  // The next frame in presentation order; an error of kind NotFound at the end. Blocking.
  MediaExpected<VideoFrame> nextFrame(const FrameOptions& options = {});

  // frameAt() for each time, in order, on a worker: each(requestedTime, frame or error) runs on
  // the main queue per time, then done(). An unreadable source gives each time its error.
  static std::shared_ptr<FrameJob> generateFrames(
      MediaSource source, std::vector<double> times, FrameOptions options,
      std::function<void(double, MediaExpected<VideoFrame>)> each, std::function<void()> done);

  // Every frame once, stored orientation (not turned), each delivered on the main queue when
  // its time has come on the main queue's clock (the first at once); then ended(ok or why).
  // Keep the job: dropping it stops the playback like cancel().
  static std::shared_ptr<FrameJob> playPaced(MediaSource source,
                                             std::function<void(const VideoFrame&)> frame,
                                             std::function<void(MediaStatus)> ended);

 private:
  VideoFrameReader() = default;
  MediaExpected<VideoFrame> makeFrame(const FrameOptions& options);

  std::unique_ptr<ffmpeg::VideoDecoder> decoder_;
};

}  // namespace ovra::platform::media
