// A control with its own image view and title label, arranged by remade constraints: the
// image left, right, above or below the title with a space between, the pair centred on the
// button. Nothing in the kit's screens uses it; it belongs to the editor's toolbox.
//
//   auto* b = view->addSubview(std::make_unique<QivButton>(QRectF(0, 0, 80, 80)));
//   b->imageView()->setImage(icon);  b->titleLabel()->setText("相册");
//   b->setTitleImageLayoutStyle(QivButton::ImageTop, 6);
#pragma once

#include "platform/ui/ConstraintLayout.h"
#include "platform/ui/Control.h"

namespace ovra {

namespace platform {
class ImageView;
class Label;
}  // namespace platform

class QivButton : public platform::Control {
 public:
  enum Style { ImageLeft = 0, ImageRight = 1, ImageTop = 2, ImageBottom = 3 };

  explicit QivButton(const QRectF& frame = QRectF());
  ~QivButton() override;

  platform::ImageView* imageView();
  platform::Label* titleLabel();
  // Any other style keeps the arrangement there is.
  void setTitleImageLayoutStyle(int style, double space);
  void imageLeft(double space);
  void imageRight(double space);
  void imageTop(double space);
  void imageBottom(double space);

  const platform::ConstraintLayout& constraints() const { return layout_; }
  void layoutSubviews() override;

 protected:
  void didMoveToSuperview() override;
  void didMoveToWindow() override;

 private:
  void addParts();
  QSizeF imageSize() const;
  QSizeF titleSize() const;
  // Both parts at their sizes, their centres offset from the button's.
  void arrange(QPointF imageOffset, QPointF titleOffset);

  std::unique_ptr<platform::ImageView> imageOwned_;
  std::unique_ptr<platform::Label> titleOwned_;
  platform::ImageView* imageView_ = nullptr;
  platform::Label* titleLabel_ = nullptr;
  platform::ConstraintLayout layout_{*this};
};

}  // namespace ovra
