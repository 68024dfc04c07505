/*
 * Turns touches into strokes and keeps each stroke twice: as path data in lineArray_ and as a
 * shape view in layerArray_. The two arrays run in parallel, as do the two redo arrays, so each
 * change must touch both of a pair. A touch starts a stroke, moves extend its path and refresh its
 * layer, and the end of the touch settles it. Undo and redo move the last entries between the
 * pairs.
 */
#include "OvraClientKit/Chat/Tool/QivEditImage/QivDrawView.h"

#include "platform/ui/ShapeView.h"
#include "platform/ui/Touch.h"

namespace ovra {

QivDrawView::QivDrawView(const QRectF& frame) : platform::View(frame) {
  setBackgroundColor(Qt::white);
  setClipsToBounds(true);
  // A finger elsewhere (on "发送") must not act on a half-drawn stroke.
  setExclusiveTouch(true);
}

QivDrawView::~QivDrawView() = default;

std::optional<QivDrawView::Snapshot> QivDrawView::data() const {
  if (lineArray_.empty()) return std::nullopt;
  return lineArray_;
}

// Layers are rebuilt from the paths, because a snapshot carries no views.
void QivDrawView::setData(const Snapshot& data) {
  for (const QivDrawBezierPath& path : data) {
    layerArray_.push_back(addSubview(createShapeLayer(path)));
    lineArray_.push_back(path);
  }
}

void QivDrawView::touchesBegan(const Touches& touches, const platform::TouchEvent& event) {
  // A second finger on the screen starts no stroke.
  if (event.allTouches.size() == 1 && !touches.empty()) {
    isWork_ = false;
    isBegan_ = true;
    QivDrawBezierPath path;
    path.lineWidth = lineWidth;
    path.lineCapStyle = platform::LineCap::Round;
    path.lineJoinStyle = platform::LineJoin::Round;
    path.color = lineColor;
    path.moveToPoint(touches.front()->locationInView(this));
    lineArray_.push_back(path);
    layerArray_.push_back(addSubview(createShapeLayer(path)));
  }
  platform::View::touchesBegan(touches, event);
}

void QivDrawView::touchesMoved(const Touches& touches, const platform::TouchEvent& event) {
  if ((isBegan_ || isWork_) && !touches.empty() && !lineArray_.empty()) {
    const QPointF p = touches.front()->locationInView(this);
    QivDrawBezierPath& path = lineArray_.back();
    // A move that stays on the same point is ignored, so it neither turns a tap into a stroke nor
    // fires drawBegan.
    if (p != path.currentPoint()) {
      // isBegan_ is still set on the first real movement alone, so drawBegan fires once per
      // stroke.
      if (isBegan_ && drawBegan) drawBegan();
      isBegan_ = false;
      isWork_ = true;
      path.addLineToPoint(p);
      // The layer holds its own path and must be given the longer one after each added point.
      layerArray_.back()->setPath(path.path());
    }
  }
  platform::View::touchesMoved(touches, event);
}

void QivDrawView::touchesEnded(const Touches& touches, const platform::TouchEvent& event) {
  finishStroke();
  platform::View::touchesEnded(touches, event);
}

void QivDrawView::touchesCancelled(const Touches& touches, const platform::TouchEvent& event) {
  finishStroke();
  platform::View::touchesCancelled(touches, event);
}

// Ending and cancelling share this path, so a cancelled stroke that has moved is kept and still
// reports drawEnded.
void QivDrawView::finishStroke() {
  if (isWork_) {
    if (drawEnded) drawEnded();
  } else if (isBegan_) {
    goBack();  // a tap leaves no stroke
  }
  isBegan_ = false;
  isWork_ = false;
}

std::unique_ptr<platform::ShapeView> QivDrawView::createShapeLayer(
    const QivDrawBezierPath& path) const {
  auto layer = std::make_unique<platform::ShapeView>(bounds());
  // Stroke layers take no touches, which leaves them to the drawing view.
  layer->setUserInteractionEnabled(false);
  layer->setPath(path.path());
  layer->setFillColor(QColor());
  layer->setLineCap(platform::LineCap::Round);
  layer->setLineJoin(platform::LineJoin::Round);
  layer->setStrokeColor(path.color);
  layer->setLineWidth(path.lineWidth);
  return layer;
}

void QivDrawView::goBack() {
  if (!canBack()) return;
  deleteLineArray_.push_back(lineArray_.back());
  // The layer leaves the tree but stays alive, owned by the redo stack.
  deleteLayerArray_.push_back(layerArray_.back()->takeFromSuperview());
  lineArray_.pop_back();
  layerArray_.pop_back();
}

void QivDrawView::goForward() {
  if (!canForward()) return;
  // The cast holds because goBack stores just shape views here. The move leaves an empty pointer,
  // which pop_back drops below.
  auto* layer = static_cast<platform::ShapeView*>(addSubview(std::move(deleteLayerArray_.back())));
  layerArray_.push_back(layer);
  lineArray_.push_back(deleteLineArray_.back());
  deleteLayerArray_.pop_back();
  deleteLineArray_.pop_back();
}

void QivDrawView::clear() {
  // The layers must leave the tree while layerArray_ still points to them.
  for (platform::ShapeView* layer : layerArray_) layer->removeFromSuperview();
  lineArray_.clear();
  layerArray_.clear();
  deleteLineArray_.clear();
  deleteLayerArray_.clear();
}

}  // namespace ovra
