/*
 * Lets the user pick a time range by dragging two handles over a strip. The pans of both handles
 * end in changeClippingRange, which checks a step against the box's width and the shortest
 * duration, moves the handle together with the matching edge of the inner frame, and reports the
 * position as a share of the width. The frames of these parts are the sole record of the range:
 * report and draw read them. The total duration must be set before a drag, since with 0 every move
 * is refused.
 */
#include "OvraClientKit/Chat/Tool/QivEditImage/AVFoundation/SmallVideo/View/QivVideoClippingBox.h"

#include <QPainter>

#include "OvraClientKit/Chat/Tool/kitUtils.h"
#include "platform/ui/FontAliases.h"
#include "platform/ui/Label.h"
#include "platform/ui/PanGestureRecognizer.h"

namespace ovra {

using platform::GestureState;

QivVideoClippingBox::QivVideoClippingBox(const QRectF& frame) : View(frame) {
  setBackgroundColor(QColor());
  // The parts are only built here and held by the owning pointers; didMoveToSuperview makes them
  // subviews. The raw pointers serve in both states.
  boxInsideOwned_ = std::make_unique<platform::View>();
  boxInsideOwned_->setBackgroundColor(QColor());
  boxInsideOwned_->setBorderColor(Qt::white);
  boxInsideOwned_->setBorderWidth(2.0);
  boxInsideOwned_->setUserInteractionEnabled(false);
  boxInside_ = boxInsideOwned_.get();
  leftOwned_ = makeHandle(0);
  leftTime_ = leftOwned_.get();
  rightOwned_ = makeHandle(1);
  rightTime_ = rightOwned_.get();
  placeParts();
}

// The pan's callback captures this, so a handle must not outlive the box.
std::unique_ptr<platform::Label> QivVideoClippingBox::makeHandle(int tag) {
  auto handle = std::make_unique<platform::Label>();
  handle->setText("||");
  handle->setTextAlignment(platform::TextAlignment::Center);
  handle->setBackgroundColor(Qt::white);
  handle->setTextColor(Qt::gray);
  handle->setFont(platform::FontAliases::shared().systemFont(12));
  handle->setUserInteractionEnabled(true);
  handle->setTag(tag);
  handle->addGestureRecognizer(std::make_unique<platform::PanGestureRecognizer>(
      [this](platform::GestureRecognizer& pan) { changeClippingRange(pan); }));
  return handle;
}

QivVideoClippingBox::~QivVideoClippingBox() = default;

// Puts the range back to the full width, so a change of size drops the user's choice. At width 300
// the inner frame runs from 0 to 300, the left handle from -10 to 0 and the right one from 300 to
// 310.
void QivVideoClippingBox::placeParts() {
  const double w = bounds().width(), h = bounds().height();
  boxInside_->setFrame(QRectF(0, 0, w, h));
  leftTime_->setFrame(QRectF(-kHandleWidth, 0, kHandleWidth, h));
  rightTime_->setFrame(QRectF(w, 0, kHandleWidth, h));
}

void QivVideoClippingBox::boundsSizeDidChange(const QSizeF&) {
  placeParts();
  setNeedsDisplay();
}

void QivVideoClippingBox::didMoveToSuperview() {
  if (superview()) {
    // Moving an owning pointer empties it, so going straight from one superview to another adds
    // nothing twice. The inner frame goes in first, below the handles.
    if (boxInsideOwned_) addSubview(std::move(boxInsideOwned_));
    if (leftOwned_) addSubview(std::move(leftOwned_));
    if (rightOwned_) addSubview(std::move(rightOwned_));
    return;
  }
  // Out of the bar: its parts go back to the box, to come again with the next superview.
  if (boxInside_->superview() == this) boxInsideOwned_ = boxInside_->takeFromSuperview();
  // takeFromSuperview hands back a plain View; the cast is sound because leftTime_ was made as a
  // Label.
  if (leftTime_->superview() == this) {
    leftOwned_.reset(static_cast<platform::Label*>(leftTime_->takeFromSuperview().release()));
  }
  if (rightTime_->superview() == this) {
    rightOwned_.reset(static_cast<platform::Label*>(rightTime_->takeFromSuperview().release()));
  }
}

// The handles lie 10 points outside the bounds, so the plain bounds would miss touches on them;
// the margin of 15 covers them with 5 to spare.
bool QivVideoClippingBox::pointInside(const QPointF& point, const platform::TouchEvent*) const {
  return bounds()
      .adjusted(-kTouchMargin, -kTouchMargin, kTouchMargin, kTouchMargin)
      .contains(point);
}

void QivVideoClippingBox::report(bool right, std::int64_t phase) {
  if (!changeClippingRange_) return;
  const double w = bounds().width();
  // Both values are edges of the range: at width 300, an inner frame starting at 75 gives 0.25 and
  // a right handle at 225 gives 0.75.
  const double position = right ? rightTime_->frame().x() : boxInside_->frame().x();
  changeClippingRange_(QivVideoClippingState{right, w > 0 ? position / w : 0, phase});
}

void QivVideoClippingBox::changeClippingRange(platform::GestureRecognizer& recognizer) {
  auto& pan = static_cast<platform::PanGestureRecognizer&>(recognizer);
  const bool right = pan.view() == rightTime_;
  const double w = bounds().width();
  switch (pan.state()) {
    case GestureState::Began:
      report(right, 1);
      return;
    case GestureState::Changed: {
      // The translation is set back to zero after every step, so dx is the move since the last
      // one, not since the drag began.
      const double dx = pan.translationInView(this).x();
      const QRectF inner = boxInside_->frame();
      const double rightX = rightTime_->frame().x();
      bool refused = false;
      if (!right) {
        // Length of the range after this step, in seconds. With width 300, 10 s in total, the left
        // edge at 60 and the right at 90, a dx of 10 leaves 20 points, about 0.67 s, and is
        // refused.
        const double length = (rightX - inner.x() - dx) / w * totalDuration_;
        refused = leftTime_->frame().x() + dx < -kHandleWidth || length < kMinimumDuration;
        if (!refused) {
          boxInside_->setFrame(inner.adjusted(dx, 0, 0, 0));
          leftTime_->setCenter(leftTime_->center() + QPointF(dx, 0));
        }
      } else {
        const double length = (rightX + dx - inner.x()) / w * totalDuration_;
        refused = rightX + dx > w || length < kMinimumDuration;
        if (!refused) {
          boxInside_->setFrame(inner.adjusted(0, 0, dx, 0));
          rightTime_->setCenter(rightTime_->center() + QPointF(dx, 0));
        }
      }
      if (refused) kitUtils::consoleLog("视频超出了裁剪范围或裁剪后的时长小于1s");
      // A refused step is reported too, with the position unchanged.
      report(right, 2);
      setNeedsDisplay();
      pan.setTranslation(QPointF(0, 0), this);
      return;
    }
    // A cancelled or failed pan keeps the range where the drag left it; nothing is rolled back.
    case GestureState::Ended:
    case GestureState::Cancelled:
    case GestureState::Failed:
      if (!right && leftTime_->frame().x() < -kHandleWidth) {
        leftTime_->setFrame(
            leftTime_->frame().translated(-kHandleWidth - leftTime_->frame().x(), 0));
      }
      if (right && rightTime_->frame().x() > w) {
        rightTime_->setFrame(rightTime_->frame().translated(w - rightTime_->frame().x(), 0));
      }
      report(right, 3);
      return;
    case GestureState::Possible:
      return;
  }
}

void QivVideoClippingBox::draw(QPainter& painter) {
  // Dimmed outside the chosen range, which stays clear.
  const QRectF b = bounds();
  // The left handle's right edge is where the range starts. In a box 300 wide, handles at x 50 and
  // 240 dim 0 to 60 and 240 to 300.
  const double from = std::clamp(leftTime_->frame().x() + kHandleWidth, b.left(), b.right());
  const double to = std::clamp(rightTime_->frame().x(), b.left(), b.right());
  const QColor dim(0, 0, 0, 128);
  painter.fillRect(QRectF(b.left(), b.top(), from - b.left(), b.height()), dim);
  if (to > from) painter.fillRect(QRectF(to, b.top(), b.right() - to, b.height()), dim);
}

}  // namespace ovra
