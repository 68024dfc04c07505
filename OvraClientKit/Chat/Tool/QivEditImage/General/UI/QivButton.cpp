/*
 * A button that creates its image view and title label on first use and places them by constraints
 * relative to its own centre. The parts are held here until the button has a superview and are
 * then handed over as subviews, while plain pointers keep giving access to them. Each style
 * function turns the current part sizes into two centre offsets, which arrange makes into
 * constraints and layoutSubviews applies.
 */
#include "OvraClientKit/Chat/Tool/QivEditImage/General/UI/QivButton.h"

#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"

namespace ovra {

QivButton::QivButton(const QRectF& frame) : Control(frame) {}
QivButton::~QivButton() = default;

platform::ImageView* QivButton::imageView() {
  // Tests the plain pointer, not the owner: the owner is empty once the part has become a subview,
  // and testing it would create a second view.
  if (!imageView_) {
    imageOwned_ = std::make_unique<platform::ImageView>();
    imageOwned_->setUserInteractionEnabled(false);
    imageView_ = imageOwned_.get();
  }
  return imageView_;
}

platform::Label* QivButton::titleLabel() {
  if (!titleLabel_) {
    titleOwned_ = std::make_unique<platform::Label>();
    titleOwned_->setUserInteractionEnabled(false);
    titleLabel_ = titleOwned_.get();
  }
  return titleLabel_;
}

void QivButton::addParts() {
  if (!superview()) return;
  imageView();
  titleLabel();
  // Moving the owner out leaves it null, so the calls from both didMove hooks add each part only
  // once.
  if (imageOwned_) addSubview(std::move(imageOwned_));
  if (titleOwned_) addSubview(std::move(titleOwned_));
}

void QivButton::didMoveToSuperview() { addParts(); }
void QivButton::didMoveToWindow() { addParts(); }

void QivButton::layoutSubviews() { layout_.apply(); }

QSizeF QivButton::imageSize() const { return imageView_ ? imageView_->image().size() : QSizeF(); }

QSizeF QivButton::titleSize() const {
  return titleLabel_ ? titleLabel_->sizeThatFits(QSizeF(0, 0)) : QSizeF();
}

void QivButton::setTitleImageLayoutStyle(int style, double space) {
  switch (style) {
    case ImageLeft:
      return imageLeft(space);
    case ImageRight:
      return imageRight(space);
    case ImageTop:
      return imageTop(space);
    case ImageBottom:
      return imageBottom(space);
    default:
      return;
  }
}

void QivButton::arrange(QPointF imageOffset, QPointF titleOffset) {
  const QSizeF image = imageSize(), title = titleSize();
  // The sizes are fixed when this is called; after a new image or title the style has to be set
  // again.
  layout_.remakeConstraints(imageView(), [&](platform::ConstraintMaker& make) {
    make.size(image);
    make.center(this, imageOffset);
  });
  layout_.remakeConstraints(titleLabel(), [&](platform::ConstraintMaker& make) {
    make.size(title);
    make.center(this, titleOffset);
  });
}

void QivButton::imageLeft(double s) {
  // With an image 20 wide, a title 40 wide and a space of 6, the centres lie at -13 and 23. The
  // image then spans -23 to -3 and the title 3 to 43, so the middle of the space falls on the
  // button's centre.
  arrange({-(imageSize().width() + s) / 2, 0}, {(titleSize().width() + s) / 2, 0});
}

void QivButton::imageRight(double s) {
  arrange({(imageSize().width() + s) / 2, 0}, {-(titleSize().width() + s) / 2, 0});
}

void QivButton::imageTop(double s) {
  arrange({0, -(titleSize().height() + s) / 2}, {0, (imageSize().height() + s) / 2});
}

void QivButton::imageBottom(double s) {
  arrange({0, (imageSize().height() + s) / 2}, {0, -(titleSize().height() + s) / 2});
}

}  // namespace ovra
