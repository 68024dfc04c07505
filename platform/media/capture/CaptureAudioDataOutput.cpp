/*
 * Passes each audio chunk to the delegate, directly in the caller when no queue is set, otherwise
 * as a task on that queue.
 */
#include "platform/media/capture/CaptureAudioDataOutput.h"

namespace ovra::platform::media {

void CaptureAudioDataOutput::setSampleBufferDelegate(Delegate delegate,
                                                     std::shared_ptr<DispatchQueue> queue) {
  delegate_ = delegate ? std::make_shared<Delegate>(std::move(delegate)) : nullptr;
  queue_ = std::move(queue);
}

void CaptureAudioDataOutput::handleAudio(const AudioChunk& chunk) {
  if (!delegate_) return;
  if (!queue_) {
    (*delegate_)(chunk);
    return;
  }
  // The task shares ownership of the delegate, so replacing it meanwhile leaves queued calls
  // valid.
  queue_->async([delegate = delegate_, chunk] { (*delegate)(chunk); });
}

}  // namespace ovra::platform::media
