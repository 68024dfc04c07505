// A transparent layer on which one finger paints a mosaic: square cells on a fixed grid
// (type 0) or stamps of the brush picture (type 1), each coloured by the owner's colour
// source at that point. Each stroke is one layer; strokes undo one at a time, clear, and
// round-trip through a snapshot dictionary.
//
//   auto* mosaic = imageView->addSubview(std::make_unique<QivMosaicView>(imageView->bounds()));
//   mosaic->brushColor = [photo](QPointF p) { return qivcommon::qiv_colorAtPixel(photo, p); };
#pragma once

#include <QColor>
#include <QPointF>
#include <QSizeF>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "platform/foundation/Any.h"
#include "platform/ui/View.h"

namespace ovra {

class QivMosaicLineLayer;
class QivMosaicPointElement;

class QivMosaicView : public platform::View {
 public:
  // The snapshot's keys: the outer one, and inside it the strokes and the painted cells.
  static constexpr const char* kQivMosaicViewData = "kQivMosaicViewData";
  static constexpr const char* kQivMosaicViewLines = "kQivMosaicViewLines";
  static constexpr const char* kQivMosaicViewFrames = "kQivMosaicViewFrames";
  // The brush picture of type 1 stamps.
  static constexpr const char* kBrushImageName = "EditMosaicBrush";
  // A snapshot's strokes: one list of elements per stroke, oldest first.
  using Strokes = std::vector<std::vector<QivMosaicPointElement>>;

  explicit QivMosaicView(const QRectF& frame = QRectF());
  ~QivMosaicView() override;

  // 0 square cells, 1 brush stamps; other values paint nothing.
  std::uint64_t mosaicType = 0;
  double squareWidth = 15;
  // The stamp size; its width must be at least 1.
  QSizeF paintSize{50, 50};
  // The colour at a point; unset (or an invalid colour) paints clear.
  std::function<QColor(QPointF)> brushColor;
  // A stroke added its first element by moving.
  std::function<void()> brushBegan;
  // A stroke of more than one element ended.
  std::function<void()> brushEnded;

  const std::vector<QivMosaicLineLayer*>& layerArray() const { return layerArray_; }
  const std::vector<QPointF>& frameArray() const { return frameArray_; }
  bool isDrawing() const { return isWork_; }
  bool canBack() const { return !layerArray_.empty(); }
  void goBack();
  void clear();
  // None when nothing is painted.
  std::optional<platform::AnyMap> data() const;
  // Adds a snapshot's strokes after those on show; anything not of the snapshot's shape is
  // left out.
  void setData(const platform::AnyMap& data);

  // The grid cell (its top-left corner) of a point, and the cells a rectangle covers.
  QPointF divideMosaicPoint(const QPointF& point) const;
  std::vector<QPointF> divideMosaicRect(const QRectF& rect) const;

  void touchesBegan(const Touches& touches, const platform::TouchEvent& event) override;
  void touchesMoved(const Touches& touches, const platform::TouchEvent& event) override;
  void touchesEnded(const Touches& touches, const platform::TouchEvent& event) override;
  void touchesCancelled(const Touches& touches, const platform::TouchEvent& event) override;

 private:
  void customInit();
  QColor colourAt(const QPointF& point) const;
  QivMosaicLineLayer* addLayer();
  bool holdsCell(const QPointF& cell) const;
  void removeCell(const QPointF& cell);
  void endStroke();

  std::vector<QivMosaicLineLayer*> layerArray_;
  std::vector<QPointF> frameArray_;
  bool isBegan_ = false;
  bool isWork_ = false;
};

}  // namespace ovra
