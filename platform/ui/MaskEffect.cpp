#include "platform/ui/MaskEffect.h"

#include <QPainter>
#include <QPixmap>

#include "platform/ui/View.h"

namespace ovra::platform {
namespace {

// Where a subview lies in its superview, as drawn now.
QTransform toSuperview(const View& view) {
  return view.QGraphicsItem::transform() *
         QTransform::fromTranslate(view.pos().x(), view.pos().y());
}

// The painter's device pixels (with any device pixel ratio taken out of its transform).
double pixelRatio(const QPainter& painter) {
  return painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
}

}  // namespace

MaskEffect::MaskEffect(View& view) : view_(view) {}

void MaskEffect::applyMask(View& mask, QImage& layer, const QTransform& viewToLayer) {
  QImage alpha(layer.size(), QImage::Format_ARGB32_Premultiplied);
  alpha.setDevicePixelRatio(layer.devicePixelRatio());
  alpha.fill(Qt::transparent);
  if (!mask.isHidden()) {
    QPainter painter(&alpha);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.setOpacity(mask.opacity());
    painter.setTransform(toSuperview(mask) * viewToLayer);
    mask.renderSubtree(painter);
  }
  // Where the mask drew nothing the layer is cleared too: one pass over the whole layer.
  QPainter painter(&layer);
  painter.setCompositionMode(QPainter::CompositionMode_DestinationIn);
  painter.drawImage(QPointF(0, 0), alpha);
}

bool MaskEffect::renderMasked(View& view, QPainter& painter, const View* stopAt) {
  View& mask = *view.maskView_;
  const bool stopsInside = stopAt && stopAt->isDescendantOfView(&view);
  const double ratio = pixelRatio(painter);
  // Device pixels from the view's bounds coordinates.
  const QTransform toPixels = painter.deviceTransform();
  const QRectF maskArea = toSuperview(mask).mapRect(mask.drawnBounds());
  QRect area = toPixels.mapRect(maskArea).toAlignedRect();
  if (const QPaintDevice* device = painter.device()) {
    area &= QRect(0, 0, int(device->width() * ratio), int(device->height() * ratio));
  }
  if (area.isEmpty()) return stopsInside;  // nothing of the view shows

  QImage layer(area.size(), QImage::Format_ARGB32_Premultiplied);
  layer.fill(Qt::transparent);
  const QTransform toLayer = toPixels * QTransform::fromTranslate(-area.x(), -area.y());
  bool reached = false;
  {
    QPainter content(&layer);
    content.setRenderHints(painter.renderHints());
    content.setTransform(toLayer);
    reached = view.renderContent(content, stopAt);
  }
  applyMask(mask, layer, toLayer);
  painter.save();
  painter.setWorldTransform(QTransform::fromScale(1 / ratio, 1 / ratio));
  painter.drawImage(area.topLeft(), layer);
  painter.restore();
  return reached;
}

void MaskEffect::draw(QPainter* painter) {
  View* mask = view_.maskView();
  if (!mask) {
    drawSource(painter);
    return;
  }
  QPoint offset;
  const QPixmap source = sourcePixmap(Qt::DeviceCoordinates, &offset, QGraphicsEffect::NoPad);
  if (source.isNull()) return;
  QImage layer = source.toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
  // The pixmap's logical pixels are the painter's untransformed coordinates, shifted by offset.
  applyMask(*mask, layer,
            painter->worldTransform() * QTransform::fromTranslate(-offset.x(), -offset.y()));
  painter->save();
  painter->setWorldTransform(QTransform());
  painter->drawImage(offset, layer);
  painter->restore();
}

}  // namespace ovra::platform
