/*
 * Zooms a single image view and serves as its own scroll delegate. Drag and zoom callbacks check
 * the scroll state and pass begin or end on to zoomViewDelegate, which is held weakly and skipped
 * once it is gone. During a live zoom the picture is placed again at each step.
 */
#include "OvraClientKit/Chat/Tool/QivEditImage/QivImageZoomView.h"

#include <algorithm>
#include <limits>

#include "OvraClientKit/Chat/Tool/QivEditImage/QivImageZoomViewDelegate.h"
#include "platform/ui/ImageView.h"

namespace ovra {

QivImageZoomView::QivImageZoomView(const QRectF& frame) : platform::ScrollView(frame) {
  setDelegate(static_cast<platform::ScrollViewDelegate*>(this));
  setClipsToBounds(false);
  // In effect no upper limit on the zoom.
  setMaximumZoomScale(std::numeric_limits<float>::max());
  setMinimumZoomScale(1.0);
  setShowsHorizontalScrollIndicator(false);
  setShowsVerticalScrollIndicator(false);
  imageView();
}

void QivImageZoomView::setImage(const platform::Image& image) {
  image_ = image;
  imageView()->setImage(image);
}

platform::ImageView* QivImageZoomView::imageView() {
  if (imageView_) return imageView_;
  imageView_ = addSubview(std::make_unique<platform::ImageView>(bounds()));
  imageView_->setUserInteractionEnabled(true);
  return imageView_;
}

bool QivImageZoomView::isMoving() const {
  return !(isDecelerating() || isZooming() || isZoomBouncing() || isDragging());
}

bool QivImageZoomView::pointInside(const QPointF& point, const platform::TouchEvent* event) const {
  if (platform::ScrollView::pointInside(point, event)) return true;
  // The picture may be drawn outside the unclipped view, and touches there count as well. The
  // member is read directly because this const method cannot call the creating getter.
  return imageView_ && imageView_->frame().contains(point);
}

void QivImageZoomView::sendBegin() {
  if (auto d = zoomViewDelegate.lock()) d->zoomViewDidBeginMoveImage(*this);
}

void QivImageZoomView::sendEnd() {
  if (auto d = zoomViewDelegate.lock()) d->zoomViewDidEndMoveImage(*this);
}

void QivImageZoomView::scrollViewWillBeginDragging(platform::ScrollView&) {
  // isMoving() is true at rest, so this sends once the drag shows in the scroll state. A zoom
  // starting during a drag sends begin again, so begins and ends need not pair up.
  if (!isMoving()) sendBegin();
}

void QivImageZoomView::scrollViewDidEndDragging(platform::ScrollView&, bool willDecelerate) {
  // When the view coasts on, the end is left to scrollViewDidEndDecelerating().
  if (!willDecelerate && isMoving()) sendEnd();
}

void QivImageZoomView::scrollViewDidEndDecelerating(platform::ScrollView&) {
  if (isMoving()) sendEnd();
}

platform::View* QivImageZoomView::viewForZoomingInScrollView(platform::ScrollView&) {
  return imageView();
}

void QivImageZoomView::scrollViewWillBeginZooming(platform::ScrollView&, platform::View*) {
  if (!isMoving()) sendBegin();
}

void QivImageZoomView::scrollViewDidEndZooming(platform::ScrollView&, platform::View*, double) {
  if (isMoving()) sendEnd();
}

double QivImageZoomView::topForContentHeight(double height) const {
  const double area = transform().mapRect(frame()).height();
  const double centred = (area - height) / 2;
  if (contentBottomClearance_ <= 0) return centred;
  // Continuous in the height: a picture growing past the band's top goes on from the top.
  return std::max(0.0, std::min(centred, area - contentBottomClearance_ - height));
}

void QivImageZoomView::scrollViewDidZoom(platform::ScrollView&) {
  if (!isZooming() && !isZoomBouncing()) return;
  const QRectF r = transform().mapRect(frame());
  const QSizeF content = contentSize();
  const double offsetX = content.width() < r.width() ? (r.width() - content.width()) / 2 : 0;
  const double offsetY = content.height() < r.height() ? topForContentHeight(content.height()) : 0;
  // Content 200 wide in a view of 300 gets offset 50 and centre 150. Content larger than the view
  // has offset 0 and fills its own area.
  imageView()->setCenter(QPointF(content.width() / 2 + offsetX, content.height() / 2 + offsetY));
}

}  // namespace ovra
