/*
 * Builds a round shutter from nested views: a grey disc, a white inner disc that takes the
 * gestures, and a ring between them in depth that fills with recording progress. The ring is a
 * green layer seen through a mask, and setProgressPercentage lengthens the mask's stroke. The
 * gesture callbacks go through stored blocks, while the shoot animation only scales the two discs
 * and leaves the ring's value alone.
 */
#include "OvraClientKit/Chat/Tool/FekAVFoundation/KoxFekCameraButton.h"

#include <cmath>

#include "platform/foundation/MainQueue.h"
#include "platform/ui/BezierPath.h"
#include "platform/ui/GradientView.h"
#include "platform/ui/LongPressGestureRecognizer.h"
#include "platform/ui/ShapeView.h"
#include "platform/ui/TapGestureRecognizer.h"

namespace ovra {

namespace {
constexpr double kSide = 75;
// The rim colour as single-precision components.
const QColor kRimColour = QColor::fromRgbF(0.88235295f, 0.88235295f, 0.90196079f);
const QColor kRingGreen(76, 192, 29);
}  // namespace

std::unique_ptr<KoxFekCameraButton> KoxFekCameraButton::defaultCameraButton() {
  auto button = std::make_unique<KoxFekCameraButton>();
  // Adds the ring. A button made with the bare constructor has none, and setProgressPercentage
  // then just stores its value.
  button->initCircleAnimationLayer();
  return button;
}

KoxFekCameraButton::KoxFekCameraButton() : View(QRectF(0, 0, kSide, kSide)) {
  setCornerRadius(37);
  setBackgroundColor(kRimColour);
  // 10 + 55 + 10 = 75 centres the inner disc on the outer one.
  touchView_ = addSubview(std::make_unique<View>(QRectF(10, 10, 55, 55)));
  touchView_->setCornerRadius(touchView_->bounds().width() / 2);
  touchView_->setBackgroundColor(Qt::white);
}

KoxFekCameraButton::~KoxFekCameraButton() = default;

void KoxFekCameraButton::initCircleAnimationLayer() {
  const QRectF b = bounds();
  const float cx = static_cast<float>(b.width() / 2);
  const float cy = static_cast<float>(b.height() / 2);
  // A stroke straddles its path, so (75 - 3) / 2 = 36 puts the outer edge of the 3-point line at
  // 37.5, the disc's rim.
  const float radius = static_cast<float>((b.width() - 3) / 2);
  // One full turn from twelve o'clock, clockwise: a stroke end of 0.25 reaches three o'clock.
  const QPainterPath path = platform::BezierPath::bezierPathWithArcCenter(
                                QPointF(cx, cy), radius, -M_PI / 2, 3 * M_PI / 2, true)
                                .path();

  // Index 0 puts the grey track under the inner disc, and index 1 later slips the green layer
  // between the two.
  auto* track = insertSubview(std::make_unique<platform::ShapeView>(b), 0);
  track->setFillColor(QColor());
  track->setStrokeColor(QColor::fromRgbF(225 / 255.0, 225 / 255.0, 230 / 255.0));
  track->setLineWidth(3);
  track->setPath(path);
  track->setStrokeEnd(1);
  track->setUserInteractionEnabled(false);

  auto progress = std::make_unique<platform::ShapeView>(b);
  progress->setFillColor(QColor());
  progress->setStrokeColor(Qt::black);
  progress->setLineCap(platform::LineCap::Square);
  progress->setLineWidth(3);
  progress->setPath(path);
  progress->setStrokeEnd(0);
  // Taken before the move below: the gradient view owns the mask, and this pointer is how progress
  // reaches it.
  progressLayer_ = progress.get();

  gradient_ = insertSubview(std::make_unique<platform::GradientView>(b), 1);
  gradient_->setColors({kRingGreen, kRingGreen});
  gradient_->setStartPoint({0, 0});
  gradient_->setEndPoint({0, 1});
  gradient_->setMaskView(std::move(progress));
  gradient_->setUserInteractionEnabled(false);
}

void KoxFekCameraButton::configureTapCameraButtonEventWithBlock(TapBlock block) {
  // The recognisers read the stored block when they fire, so after a second call both run the
  // newest one.
  tapEventBlock_ = std::move(block);
  touchView_->addGestureRecognizer(
      std::make_unique<platform::TapGestureRecognizer>([this](platform::TapGestureRecognizer& r) {
        if (tapEventBlock_) tapEventBlock_(r);
      }));
}

void KoxFekCameraButton::configureLongPressCameraButtonEventWithBlock(LongPressBlock block) {
  longPressEventBlock_ = std::move(block);
  touchView_->addGestureRecognizer(std::make_unique<platform::LongPressGestureRecognizer>(
      [this](platform::LongPressGestureRecognizer& r) {
        if (longPressEventBlock_) longPressEventBlock_(r);
      }));
}

void KoxFekCameraButton::setProgressPercentage(double progress) {
  progressPercentage_ = progress;
  if (!progressLayer_) return;
  progressLayer_->setStrokeEnd(progress);
  progressLayer_->removeAllAnimations();
}

void KoxFekCameraButton::startShootAnimationWithDuration(double seconds) {
  const auto duration = platform::durationFromSeconds(seconds);
  View::animate(duration, [this] {
    // The inner disc sits inside the scaled one, so its net scale is 1.6 * 0.5 = 0.8: 55 points
    // show as 44 while the rim grows from 75 to 120.
    const double grown = 1.6f;
    setTransform(QTransform::fromScale(grown, grown));
    touchView_->setTransform(QTransform::fromScale(0.5, 0.5));
  });
}

void KoxFekCameraButton::stopShootAnimation() {
  // Both transforms go back at once, then animations still under way are removed so that neither
  // disc goes on growing or shrinking.
  View::performWithoutAnimation([this] {
    setTransform(QTransform());
    touchView_->setTransform(QTransform());
  });
  removeAllAnimations();
  touchView_->removeAllAnimations();
}

}  // namespace ovra
