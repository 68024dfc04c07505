// Masks a view and its subviews by the alpha of the view's mask view (View::setMaskView):
// as the item's graphics effect when a shown window's scene draws it, and through
// renderMasked() in offscreen renders. Made and owned by View (Qt deletes the effect).
#pragma once

#include <QGraphicsEffect>
#include <QImage>
#include <QTransform>

class QPainter;

namespace ovra::platform {

class View;

class MaskEffect : public QGraphicsEffect {
 public:
  explicit MaskEffect(View& view);

  // Draws view's subtree into painter through its mask; true once stopAt was reached.
  static bool renderMasked(View& view, QPainter& painter, const View* stopAt);

 protected:
  void draw(QPainter* painter) override;

 private:
  // Keeps only as much of layer as the mask covers; viewToLayer maps the masked view's
  // bounds coordinates to the layer's logical pixels.
  static void applyMask(View& mask, QImage& layer, const QTransform& viewToLayer);

  View& view_;
};

}  // namespace ovra::platform
