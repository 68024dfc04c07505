// The editor's image-and-title button: each arrangement puts the gap of the given space where
// it belongs and centres the pair on the button, remaking the earlier arrangement; an unknown
// style keeps it.
#include "OvraClientKit/Chat/Tool/QivEditImage/General/UI/QivButton.h"

#include <gtest/gtest.h>

#include <QImage>

#include "platform/ui/Image.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "tests/support/ui/UiTestDriver.h"

namespace ovra {
namespace {

TEST(QivButtonTest, ArrangementsPlaceTheGapAndCentreThePair) {
  test::UiTestDriver ui;
  auto* button = ui.root().addSubview(std::make_unique<QivButton>(QRectF(100, 100, 120, 120)));
  QImage icon(40, 30, QImage::Format_ARGB32);
  icon.fill(Qt::red);
  button->imageView()->setImage(platform::Image(icon, 2));  // 20 x 15 points
  button->titleLabel()->setText("相册");
  ui.layout();
  const QSizeF title = button->titleLabel()->sizeThatFits(QSizeF(0, 0));
  ASSERT_GT(title.width(), 0);
  const double s = 6, cx = 60, cy = 60;
  struct Case {
    int style;
    QPointF imageCentre, titleCentre;
  };
  const Case cases[] = {
      {QivButton::ImageLeft, {cx - (20 + s) / 2, cy}, {cx + (title.width() + s) / 2, cy}},
      {QivButton::ImageRight, {cx + (20 + s) / 2, cy}, {cx - (title.width() + s) / 2, cy}},
      {QivButton::ImageTop, {cx, cy - (title.height() + s) / 2}, {cx, cy + (15 + s) / 2}},
      {QivButton::ImageBottom, {cx, cy + (15 + s) / 2}, {cx, cy - (title.height() + s) / 2}},
  };
  for (const auto& c : cases) {
    button->setTitleImageLayoutStyle(c.style, s);
    ui.layout();
    EXPECT_EQ(button->imageView()->frame().size(), QSizeF(20, 15)) << c.style;
    EXPECT_EQ(button->titleLabel()->frame().size(), title) << c.style;
    EXPECT_EQ(button->imageView()->frame().center(), c.imageCentre) << c.style;
    EXPECT_EQ(button->titleLabel()->frame().center(), c.titleCentre) << c.style;
  }
  // The gap of imageLeft sits at the centre: image right edge and title left edge are s apart.
  button->imageLeft(s);
  ui.layout();
  EXPECT_DOUBLE_EQ(button->titleLabel()->frame().left() - button->imageView()->frame().right(), s);
  const QRectF kept = button->imageView()->frame();
  button->setTitleImageLayoutStyle(4, 30);
  ui.layout();
  EXPECT_EQ(button->imageView()->frame(), kept);
}

}  // namespace
}  // namespace ovra
