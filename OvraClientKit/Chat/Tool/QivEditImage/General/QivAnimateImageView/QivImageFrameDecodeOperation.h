// One unit of decode work of QivImageView, run on the view's one-worker queue: it decodes the
// frames after nextIndex that the view's buffer lacks, one more each time (up to the buffer's
// cap), and hands each to the main queue. It reaches the view only through its decode state,
// held weakly: a frame finished after the view is gone is dropped.
#pragma once

#include <cstdint>
#include <memory>

#include "OvraClientKit/Chat/Tool/QivEditImage/General/QivAnimateImageView/QivImage.h"
#include "platform/foundation/OperationQueue.h"

namespace ovra {

namespace platform {
class MainQueue;
}

struct QivImageViewDecodeState;

class QivImageFrameDecodeOperation : public platform::Operation {
 public:
  QivImageFrameDecodeOperation(std::weak_ptr<QivImageViewDecodeState> view, std::uint64_t nextIndex,
                               QivImage curImage);

  void main() override;

  std::uint64_t nextIndex() const { return nextIndex_; }

 private:
  // Decodes idx unless it is buffered or on its way; false when the work should stop.
  bool decodeOne(std::uint64_t idx);

  std::weak_ptr<QivImageViewDecodeState> view_;
  std::uint64_t nextIndex_;
  QivImage curImage_;
  platform::MainQueue* main_;
};

}  // namespace ovra
