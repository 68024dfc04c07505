#include "platform/ui/VisualEffectView.h"

#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>

#include "platform/ui/ImageBlur.h"

namespace ovra::platform {
namespace {

// What is behind is drawn this much smaller and blurred there: the blur hides the detail
// anyway, and it costs a sixteenth.
constexpr double kBackdropScale = 0.25;

}  // namespace

VisualEffectView::VisualEffectView(std::optional<BlurEffectStyle> effect, const QRectF& frame)
    : View(frame), effect_(effect) {}

VisualEffectView::~VisualEffectView() = default;

void VisualEffectView::setEffect(std::optional<BlurEffectStyle> effect) {
  effect_ = effect;
  setNeedsDisplay();
}

double VisualEffectView::blurRadius(BlurEffectStyle style) {
  return style == BlurEffectStyle::Dark ? 20 : 30;
}

QColor VisualEffectView::tintColor(BlurEffectStyle style) {
  switch (style) {
    case BlurEffectStyle::ExtraLight:
      return QColor(247, 247, 247, 204);
    case BlurEffectStyle::Light:
      return QColor(255, 255, 255, 77);
    case BlurEffectStyle::Dark:
      return QColor(28, 28, 30, 186);
  }
  return {};
}

void VisualEffectView::draw(QPainter& painter) {
  if (!effect_) return;
  const QRectF area = bounds();
  // Device pixels of this view, and of the window's root view, as painted now.
  const QTransform toPixels = painter.deviceTransform();
  View* root = this;
  while (root->superview()) root = root->superview();
  const double ratio = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
  const double scale = std::sqrt(std::fabs(toPixels.determinant())) * kBackdropScale;
  const double sigma = blurRadius(*effect_) / 2 * scale;
  // A margin keeps the edges from blurring towards clear.
  const double margin = std::ceil(sigma * 2);
  QRect pixels = toPixels.mapRect(area).toAlignedRect();
  const QSize size(std::max(1, int(std::ceil(pixels.width() * kBackdropScale + 2 * margin))),
                   std::max(1, int(std::ceil(pixels.height() * kBackdropScale + 2 * margin))));
  QImage backdrop(size, QImage::Format_ARGB32_Premultiplied);
  backdrop.fill(Qt::white);
  if (root != this) {
    // Root coordinates → scene → this view → device pixels → the small backdrop.
    const QTransform rootToThis = root->sceneTransform() * sceneTransform().inverted();
    QPainter behind(&backdrop);
    behind.setRenderHint(QPainter::SmoothPixmapTransform);
    behind.setTransform(rootToThis * toPixels *
                        QTransform::fromTranslate(-pixels.x(), -pixels.y()) *
                        QTransform::fromScale(kBackdropScale, kBackdropScale) *
                        QTransform::fromTranslate(margin, margin));
    root->renderSubtree(behind, this);
  }
  blurImage(backdrop, sigma);
  const QTransform world = painter.worldTransform();
  painter.save();
  if (cornerRadius() > 0) {
    // The blur takes the view's rounded shape, as its background colour would.
    QPainterPath rounded;
    rounded.addRoundedRect(area, cornerRadius(), cornerRadius());
    painter.setClipPath(rounded, Qt::IntersectClip);
  }
  painter.setWorldTransform(QTransform::fromScale(1 / ratio, 1 / ratio));
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  const QRectF source(margin, margin, pixels.width() * kBackdropScale,
                      pixels.height() * kBackdropScale);
  painter.drawImage(QRectF(pixels), backdrop, source);
  painter.setWorldTransform(world);
  painter.fillRect(area, tintColor(*effect_));
  painter.restore();
}

std::string VisualEffectView::debugDescription() const {
  if (!effect_) return "effect=none";
  switch (*effect_) {
    case BlurEffectStyle::ExtraLight:
      return "effect=extraLight";
    case BlurEffectStyle::Light:
      return "effect=light";
    case BlurEffectStyle::Dark:
      return "effect=dark";
  }
  return {};
}

}  // namespace ovra::platform
