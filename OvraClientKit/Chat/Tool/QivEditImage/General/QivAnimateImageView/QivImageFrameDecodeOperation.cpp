/*
 * Decodes a run of upcoming frames on the worker and posts each to the main queue, which stores it
 * in the shared buffer. The run grows by one frame per operation until it reaches the cap. The
 * state is locked from its weak pointer for short moments only, so a slow decode does not keep it
 * alive.
 */
#include "OvraClientKit/Chat/Tool/QivEditImage/General/QivAnimateImageView/QivImageFrameDecodeOperation.h"

#include <algorithm>
#include <utility>

#include "OvraClientKit/Chat/Tool/QivEditImage/General/QivAnimateImageView/QivImageFrame.h"
#include "OvraClientKit/Chat/Tool/QivEditImage/General/QivAnimateImageView/QivImageViewDecodeState.h"
#include "platform/foundation/MainQueue.h"

namespace ovra {

QivImageFrameDecodeOperation::QivImageFrameDecodeOperation(
    std::weak_ptr<QivImageViewDecodeState> view, std::uint64_t nextIndex, QivImage curImage)
    : view_(std::move(view)),
      nextIndex_(nextIndex),
      curImage_(std::move(curImage)),
      main_(&platform::MainQueue::current()) {}

void QivImageFrameDecodeOperation::main() {
  std::int64_t count = 1;
  std::uint64_t total = 0;
  {
    auto view = view_.lock();
    if (!view || isCancelled()) return;
    const std::int64_t incr = ++view->incrBufferCount;
    // Climbed back from a memory warning: the memory figures may have changed.
    if (incr == 0) view->calcMaxBufferCount();
    const auto cap = static_cast<std::int64_t>(view->maxBufferCount.load());
    if (view->incrBufferCount > cap) view->incrBufferCount = cap;
    // With a cap of 3, successive operations from 0 cover 1, 2, 3 and 3 frames. While the counter
    // is negative, each still covers one, so playback goes on.
    count = std::max<std::int64_t>(1, view->incrBufferCount);
    total = view->totalFrameCount;
  }
  if (total == 0) return;
  std::uint64_t idx = nextIndex_;
  for (std::int64_t i = 0; i < count; ++i, ++idx) {
    if (idx >= total) idx = 0;
    if (!decodeOne(idx)) return;
  }
}

bool QivImageFrameDecodeOperation::decodeOne(std::uint64_t idx) {
  std::uint64_t generation = 0;
  {
    auto view = view_.lock();
    if (!view || isCancelled()) return false;
    std::lock_guard guard(view->lock);
    if (view->buffer.count(idx) || view->pending.count(idx)) return true;
    view->pending.insert(idx);
    generation = view->generation;
  }
  // Decoded outside the lock and without holding the view's state.
  std::shared_ptr<const QivImageFrame> frame = curImage_.imageFrameAtIndex(idx);
  if (isCancelled()) {
    if (auto view = view_.lock()) {
      std::lock_guard guard(view->lock);
      // A withdrawn frame must leave pending, or later operations would skip it. After a
      // generation change the entry may belong to newer work, so it is left alone.
      if (view->generation == generation) view->pending.erase(idx);
    }
    return false;
  }
  main_->post([weak = view_, generation, idx, frame = std::move(frame)]() mutable {
    if (auto view = weak.lock()) view->store(generation, idx, std::move(frame));
  });
  return true;
}

}  // namespace ovra
