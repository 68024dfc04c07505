/*
 * Shows one named picture in an image view that is created once, with the cell, and then reused
 * for each new name.
 */
#include "OvraClientKit/Chat/Tool/QivEditImage/QivSubmenuStickingCell.h"

#include "OvraClientKit/Chat/Tool/QivEditImage/General/QivAnimateImageView/QivImage.h"
#include "OvraClientKit/Chat/Tool/QivEditImage/General/QivAnimateImageView/QivImageView.h"

namespace ovra {

QivSubmenuStickingCell::QivSubmenuStickingCell(const QRectF& frame) : platform::View(frame) {
  setupUI();
}

void QivSubmenuStickingCell::setupUI() {
  setBackgroundColor(QColor());
  imageView_ = addSubview(std::make_unique<QivImageView>());
  imageView_->setContentMode(platform::ContentMode::ScaleAspectFit);
}

void QivSubmenuStickingCell::setImage(const QString& name) {
  // The frame is taken from the cell's size at this moment, so a cell resized later needs another
  // setImage call to fill its new bounds.
  imageView_->setFrame(QRectF(QPointF(0, 0), bounds().size()));
  imageView_->setImage(QivImage::imageNamed(name));
}

}  // namespace ovra
