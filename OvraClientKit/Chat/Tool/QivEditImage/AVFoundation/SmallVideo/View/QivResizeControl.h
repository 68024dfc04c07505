// One invisible drag handle of the crop grid: its pan becomes a translation rounded to whole
// points, which the grid reads at every step to resize its rectangle.
#pragma once

#include <QPointF>

#include "OvraClientKit/Chat/Tool/QivEditImage/AVFoundation/SmallVideo/View/QivResizeControlDelegate.h"
#include "platform/ui/DelegatePointer.h"
#include "platform/ui/View.h"

namespace ovra {

namespace platform {
class PanGestureRecognizer;
}

class QivResizeControl : public platform::View {
 public:
  explicit QivResizeControl(const QRectF& frame = QRectF());

  void setDelegate(QivResizeControlDelegate* delegate) { delegate_.set(delegate); }
  platform::PanGestureRecognizer* gestureRecognizer() const { return gestureRecognizer_; }
  // The pan's translation when it began (x rounded).
  QPointF startPoint() const { return startPoint_; }
  // The rounded translation of the current drag.
  QPointF translation() const { return translation_; }
  // The pan recogniser's own switch.
  bool isEnabled() const;
  void setEnabled(bool enabled);

  void handlePan(platform::PanGestureRecognizer& recognizer);

 private:
  platform::DelegatePointer<QivResizeControlDelegate> delegate_;
  platform::PanGestureRecognizer* gestureRecognizer_ = nullptr;
  QPointF startPoint_;
  QPointF translation_;
};

}  // namespace ovra
