/*
 * Arranges a cell's image, text and bottom line, and passes long presses on to a delegate.
 * setUsername hands the name to the view factory for both text and image, while layoutSubviews
 * corrects the positions that the platform's own layout gives them. A press reaches the delegate
 * only if an index path was set beforehand.
 */
#include "OvraClientKit/Base/OvraBaseTableViewCell.h"

#include "OvraClientKit/Base/BaseTableCellDelegate.h"
#include "OvraClientKit/Category/ViewFactory.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/LongPressGestureRecognizer.h"

namespace ovra {

OvraBaseTableViewCell::OvraBaseTableViewCell(platform::TableViewCellStyle style,
                                             const QString& reuseIdentifier)
    : platform::TableViewCell(style, reuseIdentifier) {
  setAccessibilityIdentifier("table_cell");
  QColor line(207, 210, 213);
  line.setAlphaF(0.7);
  bottomLineView_ = contentView().addSubview(std::make_unique<platform::View>());
  bottomLineView_->setBackgroundColor(line);
  textLabel().setBackgroundColor(Qt::transparent);
  // The recogniser is attached to the cell itself, not to the image view.
  addGestureRecognizer(std::make_unique<platform::LongPressGestureRecognizer>(
      [this](platform::LongPressGestureRecognizer& recognizer) {
        // One press goes through several gesture states; reacting to Began alone reports it once.
        if (recognizer.state() == platform::GestureState::Began) headerLongPress();
      }));
}

void OvraBaseTableViewCell::setUsername(const QString& username) {
  username_ = username;
  kit::viewfactory::setTextWithUsername(textLabel(), username);
  kit::viewfactory::imageWithUsername(imageView(), username, imageView().image());
}

void OvraBaseTableViewCell::layoutSubviews() {
  // The platform's layout has to run first, because the text keeps the y and size it assigns.
  platform::TableViewCell::layoutSubviews();
  const QRectF content = contentView().bounds();
  platform::ImageView& image = imageView();
  image.setFrame(QRectF(10, 8, 34, 34));
  platform::Label& text = textLabel();
  const QRectF t = text.frame();
  // The image ends at 10 + 34 = 44, so the text starts at 54.
  text.setFrame(QRectF(image.frame().right() + 10, t.y(), t.width(), t.height()));
  bottomLineView_->setFrame(QRectF(0, content.height() - 1, content.width(), 1));
}

void OvraBaseTableViewCell::headerLongPress() {
  auto delegate = delegate_.lock();
  // A delegate that overrides the callback but leaves implementsCellImageViewLongPress at its
  // default of false is not called.
  if (!delegate || !indexPath_ || !delegate->implementsCellImageViewLongPress()) return;
  delegate->cellImageViewLongPressAtIndexPath(*indexPath_);
}

}  // namespace ovra
