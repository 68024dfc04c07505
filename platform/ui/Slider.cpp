/*
 * A control that picks a value from a range by dragging a thumb along a track. The value lives in
 * an animatable property: drawing and hit testing place the thumb from its presentation value,
 * while dragging calculates with the set value. beginTracking() records where the finger and value
 * started, continueTracking() derives each new value from that start, and endTracking() or
 * cancelTracking() closes the drag. Value-changed events come from the tracking methods, not from
 * setValue().
 */
#include "platform/ui/Slider.h"

#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <chrono>
#include <sstream>

#include "platform/ui/Touch.h"

namespace ovra::platform {
namespace {

constexpr auto kValueAnimation = std::chrono::milliseconds(200);
// A finger this close to the thumb (in points) still takes it.
constexpr double kThumbTouchMargin = 10;

QColor dimmed(QColor color, bool enabled) {
  if (!enabled) color.setAlphaF(color.alphaF() * 0.45f);
  return color;
}

}  // namespace

Slider::Slider(const QRectF& frame) : Control(frame), value_(*this, 0.0) {}

Slider::~Slider() = default;

float Slider::clamped(float value) const { return std::clamp(value, minimum_, maximum_); }

// The value is clamped first. The unanimated branch opts out explicitly, so a call inside a
// View::animate block still takes effect at once.
void Slider::setValue(float value, bool animated) {
  const float next = clamped(value);
  if (!animated) {
    View::performWithoutAnimation([&] { value_.set(next); });
    return;
  }
  View::animate(kValueAnimation, Duration::zero(), kViewAnimationOptionBeginFromCurrentState,
                [&] { value_.set(next); });
}

// The other limit gives way so that minimum_ <= maximum_ holds, which std::clamp requires. With
// range 0..1 and value 0.5, a minimum of 2 gives the range 2..2 and value 2.
void Slider::setMinimumValue(float minimum) {
  minimum_ = minimum;
  maximum_ = std::max(maximum_, minimum_);
  if (value() != clamped(value())) setValue(value());
  setNeedsDisplay();
}

void Slider::setMaximumValue(float maximum) {
  maximum_ = maximum;
  minimum_ = std::min(minimum_, maximum_);
  if (value() != clamped(value())) setValue(value());
  setNeedsDisplay();
}

void Slider::setMinimumTrackTintColor(const QColor& color) {
  minimumTint_ = color;
  setNeedsDisplay();
}

void Slider::setMaximumTrackTintColor(const QColor& color) {
  maximumTint_ = color;
  setNeedsDisplay();
}

void Slider::setThumbTintColor(const QColor& color) {
  thumbTint_ = color;
  setNeedsDisplay();
}

void Slider::setThumbImage(const Image& image, unsigned state) {
  thumbImages_[state] = image;
  setNeedsDisplay();
}

// A missing or null image for the state falls back to the normal one; the result can still be
// null, and then the disc is drawn.
Image Slider::thumbImageForState(unsigned state) const {
  auto it = thumbImages_.find(state);
  if (it != thumbImages_.end() && !it->second.isNull()) return it->second;
  it = thumbImages_.find(kControlStateNormal);
  return it != thumbImages_.end() ? it->second : Image();
}

QSizeF Slider::thumbSize() const {
  const Image image = currentThumbImage();
  return image.isNull() ? QSizeF(kThumbDiameter, kThumbDiameter) : image.size();
}

QRectF Slider::trackRectForBounds(const QRectF& bounds) const {
  return QRectF(bounds.x(), bounds.center().y() - kTrackHeight / 2, bounds.width(), kTrackHeight);
}

QRectF Slider::thumbRectForBounds(const QRectF& bounds, const QRectF& trackRect,
                                  float value) const {
  const QSizeF thumb = thumbSize();
  const double range = maximum_ - minimum_;
  // An empty range puts the thumb at the left end instead of dividing by zero.
  const double fraction = range > 0 ? std::clamp((value - minimum_) / range, 0.0, 1.0) : 0.0;
  // The thumb travels the track's width less its own, so it stays inside at both ends: track 200,
  // thumb 30 and fraction 0.5 give x = 85 and a centre at 100.
  const double x = trackRect.x() + (trackRect.width() - thumb.width()) * fraction;
  return QRectF(x, bounds.center().y() - thumb.height() / 2, thumb.width(), thumb.height());
}

QRectF Slider::currentThumbRect() const {
  const QRectF b = bounds();
  return thumbRectForBounds(b, trackRectForBounds(b), float(value_.presentation()));
}

QSizeF Slider::sizeThatFits(const QSizeF& size) const {
  return QSizeF(size.width(), std::max(kDefaultHeight, thumbSize().height()));
}

// Returning false refuses the touch, so a press on the track away from the thumb does not move it.
// A continuous slider sends an event on touch-down even though the value has not changed.
bool Slider::beginTracking(const Touch& touch, const TouchEvent& event) {
  const QRectF thumb = currentThumbRect().adjusted(-kThumbTouchMargin, -kThumbTouchMargin,
                                                   kThumbTouchMargin, kThumbTouchMargin);
  const QPointF at = touch.locationInView(this);
  if (!thumb.contains(at)) return false;
  removeAllAnimations();  // a running setValue animation stops where the finger takes over
  dragging_ = true;
  dragStartX_ = at.x();
  dragStartValue_ = value();
  if (continuous_) sendActionsForControlEvents(kControlEventValueChanged, &event);
  return true;
}

bool Slider::continueTracking(const Touch& touch, const TouchEvent& event) {
  if (!dragging_) return false;
  const QRectF track = trackRectForBounds(bounds());
  const double travel = track.width() - thumbSize().width();
  // Without room to travel the drag stays alive but changes nothing, which also avoids dividing by
  // zero.
  if (travel <= 0) return true;
  const double moved = touch.locationInView(this).x() - dragStartX_;
  // Measured from the drag's start, not the last move, so a finger that overshoots an end must
  // come back before the thumb follows. With travel 170 and range 0..1, moving 34 points from 0.5
  // gives 0.7.
  const float next = clamped(float(dragStartValue_ + moved / travel * (maximum_ - minimum_)));
  // A thumb held at an end sends no repeated events.
  if (next == value()) return true;
  View::performWithoutAnimation([&] { value_.set(next); });
  if (continuous_) sendActionsForControlEvents(kControlEventValueChanged, &event);
  return true;
}

void Slider::endTracking(const Touch* touch, const TouchEvent& event) {
  if (!dragging_) return;
  dragging_ = false;
  // A continuous slider sends a closing event even if nothing changed; otherwise the one event of
  // the drag is sent here, if the value differs from the start.
  if (continuous_ || value() != dragStartValue_) {
    sendActionsForControlEvents(kControlEventValueChanged, &event);
  }
}

// The value stays where the drag left it, and no event is sent.
void Slider::cancelTracking(const TouchEvent& event) { dragging_ = false; }

void Slider::drawThumb(QPainter& painter, const QRectF& rect) const {
  const Image image = currentThumbImage();
  if (!image.isNull()) {
    image.draw(painter, rect);
    return;
  }
  // A white disc, lifted by a soft shadow and a hairline edge.
  painter.setPen(Qt::NoPen);
  // The three faint discs overlap, so the shadow is darkest next to the thumb and thins out over
  // 2.4 points, shifted down by 1.5.
  for (int ring = 3; ring >= 1; --ring) {
    painter.setBrush(QColor(0, 0, 0, 12));
    const double grow = ring * 0.8;
    painter.drawEllipse(rect.adjusted(-grow, -grow + 1.5, grow, grow + 1.5));
  }
  painter.setBrush(thumbTint_);  // opaque even when disabled: the track must not show through
  painter.setPen(QPen(QColor(0, 0, 0, 30), 0.5));
  // Inset by half the 0.5 pen, so the hairline stays within rect.
  painter.drawEllipse(rect.adjusted(0.25, 0.25, -0.25, -0.25));
}

void Slider::draw(QPainter& painter) {
  const QRectF b = bounds();
  const QRectF track = trackRectForBounds(b);
  const QRectF thumb = currentThumbRect();
  painter.setRenderHint(QPainter::Antialiasing);
  const double radius = track.height() / 2;
  // Both colours fill the same rounded track, each clipped at the thumb's centre, so the outer
  // ends stay round and the straight seam lies under the thumb.
  const double split = std::clamp(thumb.center().x(), track.left(), track.right());
  QPainterPath whole;
  whole.addRoundedRect(track, radius, radius);
  painter.save();
  painter.setClipRect(
      QRectF(split, track.top() - 1, track.right() - split + 1, track.height() + 2));
  painter.fillPath(whole, dimmed(maximumTint_, isEnabled()));
  // Drops the clip, which would otherwise also cut the minimum side.
  painter.restore();
  painter.save();
  painter.setClipRect(
      QRectF(track.left() - 1, track.top() - 1, split - track.left() + 1, track.height() + 2));
  painter.fillPath(whole, dimmed(minimumTint_, isEnabled()));
  painter.restore();
  drawThumb(painter, thumb);
}

std::string Slider::debugDescription() const {
  std::ostringstream out;
  out << "value=" << value() << " range=" << minimum_ << ".." << maximum_;
  return out.str();
}

}  // namespace ovra::platform
