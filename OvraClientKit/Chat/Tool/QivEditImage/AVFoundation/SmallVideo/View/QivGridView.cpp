/*
 * Builds and drives a resizable crop rectangle out of a dimming layer, a line layer and eight
 * handles. gridRect_ is the shared state: setGridRect stores it, passes it to the line layer and,
 * if asked, to the dimming, and the next layout places the handles around it. A drag arrives
 * through the three resize callbacks: the start keeps initialRect_ and hides the dimming, a step
 * computes a clamped rectangle from it, and the end brings the dimming back. hitTest leaves one
 * handle enabled for a touch and lets touches on the bare grid fall through.
 */
#include "OvraClientKit/Chat/Tool/QivEditImage/AVFoundation/SmallVideo/View/QivGridView.h"

#include <cmath>

#include "OvraClientKit/Chat/Tool/QivEditImage/AVFoundation/SmallVideo/View/QivGridLayer.h"
#include "OvraClientKit/Chat/Tool/QivEditImage/AVFoundation/SmallVideo/View/QivGridMaskLayer.h"
#include "OvraClientKit/Chat/Tool/QivEditImage/AVFoundation/SmallVideo/View/QivGridViewDelegate.h"
#include "OvraClientKit/Chat/Tool/QivEditImage/AVFoundation/SmallVideo/View/QivResizeControl.h"

namespace ovra {
namespace {

constexpr double kInitialInset = 20;
constexpr double kHandleSide = 16;

}  // namespace

QivGridView::QivGridView(const QRectF& frame) : platform::View(frame) {
  minGridSize_ = QSizeF(60, 60);
  // Layout does not recompute this limit; it stays as built from the initial frame until
  // setMaxGridRect is called.
  maxGridRect_ = bounds().adjusted(kInitialInset, kInitialInset, -kInitialInset, -kInitialInset);
  gridMaskLayer_ = addSubview(std::make_unique<QivGridMaskLayer>(bounds()));
  gridMaskLayer_->setMaskColor(QColor(0, 0, 0, int(std::lround(0.6 * 255))));
  // Before the owner sets a rectangle the whole view is dimmed.
  setShowMaskLayer(true);
  gridLayer_ = addSubview(std::make_unique<QivGridLayer>(bounds()));
  gridLayer_->setLineWidth(1);
  // Only the drawn lines get this rectangle; gridRect_ stays empty until setGridRect.
  gridLayer_->setGridRect(
      bounds().adjusted(kInitialInset, kInitialInset, -kInitialInset, -kInitialInset));
  topLeftCornerView_ = makeHandle();
  topRightCornerView_ = makeHandle();
  bottomLeftCornerView_ = makeHandle();
  bottomRightCornerView_ = makeHandle();
  topEdgeView_ = makeHandle();
  leftEdgeView_ = makeHandle();
  bottomEdgeView_ = makeHandle();
  rightEdgeView_ = makeHandle();
}

QivResizeControl* QivGridView::makeHandle() {
  auto* handle =
      addSubview(std::make_unique<QivResizeControl>(QRectF(0, 0, kHandleSide, kHandleSide)));
  handle->setDelegate(static_cast<QivResizeControlDelegate*>(this));
  handle->setUserInteractionEnabled(true);
  return handle;
}

void QivGridView::layoutSubviews() {
  platform::View::layoutSubviews();
  gridMaskLayer_->setFrame(bounds());
  gridLayer_->setFrame(bounds());
  updateResizeControlFrame();
}

// The corners go first, because the edge handles fill the gaps between the corner frames. For a
// grid at (100, 100) of 200 by 150 the top left handle is at (92, 92) and the top edge handle at
// (108, 92), 184 wide and 16 high. Each edge handle keeps its own thickness.
void QivGridView::updateResizeControlFrame() {
  const QRectF g = gridRect_;
  auto centreOn = [](QivResizeControl* handle, QPointF corner) {
    const QSizeF s = handle->frame().size();
    handle->setFrame(QRectF(corner - QPointF(s.width() / 2, s.height() / 2), s));
  };
  centreOn(topLeftCornerView_, g.topLeft());
  centreOn(topRightCornerView_, g.topRight());
  centreOn(bottomLeftCornerView_, g.bottomLeft());
  centreOn(bottomRightCornerView_, g.bottomRight());
  const QRectF tl = topLeftCornerView_->frame(), tr = topRightCornerView_->frame();
  const QRectF bl = bottomLeftCornerView_->frame(), br = bottomRightCornerView_->frame();
  const double top = topEdgeView_->frame().height();
  topEdgeView_->setFrame(QRectF(tl.right(), g.top() - top / 2, tr.left() - tl.right(), top));
  const double left = leftEdgeView_->frame().width();
  leftEdgeView_->setFrame(QRectF(g.left() - left / 2, tl.bottom(), left, bl.top() - tl.bottom()));
  const double bottom = bottomEdgeView_->frame().height();
  bottomEdgeView_->setFrame(QRectF(bl.right(), bl.top(), br.left() - bl.right(), bottom));
  const double right = rightEdgeView_->frame().width();
  rightEdgeView_->setFrame(
      QRectF(g.right() - right / 2, tr.bottom(), right, br.top() - tr.bottom()));
}

void QivGridView::setGridRect(const QRectF& rect, bool maskLayer, bool animated) {
  // An unchanged rectangle also leaves the dimming as it is, even with maskLayer true.
  if (rect == gridRect_) return;
  gridRect_ = rect;
  setNeedsLayout();
  gridLayer_->setGridRect(rect, animated);
  if (maskLayer) gridMaskLayer_->setMaskRect(rect, true);
}

void QivGridView::setShowMaskLayer(bool show) {
  if (show != showMaskLayer_) {
    showMaskLayer_ = show;
    // Hiding keeps the layer and makes the hole as large as its bounds, so nothing is left to
    // fill.
    gridMaskLayer_->setMaskRect(show ? gridRect_ : gridMaskLayer_->bounds(), true);
  }
  setUserInteractionEnabled(show);
}

platform::View* QivGridView::hitTest(const QPointF& point, const platform::TouchEvent* event) {
  platform::View* hit = platform::View::hitTest(point, event);
  // A touch that found the handles switched off by an earlier one that never became a drag
  // (a tap on a corner) switches them on again; during a drag the grid takes no touches.
  if (hit == this && !dragging_) {
    enableCornerViewUserInteraction(nullptr);
    hit = platform::View::hitTest(point, event);
  }
  // The grid itself takes nothing: the photo beneath moves and zooms through it.
  if (hit == this) return nullptr;
  // With the other handles off, a second finger cannot start another resize alongside this one.
  enableCornerViewUserInteraction(hit);
  return hit;
}

void QivGridView::enableCornerViewUserInteraction(platform::View* view) {
  for (platform::View* sub : subviews()) {
    // The cast skips the dimming and line layers, whose touches must stay off or they would cover
    // the handles' area.
    if (dynamic_cast<QivResizeControl*>(sub))
      sub->setUserInteractionEnabled(view == nullptr || sub == view);
  }
}

QRectF QivGridView::cropRectMakeWithResizeControlView(QivResizeControl& handle) const {
  // Each step starts from the rectangle at the drag's start, not from gridRect_, so clamping in
  // one step does not carry into the next.
  const QRectF i = initialRect_;
  const QPointF t = handle.translation();
  double x = i.x(), y = i.y(), w = i.width(), h = i.height();
  if (&handle == topEdgeView_) {
    y += t.y();
    h -= t.y();
  } else if (&handle == leftEdgeView_) {
    x += t.x();
    w -= t.x();
  } else if (&handle == bottomEdgeView_) {
    h += t.y();
  } else if (&handle == rightEdgeView_) {
    w += t.x();
  } else if (&handle == topLeftCornerView_) {
    x += t.x();
    y += t.y();
    w -= t.x();
    h -= t.y();
  } else if (&handle == topRightCornerView_) {
    y += t.y();
    w += t.x();
    h -= t.y();
  } else if (&handle == bottomLeftCornerView_) {
    x += t.x();
    w -= t.x();
    h += t.y();
  } else if (&handle == bottomRightCornerView_) {
    w += t.x();
    h += t.y();
  } else {
    return gridRect_;
  }
  // Comparisons are made on whole points (rounded up); the values set stay exact.
  const QRectF m = maxGridRect_;
  const auto up = [](double v) { return std::ceil(v); };
  // The opposite edge stays put when the limit is hit: x 50 and width 200 dragged by -40 give x
  // 10, which becomes 20 for a limit of 20, with width 250 - 20 = 230. By the rounding, an x of
  // 19.4 still passes.
  if (up(m.x()) > up(x)) {
    x = m.x();
    w = i.right() - x;
  }
  if (up(m.y()) > up(y)) {
    y = m.y();
    h = i.bottom() - y;
  }
  if (up(x + w) > up(m.right())) w = m.right() - x;
  if (up(y + h) > up(m.bottom())) h = m.bottom() - y;
  const bool movesLeft =
      &handle == topLeftCornerView_ || &handle == leftEdgeView_ || &handle == bottomLeftCornerView_;
  const bool movesTop =
      &handle == topLeftCornerView_ || &handle == topEdgeView_ || &handle == topRightCornerView_;
  // The minimum comes last and so wins over maxGridRect. Dragging the left edge of x 50, width 200
  // by 210 gives width -10; with a minimum of 60 it becomes x 190, width 60, and the right edge
  // remains at 250. Handles that do not move the left edge keep x instead.
  if (up(minGridSize_.width()) >= up(w)) {
    if (movesLeft) x = i.right() - minGridSize_.width();
    w = minGridSize_.width();
  }
  if (up(minGridSize_.height()) >= up(h)) {
    if (movesTop) y = i.bottom() - minGridSize_.height();
    h = minGridSize_.height();
  }
  return QRectF(x, y, w, h);
}

void QivGridView::resizeConrolDidBeginResizing(QivResizeControl&) {
  // Must be stored before the first step, which measures from it.
  initialRect_ = gridRect_;
  dragging_ = true;
  setShowMaskLayer(false);
  if (auto d = delegate_.lock()) d->gridViewDidBeginResizing(*this);
}

void QivGridView::resizeConrolDidResizing(QivResizeControl& control) {
  // The dimming is left out, since passing it the rectangle would fade it in again during the
  // drag.
  setGridRect(cropRectMakeWithResizeControlView(control), false, false);
  if (auto d = delegate_.lock()) d->gridViewDidResizing(*this);
}

void QivGridView::resizeConrolDidEndResizing(QivResizeControl&) {
  enableCornerViewUserInteraction(nullptr);
  dragging_ = false;
  // Fades the dimming in around the final gridRect_, before the owner is told, so the owner finds
  // the grid in its resting state.
  setShowMaskLayer(true);
  if (auto d = delegate_.lock()) d->gridViewDidEndResizing(*this);
}

}  // namespace ovra
