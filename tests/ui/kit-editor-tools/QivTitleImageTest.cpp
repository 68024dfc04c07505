// The editor toolbox's image-and-title arrangement of a plain button: the edge insets of each
// style for a known image and title, and a style out of range keeping the insets there are.
#include <gtest/gtest.h>

#include <QImage>
#include <memory>

#include "OvraClientKit/Chat/Tool/QivEditImage/QivCategory/UIButtonQivTitleImage.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "tests/support/ui/UiTestDriver.h"

namespace ovra {
namespace {

using platform::EdgeInsets;

TEST(QivTitleImageTest, EachStyleSetsItsInsets) {
  test::UiTestDriver ui;
  auto* button =
      ui.root().addSubview(std::make_unique<platform::Button>(QRectF(100, 100, 120, 90)));
  QImage icon(60, 48, QImage::Format_ARGB32);  // 30 × 24 points at scale 2
  icon.fill(Qt::darkGray);
  button->setImage(platform::Image(icon, 2));
  button->setTitle("相册");
  const double iw = 30, ih = 24, s = 6;
  const double tw = button->titleSize().width(), th = button->titleSize().height();
  ASSERT_GT(tw, 0);
  const double dx = tw / 2;  // image and title drawn side by side, centred
  struct Case {
    int style;
    EdgeInsets image, title;
  };
  const Case cases[] = {
      {qivtitleimage::ImageLeft, {0, -s / 2, 0, s / 2}, {0, s / 2, 0, -s / 2}},
      {qivtitleimage::ImageRight,
       {0, tw + s / 2, 0, -(tw + s / 2)},
       {0, -(iw + s / 2), 0, iw + s / 2}},
      {qivtitleimage::ImageTop,
       {-(ih + s) / 2, dx, (ih + s) / 2, -dx},
       {(th + s) / 2, -iw / 2, -(th + s) / 2, iw / 2}},
      {qivtitleimage::ImageBottom,
       {(ih + s) / 2, dx, -(ih + s) / 2, -dx},
       {-(th + s) / 2, -iw / 2, (th + s) / 2, iw / 2}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.style);
    qivtitleimage::qiv_setTitleImageLayoutStyle(*button, c.style, s);
    EXPECT_EQ(button->imageEdgeInsets(), c.image);
    EXPECT_EQ(button->titleEdgeInsets(), c.title);
  }
  qivtitleimage::qiv_setTitleImageLayoutStyle(*button, 4, 20);
  EXPECT_EQ(button->imageEdgeInsets(), cases[3].image) << "style 4 keeps the arrangement";
}

}  // namespace
}  // namespace ovra
