/*
 * Paints a flat progress bar from a clamped fraction and two colours, redrawing whenever one of
 * them is set.
 */
#include "platform/ui/ProgressView.h"

#include <QPainter>
#include <algorithm>
#include <sstream>

namespace ovra::platform {

ProgressView::ProgressView(const QRectF& frame) : View(frame) { setUserInteractionEnabled(false); }

void ProgressView::setProgress(double progress, bool) {
  progress_ = std::clamp(progress, 0.0, 1.0);
  setNeedsDisplay();
}

void ProgressView::setProgressTintColor(const QColor& color) {
  tint_ = color;
  setNeedsDisplay();
}

void ProgressView::setTrackTintColor(const QColor& color) {
  track_ = color;
  setNeedsDisplay();
}

void ProgressView::draw(QPainter& painter) {
  const QRectF b = bounds();
  // The track goes first, since it covers the whole bounds and would hide the tint. At progress
  // 0.4 a bar 150 wide is tinted for 60 points.
  painter.fillRect(b, track_);
  painter.fillRect(QRectF(b.topLeft(), QSizeF(b.width() * progress_, b.height())), tint_);
}

std::string ProgressView::debugDescription() const {
  std::ostringstream out;
  out << "progress=" << progress_;
  return out.str();
}

}  // namespace ovra::platform
