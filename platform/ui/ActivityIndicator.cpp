/*
 * Draws a spinner of twelve spokes whose bright one advances with a repeating main-queue timer.
 * Starting shows the view and creates the timer, each tick moves the phase and requests a redraw,
 * and drawing derives every spoke's opacity from that phase. Stopping cancels the timer but keeps
 * the phase, so a restart resumes from the same spoke.
 */
#include "platform/ui/ActivityIndicator.h"

#include <QPainter>
#include <cmath>
#include <numbers>

namespace ovra::platform {

ActivityIndicator::ActivityIndicator(ActivityIndicatorStyle style)
    : View(QRectF(0, 0, style == ActivityIndicatorStyle::Large ? 37 : 20,
                  style == ActivityIndicatorStyle::Large ? 37 : 20)),
      color_(style == ActivityIndicatorStyle::White ? QColor(Qt::white) : QColor(128, 128, 128)) {
  setUserInteractionEnabled(false);
  setHidden(true);
}

ActivityIndicator::~ActivityIndicator() = default;

void ActivityIndicator::startAnimating() {
  if (animating_) return;
  animating_ = true;
  setHidden(false);
  // Twelve steps of 83 ms make one turn in about a second.
  timer_ = MainQueue::current().every(std::chrono::milliseconds(83), [this] {
    phase_ = (phase_ + 1) % 12;
    setNeedsDisplay();
  });
}

void ActivityIndicator::stopAnimating() {
  timer_.cancel();
  animating_ = false;
  if (hidesWhenStopped_) setHidden(true);
}

void ActivityIndicator::setHidesWhenStopped(bool hides) {
  hidesWhenStopped_ = hides;
  // While animating, the new setting waits for stopAnimating.
  if (!animating_) setHidden(hides);
}

void ActivityIndicator::setColor(const QColor& color) {
  color_ = color;
  setNeedsDisplay();
}

void ActivityIndicator::draw(QPainter& painter) {
  const QRectF b = bounds();
  const double r = std::min(b.width(), b.height()) / 2;
  painter.setRenderHint(QPainter::Antialiasing);
  for (int i = 0; i < 12; ++i) {
    QColor c = color_;
    // Adding 12 keeps the remainder non-negative: phase 2 and spoke 11 give age 3, hence alpha
    // 0.8125.
    const int age = (phase_ - i + 12) % 12;  // spokes fade behind the bright one
    c.setAlphaF(static_cast<float>(1.0 - 0.75 * age / 12.0));
    const double a = i * std::numbers::pi / 6;
    // Spoke 0 points up, as y grows downward, and higher indexes go clockwise.
    const QPointF dir(std::sin(a), -std::cos(a));
    painter.setPen(QPen(c, r / 4, Qt::SolidLine, Qt::RoundCap));
    painter.drawLine(b.center() + dir * r * 0.5, b.center() + dir * r * 0.9);
  }
}

std::string ActivityIndicator::debugDescription() const {
  return animating_ ? "animating" : "stopped";
}

}  // namespace ovra::platform
