// The crop grid laid over the clip screen: the crop rectangle with thirds and corner
// brackets, the dimming outside it, and eight invisible handles (four corners, four edges)
// that resize it within maxGridRect and down to minGridSize. A touch off the handles passes
// through to the photo's zoom view beneath. The owner hears of every resize step.
//
//   auto* grid = view->addSubview(std::make_unique<QivGridView>(view->bounds()));
//   grid->setDelegate(this);
//   grid->setMaxGridRect(area);
//   grid->setGridRect(photoFrame);
#pragma once

#include <QRectF>
#include <QSizeF>

#include "OvraClientKit/Chat/Tool/QivEditImage/AVFoundation/SmallVideo/View/QivGridViewDelegate.h"
#include "OvraClientKit/Chat/Tool/QivEditImage/AVFoundation/SmallVideo/View/QivResizeControlDelegate.h"
#include "platform/ui/DelegatePointer.h"
#include "platform/ui/View.h"

namespace ovra {

class QivGridLayer;
class QivGridMaskLayer;
class QivResizeControl;

class QivGridView : public platform::View, public QivResizeControlDelegate {
 public:
  explicit QivGridView(const QRectF& frame = QRectF());

  QRectF gridRect() const { return gridRect_; }
  // With the dimming following (fading in), without animating the grid.
  void setGridRect(const QRectF& rect) { setGridRect(rect, true); }
  void setGridRect(const QRectF& rect, bool maskLayer) { setGridRect(rect, maskLayer, false); }
  void setGridRect(const QRectF& rect, bool maskLayer, bool animated);
  QRectF maxGridRect() const { return maxGridRect_; }
  void setMaxGridRect(const QRectF& rect) { maxGridRect_ = rect; }
  QSizeF minGridSize() const { return minGridSize_; }
  void setMinGridSize(const QSizeF& size) { minGridSize_ = size; }
  bool showMaskLayer() const { return showMaskLayer_; }
  // Hidden dimming also stops the grid taking touches (the photo moves beneath).
  void setShowMaskLayer(bool show);
  bool dragging() const { return dragging_; }
  void setDelegate(QivGridViewDelegate* delegate) { delegate_.set(delegate); }
  void setDelegate(const std::shared_ptr<QivGridViewDelegate>& delegate) {
    delegate_.set(delegate);
  }

  QivGridLayer* gridLayer() const { return gridLayer_; }
  QivGridMaskLayer* gridMaskLayer() const { return gridMaskLayer_; }
  QivResizeControl* topLeftCornerView() const { return topLeftCornerView_; }
  QivResizeControl* topRightCornerView() const { return topRightCornerView_; }
  QivResizeControl* bottomLeftCornerView() const { return bottomLeftCornerView_; }
  QivResizeControl* bottomRightCornerView() const { return bottomRightCornerView_; }
  QivResizeControl* topEdgeView() const { return topEdgeView_; }
  QivResizeControl* leftEdgeView() const { return leftEdgeView_; }
  QivResizeControl* bottomEdgeView() const { return bottomEdgeView_; }
  QivResizeControl* rightEdgeView() const { return rightEdgeView_; }

  void layoutSubviews() override;
  platform::View* hitTest(const QPointF& point, const platform::TouchEvent* event) override;
  // Only view (every handle for null) takes touches.
  void enableCornerViewUserInteraction(platform::View* view);
  void updateResizeControlFrame();
  // The rectangle a drag of handle asks for, clamped to maxGridRect and minGridSize.
  QRectF cropRectMakeWithResizeControlView(QivResizeControl& handle) const;

  void resizeConrolDidBeginResizing(QivResizeControl& control) override;
  void resizeConrolDidResizing(QivResizeControl& control) override;
  void resizeConrolDidEndResizing(QivResizeControl& control) override;

 private:
  QivResizeControl* makeHandle();

  QRectF gridRect_;
  QRectF maxGridRect_;
  QSizeF minGridSize_{60, 60};
  QRectF initialRect_;
  bool showMaskLayer_ = false;
  bool dragging_ = false;
  platform::DelegatePointer<QivGridViewDelegate> delegate_;
  QivGridLayer* gridLayer_ = nullptr;
  QivGridMaskLayer* gridMaskLayer_ = nullptr;
  QivResizeControl* topLeftCornerView_ = nullptr;
  QivResizeControl* topRightCornerView_ = nullptr;
  QivResizeControl* bottomLeftCornerView_ = nullptr;
  QivResizeControl* bottomRightCornerView_ = nullptr;
  QivResizeControl* topEdgeView_ = nullptr;
  QivResizeControl* leftEdgeView_ = nullptr;
  QivResizeControl* bottomEdgeView_ = nullptr;
  QivResizeControl* rightEdgeView_ = nullptr;
};

}  // namespace ovra
