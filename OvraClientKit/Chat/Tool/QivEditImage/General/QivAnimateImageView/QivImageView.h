// An image view that plays a multi-frame QivImage frame by frame: a display link on the main
// queue's clock steps it, and a one-worker queue decodes the frames ahead into a buffer sized
// by the device's memory (and maxBufferSize). It plays while it is in a window (unless
// autoPlayAnimatedImage is off), loops for ever, and sets its decoding back after a memory
// warning. A plain image is played as a one-frame QivImage.
//
//   auto* sticker = cell->addSubview(std::make_unique<QivImageView>());
//   sticker->setImage(QivImage::imageNamed("Resources.bundle/StickingImages/stickers_5"));
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "OvraClientKit/Chat/Tool/QivEditImage/General/QivAnimateImageView/QivImage.h"
#include "platform/foundation/ObserverToken.h"
#include "platform/ui/ImageView.h"

namespace ovra {

namespace platform {
class DisplayLink;
class OperationQueue;
}  // namespace platform

struct QivImageFrame;
struct QivImageViewDecodeState;

class QivImageView : public platform::ImageView {
 public:
  explicit QivImageView(const QRectF& frame = QRectF());
  ~QivImageView() override;

  // Takes a new image and starts over at frame 0; plays when it has frames and the view is
  // in a window.
  void setImage(const platform::Image& image);
  const QivImage& animatedImage() const { return curAnimatedImage_; }
  QivImageType imageType() const { return curAnimatedImage_.imageType(); }

  std::uint64_t currentImageIndex() const;
  // Shows frame index once the main queue has run the jump (the index on show, one past the
  // end and no image change nothing).
  void setCurrentImageIndex(std::uint64_t index);
  // Called after the frame on show changed (the index's change notification).
  std::function<void(std::uint64_t)> currentAnimatedImageIndexDidChange;

  bool autoPlayAnimatedImage() const { return autoPlayAnimatedImage_; }
  void setAutoPlayAnimatedImage(bool autoPlay) { autoPlayAnimatedImage_ = autoPlay; }
  bool currentIsPlaying() const { return currentIsPlaying_; }
  // Upper bound of the buffer's memory in bytes; 0 means none.
  std::uint64_t maxBufferSize() const;
  void setMaxBufferSize(std::uint64_t bytes);

  void startAnimating();
  void stopAnimating();
  void resetAnimated();
  void calcMaxBufferCount();
  // One display step of the given length (the link's duration).
  void playAnimationImage(double duration);
  void didReceiveMemoryWarning();
  void didEnterBackground();

  // For tests: the buffer and the decode queue.
  std::size_t bufferedFrameCount() const;
  bool isBuffered(std::uint64_t index) const;
  std::int64_t incrBufferCount() const;
  std::uint64_t maxBufferCount() const;
  platform::OperationQueue* requestQueue() const { return requestQueue_.get(); }
  platform::DisplayLink* displayLink() const { return displayLink_.get(); }

 protected:
  void didMoveToWindow() override;
  void didMoveToSuperview() override;

 private:
  void didMoved();
  void show(const platform::Image& image);
  // Shows idx's frame (or an empty image for a frame that failed) and reports the change.
  void changeIndex(std::uint64_t index);
  double durationOf(std::uint64_t index, const std::shared_ptr<const QivImageFrame>& entry,
                    bool present) const;
  void queueDecode(std::uint64_t nextIndex);

  std::shared_ptr<QivImageViewDecodeState> state_;
  std::unique_ptr<platform::DisplayLink> displayLink_;
  std::unique_ptr<platform::OperationQueue> requestQueue_;
  platform::ObserverToken memoryObserver_;
  platform::ObserverToken backgroundObserver_;
  QivImage curAnimatedImage_;
  std::shared_ptr<const QivImageFrame> curFrame_;
  double time_ = 0;
  bool bufferMiss_ = false;
  bool autoPlayAnimatedImage_ = true;
  bool currentIsPlaying_ = false;
  bool setUp_ = false;
};

}  // namespace ovra
