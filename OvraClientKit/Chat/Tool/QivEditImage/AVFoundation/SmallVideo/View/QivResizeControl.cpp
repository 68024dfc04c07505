/*
 * Turns a pan on a view into a translation that a delegate reads back from the control. The
 * constructor attaches one pan recogniser whose callback ends in handlePan; that stores the start
 * point or the current translation first and notifies the delegate after, so the delegate sees the
 * value just stored. Enabling and disabling go straight to the recogniser.
 */
#include "OvraClientKit/Chat/Tool/QivEditImage/AVFoundation/SmallVideo/View/QivResizeControl.h"

#include <QPointer>
#include <cmath>

#include "OvraClientKit/Chat/Tool/QivEditImage/AVFoundation/SmallVideo/View/QivResizeControlDelegate.h"
#include "platform/ui/PanGestureRecognizer.h"

namespace ovra {

QivResizeControl::QivResizeControl(const QRectF& frame) : platform::View(frame) {
  setBackgroundColor(QColor());
  // The callback holds a weak pointer, so a pan reported after the control is gone does nothing.
  QPointer<QivResizeControl> weak(this);
  gestureRecognizer_ = addGestureRecognizer(
      std::make_unique<platform::PanGestureRecognizer>([weak](platform::PanGestureRecognizer& r) {
        if (weak) weak->handlePan(r);
      }));
}

bool QivResizeControl::isEnabled() const { return gestureRecognizer_->isEnabled(); }

void QivResizeControl::setEnabled(bool enabled) { gestureRecognizer_->setEnabled(enabled); }

void QivResizeControl::handlePan(platform::PanGestureRecognizer& recognizer) {
  const QPointF t = recognizer.translationInView(superview());
  switch (recognizer.state()) {
    case platform::GestureState::Began:
      startPoint_ = QPointF(std::round(t.x()), t.y());
      if (auto d = delegate_.lock()) d->resizeConrolDidBeginResizing(*this);
      break;
    case platform::GestureState::Changed:
      translation_ =
          QPointF(std::round(startPoint_.x() + t.x()), std::round(startPoint_.y() + t.y()));
      if (auto d = delegate_.lock()) d->resizeConrolDidResizing(*this);
      break;
    // A cancelled pan is reported just like a finished one, and translation() keeps its last
    // value.
    case platform::GestureState::Ended:
    case platform::GestureState::Cancelled:
      if (auto d = delegate_.lock()) d->resizeConrolDidEndResizing(*this);
      break;
    default:
      break;
  }
}

}  // namespace ovra
