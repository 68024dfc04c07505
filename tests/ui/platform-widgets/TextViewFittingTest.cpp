// The text view's fitting size: a short line gives a narrow field, a long one the whole
// width with more lines; the container insets are part of both.
#include <gtest/gtest.h>

#include "platform/ui/FontAliases.h"
#include "platform/ui/TextView.h"
#include "tests/support/ui/UiTestDriver.h"

namespace ovra::platform {
namespace {

TEST(TextViewFittingTest, ShortTextIsNarrowAndLongTextWrapsAtTheWidth) {
  test::UiTestDriver ui;
  auto* field = ui.root().addSubview(std::make_unique<TextView>(QRectF(0, 0, 50, 50)));
  field->setFont(FontAliases::shared().systemFont(26));
  field->setText(QStringLiteral("你好"));
  const EdgeInsets inset = field->textContainerInset();
  const QSizeF shortFit = field->sizeThatFitsText(QSizeF(315, 1e6));
  EXPECT_LT(shortFit.width(), 120);
  EXPECT_GT(shortFit.width(), 40 + inset.left + inset.right);
  EXPECT_EQ(shortFit.height(), field->sizeThatFits(QSizeF(315, 1e6)).height());

  field->setText(QString(40, QChar(0x4E00)));
  const QSizeF longFit = field->sizeThatFitsText(QSizeF(315, 1e6));
  EXPECT_LE(longFit.width(), 315);
  EXPECT_GT(longFit.width(), 315 - 26);  // within one glyph of the limit
  EXPECT_GT(longFit.height(), 2 * shortFit.height());
}

}  // namespace
}  // namespace ovra::platform
