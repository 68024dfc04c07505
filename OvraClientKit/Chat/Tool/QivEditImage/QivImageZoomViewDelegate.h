// What a zoom view tells its owner: a scroll or zoom has started, or all motion has stopped.
#pragma once

namespace ovra {

class QivImageZoomView;

class QivImageZoomViewDelegate {
 public:
  virtual ~QivImageZoomViewDelegate() = default;
  virtual void zoomViewDidBeginMoveImage(QivImageZoomView& zoomView) {}
  virtual void zoomViewDidEndMoveImage(QivImageZoomView& zoomView) {}
};

}  // namespace ovra
