/*
 * Runs one paced decode and passes its frames to videoBlock until the job ends or cancel is
 * called. Three flags steer it: started_ allows a single start, cancelled_ stops frames and the
 * completion, and finished_ lets finish act once. An object therefore serves one preview and is
 * not restarted.
 */
#include "OvraClientKit/Chat/Tool/operationVideoPlay/VideoPlayOperation.h"

#include <utility>

#include "platform/foundation/Paths.h"
#include "platform/media/video/MediaAsset.h"
#include "platform/media/video/MediaSource.h"
#include "platform/media/video/VideoFrameReader.h"

namespace ovra {

VideoPlayOperation::~VideoPlayOperation() {
  if (job_) job_->cancel();
}

platform::ImageOrientation VideoPlayOperation::orientationFromTransform(
    const platform::media::AffineTransform& t) {
  if (t.a == 0 && t.b == 1 && t.c == -1 && t.d == 0) return platform::ImageOrientation::Right;
  if (t.a == 0 && t.b == -1 && t.c == 1 && t.d == 0) return platform::ImageOrientation::Left;
  if (t.a == 1 && t.b == 0 && t.c == 0 && t.d == 1) return platform::ImageOrientation::Up;
  return platform::ImageOrientation::Down;
}

void VideoPlayOperation::videoPlayTask(const std::string& path, const std::string& file) {
  if (started_ || cancelled_) return;
  started_ = true;
  path_ = path;
  if (file.empty() || !platform::isRegularFile(file) || !videoBlock) {
    finish();
    return;
  }
  // The job's callbacks hold the operation weakly, so dropping the last owner destroys it and its
  // destructor cancels the job.
  std::weak_ptr<VideoPlayOperation> weak = weak_from_this();
  // The orientation comes with each frame (its track's transform), so no separate probe runs.
  job_ = platform::media::VideoFrameReader::playPaced(
      platform::media::MediaSource::file(file),
      [weak](const platform::media::VideoFrame& frame) {
        auto self = weak.lock();
        if (!self || self->cancelled_ || !self->videoBlock) return;
        const platform::Image image(frame.image, 1.0, orientationFromTransform(frame.transform));
        // A copy: the block may clear itself (a cancel from inside it).
        auto block = self->videoBlock;
        block(image, self->path_);
      },
      [weak](platform::media::MediaStatus) {
        if (auto self = weak.lock()) self->finish();
      });
}

void VideoPlayOperation::finish() {
  if (finished_) return;
  finished_ = true;
  job_.reset();
  if (cancelled_) return;
  // Moved out before the call, so it runs once and the block may set or clear completionBlock
  // itself.
  auto completion = std::exchange(completionBlock, {});
  if (completion) completion();
}

void VideoPlayOperation::cancel() {
  if (cancelled_) return;
  cancelled_ = true;
  if (job_) job_->cancel();
  job_.reset();
  // Cancelled before its start, the operation never counts as finished; videoPlayTask then returns
  // at its first check.
  if (started_) finished_ = true;
}

}  // namespace ovra
