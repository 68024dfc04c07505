#include "OvraClientKit/Chat/Tool/QivEditImage/QivSubmenuStickingCell.h"

#include "platform/ui/Image.h"
#include "platform/ui/ImageView.h"

namespace ovra {

QivSubmenuStickingCell::QivSubmenuStickingCell(const QRectF& frame) : platform::View(frame) {
  setupUI();
}

void QivSubmenuStickingCell::setupUI() {
  setBackgroundColor(QColor());
  imageView_ = addSubview(std::make_unique<platform::ImageView>());
  imageView_->setContentMode(platform::ContentMode::ScaleAspectFit);
}

void QivSubmenuStickingCell::setImage(const QString& name) {
  imageView_->setFrame(QRectF(QPointF(0, 0), bounds().size()));
  imageView_->setImage(platform::Image::named(name));
}

}  // namespace ovra
