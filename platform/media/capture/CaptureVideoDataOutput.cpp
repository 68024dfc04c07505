/*
 * Passes pictures to the delegate directly or through its queue, counting those in flight to
 * decide what to drop.
 */
#include "platform/media/capture/CaptureVideoDataOutput.h"

namespace ovra::platform::media {

void CaptureVideoDataOutput::setSampleBufferDelegate(Delegate delegate,
                                                     std::shared_ptr<DispatchQueue> queue) {
  delegate_ = delegate ? std::make_shared<Delegate>(std::move(delegate)) : nullptr;
  queue_ = std::move(queue);
}

void CaptureVideoDataOutput::handleVideo(const VideoFrame& frame) {
  if (!delegate_) return;
  if (!queue_) {
    (*delegate_)(frame);
    return;
  }
  if (discardsLate_ && inFlight_->load() > 0) {
    ++dropped_;
    return;
  }
  // Raised before queueing, so a picture waiting to run already counts as busy.
  ++*inFlight_;
  queue_->async([delegate = delegate_, inFlight = inFlight_, frame] {
    (*delegate)(frame);
    --*inFlight;
  });
}

}  // namespace ovra::platform::media
