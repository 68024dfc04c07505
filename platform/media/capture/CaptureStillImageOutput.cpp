/*
 * Queues still requests until the next camera picture, then encodes that picture once on a worker
 * and gives the result to everyone waiting. Requests arrive through
 * captureStillImageAsynchronously(), and leave the queue either in handleVideo() or, when capture
 * ends first, in sessionStopped().
 */
#include "platform/media/capture/CaptureStillImageOutput.h"

#include "platform/foundation/MainQueue.h"
#include "platform/foundation/WorkerPool.h"
#include "platform/media/capture/CaptureSession.h"
#include "platform/media/capture/StillJpeg.h"

namespace ovra::platform::media {

void CaptureStillImageOutput::captureStillImageAsynchronously(CaptureConnection* connection,
                                                              Completion completion) {
  MediaError refusal;
  if (!connection || connection != this->connection(MediaType::Video)) {
    refusal = mediaError(MediaErrorKind::Refused, "no video connection of this output");
  } else if (!session_ || !session_->isRunning()) {
    refusal = mediaError(MediaErrorKind::DeviceFailure, "the capture session is not running");
  }
  if (refusal.kind != MediaErrorKind::None) {
    // Posted rather than called directly, so the completion does not run inside the caller's own
    // request.
    MainQueue::current().post([completion = std::move(completion), refusal] {
      if (completion) completion(refusal);
    });
    return;
  }
  waiting_.push_back(std::move(completion));
}

void CaptureStillImageOutput::handleVideo(const VideoFrame& frame) {
  if (waiting_.empty()) return;
  // Takes the whole queue: two requests before one picture share its JPEG, while one made during
  // encoding waits for the next picture.
  auto waiting = std::move(waiting_);
  waiting_.clear();
  // The connection's orientation is for players; a still is the picture as the camera saw it.
  const QImage picture = frame.image;
  const double quality = quality_;
  // The work captures copies and not this, so it does not depend on the output still existing.
  runInBackground([picture, quality] { return encodeStillJpeg(picture, quality); },
                  [waiting = std::move(waiting)](MediaExpected<std::string> jpeg) {
                    for (const auto& completion : waiting) {
                      if (completion) completion(jpeg);
                    }
                  });
}

void CaptureStillImageOutput::sessionStopped() {
  // Requests already being encoded have left waiting_ and still get their picture.
  auto waiting = std::move(waiting_);
  waiting_.clear();
  for (auto& completion : waiting) {
    MainQueue::current().post([completion = std::move(completion)] {
      if (completion) {
        completion(mediaError(MediaErrorKind::DeviceFailure, "the capture session stopped"));
      }
    });
  }
}

}  // namespace ovra::platform::media
