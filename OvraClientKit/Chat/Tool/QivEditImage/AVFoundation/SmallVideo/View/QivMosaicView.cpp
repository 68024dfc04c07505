/*
 * Turns touches into mosaic strokes, each a line layer of its own, and can undo, clear, save and
 * restore them. A touch adds a layer with a first element, moving appends more, and endStroke
 * keeps the stroke or takes it back through goBack. layerArray_ lists the layers in painting
 * order, while frameArray_ holds the grid cells already painted as squares, so that a square is
 * not painted twice. isBegan_ marks a touch that has added nothing by moving yet, isWork_ one that
 * has.
 */
#include "OvraClientKit/Chat/Tool/QivEditImage/AVFoundation/SmallVideo/View/QivMosaicView.h"

#include <algorithm>
#include <cmath>
#include <typeinfo>

#include "OvraClientKit/Chat/Tool/QivEditImage/AVFoundation/SmallVideo/View/QivMosaicLineLayer.h"
#include "OvraClientKit/Chat/Tool/QivEditImage/AVFoundation/SmallVideo/View/QivMosaicPointElement.h"
#include "platform/foundation/Random.h"
#include "platform/ui/Touch.h"

namespace ovra {

QivMosaicView::QivMosaicView(const QRectF& frame) : platform::View(frame) { customInit(); }

QivMosaicView::~QivMosaicView() = default;

void QivMosaicView::customInit() {
  // Type 0 paints squares on a grid and type 1 stamps the brush picture. squareWidth must stay
  // above zero, as the grid functions divide by it.
  mosaicType = 0;
  squareWidth = 15;
  paintSize = QSizeF(50, 50);
  layerArray_.clear();
  frameArray_.clear();
  setBackgroundColor(QColor());
}

// Gives the corner of the cell holding p: with width 15, (37, 52) becomes (30, 45). Truncation
// goes towards zero, so -5 also lands on 0.
QPointF QivMosaicView::divideMosaicPoint(const QPointF& p) const {
  const double w = squareWidth;
  return QPointF(std::trunc(p.x() / w) * w, std::trunc(p.y() / w) * w);
}

// Lists cell corners column by column, without the cells that start at the snapped far edge: (10,
// 10) of 50 by 50 snaps to 0 and 60, giving 4 by 4 cells that start at 0 to 45.
std::vector<QPointF> QivMosaicView::divideMosaicRect(const QRectF& rect) const {
  if (rect == QRectF()) return {};
  const double w = squareWidth;
  const QPointF p0 = divideMosaicPoint(rect.topLeft());
  const QPointF p1 = divideMosaicPoint(rect.bottomRight());
  const auto n = static_cast<long long>(std::trunc((p1.x() - p0.x()) / w));
  const auto m = static_cast<long long>(std::trunc((p1.y() - p0.y()) / w));
  std::vector<QPointF> cells;
  for (long long i = 0; i < n; ++i) {
    for (long long j = 0; j < m; ++j) cells.emplace_back(p0.x() + i * w, p0.y() + j * w);
  }
  return cells;
}

QColor QivMosaicView::colourAt(const QPointF& point) const {
  return brushColor ? brushColor(point) : QColor();
}

QivMosaicLineLayer* QivMosaicView::addLayer() {
  auto* layer = addSubview(std::make_unique<QivMosaicLineLayer>(bounds()));
  layerArray_.push_back(layer);
  return layer;
}

bool QivMosaicView::holdsCell(const QPointF& cell) const {
  // QPointF compares with a small tolerance, so corners computed in different ways still match.
  return std::find(frameArray_.begin(), frameArray_.end(), cell) != frameArray_.end();
}

void QivMosaicView::removeCell(const QPointF& cell) {
  frameArray_.erase(std::remove(frameArray_.begin(), frameArray_.end(), cell), frameArray_.end());
}

void QivMosaicView::touchesBegan(const Touches& touches, const platform::TouchEvent& event) {
  if (touches.size() == 1) {
    isWork_ = false;
    isBegan_ = true;
    const QPointF p = touches.front()->locationInView(this);
    const double w = squareWidth;
    if (mosaicType == 0) {
      const QPointF c = divideMosaicPoint(p);
      // The layer is added even if the cell is already painted, because moving and undoing work on
      // the last layer, which must belong to this stroke.
      QivMosaicLineLayer* layer = addLayer();
      if (!holdsCell(c)) {
        frameArray_.push_back(c);
        layer->elementArray.push_back(
            std::make_shared<QivMosaicPointElement>(QRectF(c, QSizeF(w, w)), colourAt(c)));
      }
    } else if (mosaicType == 1) {
      const QRectF r(p.x() - paintSize.width() / 2, p.y() - paintSize.height() / 2,
                     paintSize.width(), paintSize.height());
      addLayer()->elementArray.push_back(std::make_shared<QivMosaicPointElement>(
          r, colourAt(r.topLeft()), QString::fromLatin1(kBrushImageName)));
    }
    // The new stroke shows with its first element added by moving.
  }
  platform::View::touchesBegan(touches, event);
}

void QivMosaicView::touchesMoved(const Touches& touches, const platform::TouchEvent& event) {
  if ((isBegan_ || isWork_) && !touches.empty() && !layerArray_.empty()) {
    const QPointF p = touches.front()->locationInView(this);
    QivMosaicLineLayer* layer = layerArray_.back();
    const double w = squareWidth;
    // Runs before an element is added by moving. It tests isBegan_ before clearing it, so
    // brushBegan is called once in a stroke, and not for a mere tap.
    auto start = [this] {
      if (isBegan_ && brushBegan) brushBegan();
      isWork_ = true;
      isBegan_ = false;
    };
    if (mosaicType == 0) {
      const QPointF c = divideMosaicPoint(p);
      if (!holdsCell(c)) {
        start();
        frameArray_.push_back(c);
        layer->elementArray.push_back(
            std::make_shared<QivMosaicPointElement>(QRectF(c, QSizeF(w, w)), colourAt(c)));
        layer->setNeedsDisplay();
      }
    } else if (mosaicType == 1) {
      const auto& elements = layer->elementArray;
      // A new stamp waits until the finger leaves the last one: a stamp from 75 to 125 ignores a
      // point at 120.
      if (elements.empty() || !elements.back()->rect.contains(p)) {
        start();
        const double pw = paintSize.width(), ph = paintSize.height();
        // Up to half a stamp of sideways jitter, none up or down.
        const auto n = static_cast<long long>(std::trunc(pw + std::min(std::trunc(0.4 * pw), 1.0)));
        const auto r = static_cast<long long>(platform::randomUniform(std::max(1LL, n)));
        // For a stamp 50 wide n is 51, so r = 0 shifts it 25 to the left and r = 25 leaves it
        // centred on the finger.
        const QRectF rect(p.x() - pw / 2 + double(r - n / 2), p.y() - ph / 2, pw, ph);
        layer->elementArray.push_back(std::make_shared<QivMosaicPointElement>(
            rect, colourAt(p), QString::fromLatin1(kBrushImageName)));
        layer->setNeedsDisplay();
        // Square cells may be painted over the stamp again.
        for (const QPointF& cell : divideMosaicRect(rect.adjusted(-w, -w, w, w))) removeCell(cell);
      }
    }
  }
  platform::View::touchesMoved(touches, event);
}

void QivMosaicView::endStroke() {
  if (isWork_) {
    // A stroke needs at least two elements to stay; a shorter one is removed without a call to
    // brushEnded.
    if (!layerArray_.empty() && layerArray_.back()->elementArray.size() > 1) {
      if (brushEnded) brushEnded();
    } else {
      goBack();
    }
  } else if (isBegan_) {
    goBack();  // a touch without movement leaves nothing
  }
  isBegan_ = false;
  isWork_ = false;
}

void QivMosaicView::touchesEnded(const Touches& touches, const platform::TouchEvent& event) {
  endStroke();
  platform::View::touchesEnded(touches, event);
}

void QivMosaicView::touchesCancelled(const Touches& touches, const platform::TouchEvent& event) {
  endStroke();
  platform::View::touchesCancelled(touches, event);
}

void QivMosaicView::goBack() {
  if (!canBack()) return;
  QivMosaicLineLayer* layer = layerArray_.back();
  const auto& elements = layer->elementArray;
  const QivMosaicPointElement* first = elements.empty() ? nullptr : elements.front().get();
  // Frees the stroke's cells for painting again, while the layer and its elements still exist.
  // Elements of a derived type do not release cells.
  if (first && typeid(*first) == typeid(QivMosaicPointElement)) {
    for (const auto& element : elements) removeCell(element->rect.topLeft());
  }
  layerArray_.pop_back();
  layer->removeFromSuperview();
}

void QivMosaicView::clear() {
  // The raw layer pointers go first, so none is left behind for a removed layer. The loop runs
  // over a copy, since removing a view changes subviews().
  layerArray_.clear();
  frameArray_.clear();
  for (platform::View* sub : std::vector<platform::View*>(subviews())) sub->removeFromSuperview();
}

// Copies the strokes by value, without their tinted pictures, so later painting does not alter the
// result. The cells are saved separately because stamps free cells of earlier squares, so the
// elements alone could not restore them. No stroke at all gives nullopt.
std::optional<platform::AnyMap> QivMosaicView::data() const {
  if (layerArray_.empty()) return std::nullopt;
  Strokes strokes;
  for (const QivMosaicLineLayer* layer : layerArray_) {
    std::vector<QivMosaicPointElement> elements;
    for (const auto& e : layer->elementArray) {
      if (e) elements.emplace_back(e->rect, e->color, e->imageName);
    }
    strokes.push_back(std::move(elements));
  }
  platform::AnyMap inner{{kQivMosaicViewLines, std::move(strokes)},
                         {kQivMosaicViewFrames, frameArray_}};
  return platform::AnyMap{{kQivMosaicViewData, std::move(inner)}};
}

// Adds to what the view already holds instead of replacing it. Strokes and cells are read
// independently, and an absent entry is skipped. Restored strokes get layers through addLayer, so
// goBack can undo them like painted ones.
void QivMosaicView::setData(const platform::AnyMap& data) {
  auto outer = data.find(kQivMosaicViewData);
  if (outer == data.end()) return;
  const auto* inner = outer->second.get<platform::AnyMap>();
  if (!inner) return;
  if (auto it = inner->find(kQivMosaicViewLines); it != inner->end()) {
    if (const auto* strokes = it->second.get<Strokes>()) {
      for (const auto& elements : *strokes) {
        QivMosaicLineLayer* layer = addLayer();
        for (const QivMosaicPointElement& e : elements)
          layer->elementArray.push_back(
              std::make_shared<QivMosaicPointElement>(e.rect, e.color, e.imageName));
        layer->setNeedsDisplay();
      }
    }
  }
  if (auto it = inner->find(kQivMosaicViewFrames); it != inner->end()) {
    if (const auto* cells = it->second.get<std::vector<QPointF>>())
      frameArray_.insert(frameArray_.end(), cells->begin(), cells->end());
  }
}

}  // namespace ovra
