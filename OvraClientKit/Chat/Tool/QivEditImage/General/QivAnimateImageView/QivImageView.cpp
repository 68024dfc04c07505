/*
 * Plays a multi-frame image by moving one index through a ring of frames. Each display step adds
 * its time to time_, and once the current frame's delay has passed, the next frame is taken from
 * the shared buffer; if it is absent, the old picture stays and the step is retried. After a step
 * that was due, an idle worker is given a new decode operation, unless the buffer already holds
 * every frame. The view's own fields belong to the main queue, while the buffer is shared with the
 * worker under its lock. setImage must come before playback, as it creates the link and the queue.
 */
#include "OvraClientKit/Chat/Tool/QivEditImage/General/QivAnimateImageView/QivImageView.h"

#include <QPointer>
#include <algorithm>

#include "OvraClientKit/Chat/Tool/QivEditImage/General/QivAnimateImageView/QivImageFrame.h"
#include "OvraClientKit/Chat/Tool/QivEditImage/General/QivAnimateImageView/QivImageFrameDecodeOperation.h"
#include "OvraClientKit/Chat/Tool/QivEditImage/General/QivAnimateImageView/QivImageViewDecodeState.h"
#include "OvraClientKit/Chat/Tool/QivEditImage/General/QivAnimateImageView/QivWeakProxy.h"
#include "platform/foundation/AppLifecycle.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/OperationQueue.h"
#include "platform/foundation/Random.h"
#include "platform/media/image/ImageEncoder.h"
#include "platform/ui/DisplayLink.h"

namespace ovra {

QivImageView::QivImageView(const QRectF& frame)
    : platform::ImageView(frame), state_(std::make_shared<QivImageViewDecodeState>()) {}

QivImageView::~QivImageView() {
  // The link is stopped before the state is released, since a display step uses state_ without a
  // null check.
  stopAnimating();
  if (displayLink_) displayLink_->invalidate();
  // Work still on the worker finds the state gone and drops what it decoded.
  state_.reset();
}

void QivImageView::resetAnimated() {
  if (!setUp_) {
    setUp_ = true;
    requestQueue_ = std::make_unique<platform::OperationQueue>("com.ovra.qiv.imageview.decode");
    auto proxy = QivWeakProxy<QivImageView>::proxyWithTarget(this);
    displayLink_ = std::make_unique<platform::DisplayLink>([proxy](platform::DisplayLink& link) {
      const double seconds = std::chrono::duration<double>(link.duration()).count();
      proxy->perform(&QivImageView::playAnimationImage, seconds);
    });
    displayLink_->setPaused(true);
    auto& center = platform::NotificationCenter::defaultCenter();
    QPointer<QivImageView> weak(this);
    memoryObserver_ = center.observe(platform::kUIApplicationDidReceiveMemoryWarningNotification,
                                     [weak](const platform::Notification&) {
                                       if (weak) weak->didReceiveMemoryWarning();
                                     });
    backgroundObserver_ = center.observe(platform::kUIApplicationDidEnterBackgroundNotification,
                                         [weak](const platform::Notification&) {
                                           if (weak) weak->didEnterBackground();
                                         });
  }
  // Skipped at index 0, so listeners are not told of a change that did not happen. The picture is
  // left as it is; setImage puts up the new one.
  if (state_->curIndex != 0) changeIndex(0);
  // The playing flag outlives an image change; didMoved, at the end of setImage, then settles
  // whether the new image plays.
  displayLink_->setPaused(!currentIsPlaying_);
  time_ = 0;
  curFrame_.reset();
  bufferMiss_ = false;
  state_->incrBufferCount = 0;
  state_->resetBuffer();
  requestQueue_->cancelAllOperations();
}

void QivImageView::setImage(const platform::Image& image) {
  QivImage animated = QivImage::fromImage(image);
  if (animated.isNull() && !image.isNull()) {
    // A plain picture plays as one frame made from its PNG data.
    if (auto png = platform::media::ImageEncoder::png(image)) {
      animated = QivImage::imageWithData(std::move(*png), image.scale());
    }
  }
  resetAnimated();
  curAnimatedImage_ = animated;
  // Zero frames make playAnimationImage return at once. This is the case when neither the image
  // nor its PNG form gave a QivImage, and the original picture is then shown directly.
  state_->totalFrameCount =
      animated.isNull()
          ? 0
          : static_cast<std::uint64_t>(std::max<std::int64_t>(0, animated.frameCount()));
  // Set before calcMaxBufferCount, which divides the memory budget by it.
  state_->frameBytes = animated.imageFrameBytes();
  show(animated.isNull() ? image : animated.imageAtIndex(0));
  calcMaxBufferCount();
  didMoved();
}

std::uint64_t QivImageView::currentImageIndex() const { return state_->curIndex; }

std::uint64_t QivImageView::maxBufferSize() const { return state_->maxBufferSize; }

// The count of frames is not recalculated here; the new limit counts from the next
// calcMaxBufferCount, for instance at the next setImage.
void QivImageView::setMaxBufferSize(std::uint64_t bytes) { state_->maxBufferSize = bytes; }

void QivImageView::calcMaxBufferCount() { state_->calcMaxBufferCount(); }

void QivImageView::startAnimating() {
  // A single frame needs no link, so it ends in stopAnimating, as does a view that has had no
  // image yet.
  if (curAnimatedImage_.frameCount() > 1 && state_->totalFrameCount != 0 && displayLink_) {
    displayLink_->setPaused(false);
    currentIsPlaying_ = true;
    return;
  }
  stopAnimating();
}

// The index and the buffer are kept, so a later startAnimating goes on from the same frame. Also
// runs before the first setImage, hence the null checks.
void QivImageView::stopAnimating() {
  platform::ImageView::stopAnimating();
  if (requestQueue_) requestQueue_->cancelAllOperations();
  if (displayLink_) displayLink_->setPaused(true);
  currentIsPlaying_ = false;
}

void QivImageView::didMoveToWindow() {
  platform::ImageView::didMoveToWindow();
  didMoved();
}

void QivImageView::didMoveToSuperview() {
  platform::ImageView::didMoveToSuperview();
  didMoved();
}

void QivImageView::didMoved() {
  // With autoplay off, moving the view neither starts nor stops it.
  if (!autoPlayAnimatedImage_) return;
  if (superview() && window()) {
    startAnimating();
  } else {
    stopAnimating();
  }
}

void QivImageView::show(const platform::Image& image) { platform::ImageView::setImage(image); }

void QivImageView::changeIndex(std::uint64_t index) {
  // Stored before the callback, so a listener that reads currentImageIndex() gets the new value;
  // the callers that show a picture do so after this.
  state_->curIndex = index;
  if (currentAnimatedImageIndexDidChange) currentAnimatedImageIndexDidChange(index);
}

double QivImageView::durationOf(std::uint64_t index,
                                const std::shared_ptr<const QivImageFrame>& entry,
                                bool present) const {
  // A placeholder never counts as a frame when a duration is read.
  if (present && entry) return entry->duration;
  return curAnimatedImage_.imageDurationAtIndex(index);
}

void QivImageView::playAnimationImage(double duration) {
  if (!autoPlayAnimatedImage_) return;
  const std::uint64_t total = state_->totalFrameCount;
  if (total == 0 || curAnimatedImage_.frameCount() <= 0) return;
  const std::uint64_t cur = state_->curIndex;
  std::uint64_t next = (cur + 1) % static_cast<std::uint64_t>(curAnimatedImage_.frameCount());
  std::shared_ptr<const QivImageFrame> curEntry, nextEntry;
  bool curPresent = false, nextPresent = false;
  {
    // The entries are copied out as shared pointers, because the worker may trim the buffer as
    // soon as the lock is released.
    std::lock_guard guard(state_->lock);
    if (auto it = state_->buffer.find(cur); it != state_->buffer.end()) {
      curPresent = true;
      curEntry = it->second;
    }
    if (auto it = state_->buffer.find(next); it != state_->buffer.end()) {
      nextPresent = true;
      nextEntry = it->second;
    }
  }
  // After a miss the current frame's delay has already been taken off time_, so waiting is skipped
  // and the next frame is shown as soon as it arrives. Otherwise the delay would be charged twice.
  if (!bufferMiss_) {
    time_ += duration;
    const double delay = durationOf(cur, curEntry, curPresent);
    // With steps of 0.016 and a delay of 0.1, six steps reach 0.096 and wait; the seventh reaches
    // 0.112, moves on and carries 0.012 over.
    if (time_ < delay) return;
    time_ -= delay;
    // A late step moves one frame only and keeps at most the next frame's time.
    const double nextDelay = durationOf(next, nextEntry, nextPresent);
    // A stall that leaves time_ at 0.25 with delays of 0.1 and 0.05 gives 0.15, cut to 0.05, so
    // frames are not raced through to catch up.
    if (time_ > nextDelay) time_ = nextDelay;
  }
  bool everythingBuffered = false;
  {
    std::unique_lock guard(state_->lock);
    auto it = state_->buffer.find(next);
    if (it != state_->buffer.end()) {
      std::shared_ptr<const QivImageFrame> entry = it->second;
      const std::int64_t incr = state_->incrBufferCount;
      // A buffer that cannot hold every frame lets each go once it is shown.
      if (incr >= 0 && static_cast<std::uint64_t>(incr) < total) state_->buffer.erase(it);
      everythingBuffered = state_->buffer.size() >= total;
      // Released before the index callback runs, since a listener may call bufferedFrameCount() or
      // isBuffered(), which take the same lock.
      guard.unlock();
      changeIndex(next);
      curFrame_ = entry;
      show(entry ? entry->image : platform::Image());
      // Decoding starts after the frame just shown; on a miss next is unchanged, so the missing
      // frame itself comes first.
      next = (next + 1) % total;
      bufferMiss_ = false;
    } else {
      bufferMiss_ = true;
    }
  }
  if (everythingBuffered) return;
  // At most one decode is queued from here at a time, so the growth counter does not run ahead
  // through piled-up operations.
  if (requestQueue_ && requestQueue_->operationCount() == 0) queueDecode(next);
}

void QivImageView::queueDecode(std::uint64_t nextIndex) {
  requestQueue_->addOperation(
      std::make_shared<QivImageFrameDecodeOperation>(state_, nextIndex, curAnimatedImage_));
}

void QivImageView::setCurrentImageIndex(std::uint64_t index) {
  if (curAnimatedImage_.isNull()) return;
  if (index >=
      static_cast<std::uint64_t>(std::max<std::int64_t>(0, curAnimatedImage_.frameCount())))
    return;
  if (index == state_->curIndex) return;
  QPointer<QivImageView> weak(this);
  platform::MainQueue::current().post([weak, index] {
    if (!weak) return;
    if (weak->requestQueue_) weak->requestQueue_->cancelAllOperations();
    // Frames read ahead for the old position are dropped, along with results still on their way to
    // the main queue.
    weak->state_->resetBuffer();
    weak->changeIndex(index);
    weak->curFrame_ = weak->curAnimatedImage_.imageFrameAtIndex(index);
    // The frame jumped to gets its full display time, and a miss noted at the old position must
    // not cut it short.
    weak->time_ = 0;
    weak->bufferMiss_ = false;
    weak->show(weak->curAnimatedImage_.imageAtIndex(index));
  });
}

void QivImageView::didReceiveMemoryWarning() {
  if (!requestQueue_) return;
  requestQueue_->cancelAllOperations();
  // From -60, the next 60 decode operations cover one frame each; the last brings the counter to 0
  // and has the cap measured again.
  const std::int64_t setBack = -60 - static_cast<std::int64_t>(platform::randomUniform(120));
  std::weak_ptr<QivImageViewDecodeState> weak = state_;
  // Run on the worker, so it follows an operation already in progress, which could otherwise raise
  // or cap the counter after it was set back.
  requestQueue_->addOperation([weak, setBack] {
    auto state = weak.lock();
    if (!state) return;
    state->incrBufferCount = setBack;
    state->keepOnlyNextFrame();
  });
}

void QivImageView::didEnterBackground() {
  if (requestQueue_) requestQueue_->cancelAllOperations();
  // Unlike a memory warning, this leaves the growth counter alone, so reading ahead resumes at its
  // former length.
  state_->keepOnlyNextFrame();
}

std::size_t QivImageView::bufferedFrameCount() const {
  std::lock_guard guard(state_->lock);
  return state_->buffer.size();
}

bool QivImageView::isBuffered(std::uint64_t index) const {
  std::lock_guard guard(state_->lock);
  return state_->buffer.count(index) != 0;
}

std::int64_t QivImageView::incrBufferCount() const { return state_->incrBufferCount; }

std::uint64_t QivImageView::maxBufferCount() const { return state_->maxBufferCount; }

}  // namespace ovra
