// The transparent graffiti layer over the photo: one finger draws a stroke, each stroke shown
// by its own shape view; strokes undo one at a time, redo, clear, and round-trip through a
// snapshot. The photo editor owns one and enables its touches only with the graffiti tool.
#pragma once

#include <QColor>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "OvraClientKit/Chat/Tool/QivEditImage/QivDrawBezierPath.h"
#include "platform/ui/View.h"

namespace ovra {

namespace platform {
class ShapeView;
}

class QivDrawView : public platform::View {
 public:
  // The snapshot's one key.
  static constexpr const char* kQivDrawViewData = "kQivDrawViewData";
  using Snapshot = std::vector<QivDrawBezierPath>;

  explicit QivDrawView(const QRectF& frame = QRectF());
  ~QivDrawView() override;

  double lineWidth = 5.0;
  QColor lineColor = Qt::black;
  std::function<void()> drawBegan;
  std::function<void()> drawEnded;

  const std::vector<QivDrawBezierPath>& lineArray() const { return lineArray_; }
  const std::vector<platform::ShapeView*>& layerArray() const { return layerArray_; }
  const std::vector<QivDrawBezierPath>& deleteLineArray() const { return deleteLineArray_; }
  std::size_t deleteLayerCount() const { return deleteLayerArray_.size(); }

  bool isDrawing() const { return isWork_; }
  bool canBack() const { return !lineArray_.empty(); }
  bool canForward() const { return !deleteLineArray_.empty(); }

  // A copy of the strokes on show under kQivDrawViewData; nullopt when there are none.
  std::optional<Snapshot> data() const;
  // Appends the snapshot's strokes to those on show; the redo stack is untouched.
  void setData(const Snapshot& data);

  void touchesBegan(const Touches& touches, const platform::TouchEvent& event) override;
  void touchesMoved(const Touches& touches, const platform::TouchEvent& event) override;
  void touchesEnded(const Touches& touches, const platform::TouchEvent& event) override;
  void touchesCancelled(const Touches& touches, const platform::TouchEvent& event) override;

  std::unique_ptr<platform::ShapeView> createShapeLayer(const QivDrawBezierPath& path) const;
  void goBack();
  void goForward();
  void clear();

 private:
  void finishStroke();

  std::vector<QivDrawBezierPath> lineArray_;
  std::vector<platform::ShapeView*> layerArray_;
  std::vector<QivDrawBezierPath> deleteLineArray_;
  // Undone layers are out of the tree and owned here until redone or cleared.
  std::vector<std::unique_ptr<platform::View>> deleteLayerArray_;
  bool isBegan_ = false;
  bool isWork_ = false;
};

}  // namespace ovra
