/*
 * Insets a picture within a white view, so that the uncovered white forms the border. setColor
 * stores the width and asks for a layout; layoutSubviews places the picture and reads the corner
 * radius afresh each time.
 */
#include "OvraClientKit/Chat/View/cell/NoxHeadImageView.h"

#include <memory>

#include "OvraClientKit/Src/OvraKitCustomInfo.h"
#include "platform/ui/ImageView.h"

namespace ovra {

NoxHeadImageView::NoxHeadImageView(const QRectF& frame) : View(frame) {
  setClipsToBounds(true);
  setBackgroundColor(Qt::white);
  imageView_ = addSubview(std::make_unique<platform::ImageView>(bounds()));
  imageView_->setClipsToBounds(true);
}

void NoxHeadImageView::setColor(const QColor&, double bording) {
  bordering_ = bording;
  setNeedsLayout();
}

void NoxHeadImageView::layoutSubviews() {
  View::layoutSubviews();
  const QRectF b = bounds();
  // bordering_ is the total for both sides: a 40-point view with 4 gives a 36-point picture with 2
  // points of white on each side.
  const double w = b.width() - bordering_;
  const double h = b.height() - bordering_;
  imageView_->setFrame(QRectF(b.center().x() - w / 2, b.center().y() - h / 2, w, h));
  const double radius = OvraKitCustomInfo::shareCustomInfo()->portrait_cornerRadius;
  setCornerRadius(radius);
  imageView_->setCornerRadius(radius);
}

}  // namespace ovra
