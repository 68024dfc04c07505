/*
 * Turns a style and a space into edge insets for a button's image and title. Each arrangement
 * measures the current image and title, works out how far each part must move from its
 * side-by-side place, and passes both inset sets to apply. The insets are fixed numbers, so a
 * later change of title or image needs a new call.
 */
#include "OvraClientKit/Chat/Tool/QivEditImage/QivCategory/UIButtonQivTitleImage.h"

#include "platform/ui/Button.h"
#include "platform/ui/Image.h"

namespace ovra::qivtitleimage {
namespace {

// A button without an image counts as 0 x 0, which keeps the arithmetic below valid.
QSizeF imageSize(const platform::Button& button) {
  const platform::Image image = button.currentImage();
  return image.isNull() ? QSizeF() : image.size();
}

// How far the image's centre sits left of the button's centre where the button draws image
// and title side by side.
double imageShift(const platform::Button& button) {
  // Assumes image and title are drawn as one group centred in the content rectangle.
  const QRectF content = button.contentEdgeInsets().inset(button.bounds());
  const double total = imageSize(button).width() + button.titleSize().width();
  const double imageCenterX = content.center().x() - total / 2 + imageSize(button).width() / 2;
  return button.bounds().width() / 2 - imageCenterX;
}

// Opposite insets of equal size move a part without resizing it.
void apply(platform::Button& button, const platform::EdgeInsets& image,
           const platform::EdgeInsets& title) {
  button.setImageEdgeInsets(image);
  button.setTitleEdgeInsets(title);
}

}  // namespace

void qiv_setTitleImageLayoutStyle(platform::Button& button, int style, double space) {
  // The title is drawn centred in its rectangle already.
  switch (style) {
    case ImageLeft:
      return imageLeft(button, space);
    case ImageRight:
      return imageRight(button, space);
    case ImageTop:
      return imageTop(button, space);
    case ImageBottom:
      return imageBottom(button, space);
    default:
      return;
  }
}

// EdgeInsets are {top, left, bottom, right}.
void imageLeft(platform::Button& button, double s) {
  // With s = 6 the image goes 3 left and the title 3 right, which opens a gap of 6.
  apply(button, {0, -s / 2, 0, s / 2}, {0, s / 2, 0, -s / 2});
}

void imageRight(platform::Button& button, double s) {
  // Each part moves by the other's width plus half the space: image 20, title 40 and s = 6 move
  // the image 43 right and the title 23 left.
  const double title = button.titleSize().width() + s / 2;
  const double image = imageSize(button).width() + s / 2;
  apply(button, {0, title, 0, -title}, {0, -image, 0, image});
}

void imageTop(platform::Button& button, double s) {
  const QSizeF image = imageSize(button);
  const double titleHeight = button.titleSize().height();
  const double dx = imageShift(button);
  // Image height 20, title height 14 and s = 6 move the image up 13 and the title down 10, leaving
  // 6 between them.
  apply(button, {-(image.height() + s) / 2, dx, (image.height() + s) / 2, -dx},
        {(titleHeight + s) / 2, -image.width() / 2, -(titleHeight + s) / 2, image.width() / 2});
}

void imageBottom(platform::Button& button, double s) {
  const QSizeF image = imageSize(button);
  const double titleHeight = button.titleSize().height();
  const double dx = imageShift(button);
  apply(button, {(image.height() + s) / 2, dx, -(image.height() + s) / 2, -dx},
        {-(titleHeight + s) / 2, -image.width() / 2, (titleHeight + s) / 2, image.width() / 2});
}

}  // namespace ovra::qivtitleimage
