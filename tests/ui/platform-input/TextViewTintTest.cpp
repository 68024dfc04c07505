// The text view's tint: the caret is drawn in it; without one the caret is the text layout's
// own (dark, which a dark overlay hides).
#include <gtest/gtest.h>

#include <memory>
#include <optional>

#include "platform/ui/FontAliases.h"
#include "platform/ui/TextView.h"
#include "tests/support/ui/UiTestDriver.h"

namespace ovra::platform {
namespace {

// The colour of the caret: the strongest pixel along the caret's middle row that differs
// between a render while editing and one after editing ended.
std::optional<QColor> caretColour(const QImage& editing, const QImage& idle, int row) {
  std::optional<QColor> best;
  int bestDistance = 0;
  for (int x = 0; x < editing.width(); ++x) {
    const QColor a = editing.pixelColor(x, row), b = idle.pixelColor(x, row);
    const int d = std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) +
                  std::abs(a.blue() - b.blue());
    if (d > bestDistance) {
      bestDistance = d;
      best = a;
    }
  }
  return best;
}

TEST(TextViewTintTest, TheCaretTakesTheTintInsteadOfTheTextColour) {
  test::UiTestDriver ui;
  ui.root().setBackgroundColor(Qt::black);
  auto* view = ui.root().addSubview(std::make_unique<TextView>(QRectF(20, 100, 300, 60)));
  view->setFont(FontAliases::shared().systemFont(26));
  view->setTextColor(Qt::white);
  view->setText(QStringLiteral("Hi"));
  ASSERT_TRUE(view->becomeFirstResponder());
  view->setSelectedRange({view->length(), 0});
  ui.layout();
  const int row =
      int(view->convertRectTo(view->caretRectForPosition(view->length()), nullptr).center().y());
  const QImage plain = ui.render(nullptr, 1);
  view->setTintColor(QColor(45, 175, 45));
  EXPECT_EQ(view->tintColor(), QColor(45, 175, 45));
  ui.layout();
  const QImage tinted = ui.render(nullptr, 1);
  view->resignFirstResponder();
  ui.layout();
  const QImage idle = ui.render(nullptr, 1);

  const auto untintedCaret = caretColour(plain, idle, row);
  ASSERT_TRUE(untintedCaret);
  EXPECT_NE(*untintedCaret, QColor(45, 175, 45));
  const auto tintedCaret = caretColour(tinted, idle, row);
  ASSERT_TRUE(tintedCaret);
  EXPECT_EQ(*tintedCaret, QColor(45, 175, 45));
}

}  // namespace
}  // namespace ovra::platform
