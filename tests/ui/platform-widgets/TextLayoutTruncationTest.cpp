// One-line truncation of text layouts: the middle and head modes shorten the text itself
// around an ellipsis and keep its look, the tail mode keeps the text and marks the cut, a
// text that fits stays whole, and a wider layout shows the whole text again.
#include "platform/ui/TextLayout.h"

#include <gtest/gtest.h>

#include <QFont>
#include <QTextCursor>
#include <QTextDocument>
#include <memory>

#include "platform/ui/AttributedString.h"
#include "platform/ui/FontAliases.h"
#include "tests/support/ui/UiTestDriver.h"

namespace ovra::platform {
namespace {

const QString kName = QStringLiteral("2024年第三季度销售报告-最终版-请勿外传.pdf");
const QChar kEllipsis(0x2026);

QString shown(const TextLayout& layout) { return layout.document()->toPlainText(); }

std::unique_ptr<TextLayout> layoutOf(const QString& text, LineBreakMode mode, double width) {
  TextAttributes look;
  look.foregroundColor = QColor(38, 38, 38);
  auto made = std::make_unique<TextLayout>();
  TextLayout& layout = *made;
  TextLayout::Style style;
  style.font = FontAliases::shared().font("PingFangSC-Medium", 16);
  style.lineBreakMode = mode;
  style.numberOfLines = 1;
  layout.setStyle(style);
  layout.setText(AttributedString(text, look));
  layout.layout(width);
  return made;
}

class TextLayoutTruncationTest : public ::testing::Test {
 protected:
  test::UiTestDriver ui;  // the application and fonts
};

TEST_F(TextLayoutTruncationTest, MiddleAndHeadShortenTheTextAroundAnEllipsis) {
  struct Case {
    LineBreakMode mode;
    bool keepsStart;
    bool keepsEnd;
  };
  const Case cases[] = {{LineBreakMode::TruncateMiddle, true, true},
                        {LineBreakMode::TruncateHead, false, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.mode));
    const auto made = layoutOf(kName, c.mode, 184);
    const TextLayout& layout = *made;
    const QString text = shown(layout);
    EXPECT_TRUE(layout.isTruncated());
    EXPECT_TRUE(text.contains(kEllipsis)) << text.toStdString();
    EXPECT_LT(text.size(), kName.size());
    EXPECT_EQ(text.startsWith(QStringLiteral("2024")), c.keepsStart) << text.toStdString();
    EXPECT_EQ(text.endsWith(QStringLiteral(".pdf")), c.keepsEnd) << text.toStdString();
    EXPECT_LE(layout.usedSize().width(), 185);
    EXPECT_EQ(layout.lineCount(), 1);
    // The shortened text keeps its look.
    QTextCursor cursor(const_cast<QTextDocument*>(layout.document()));
    cursor.movePosition(QTextCursor::NextCharacter);
    EXPECT_EQ(cursor.charFormat().foreground().color(), QColor(38, 38, 38));
  }
}

TEST_F(TextLayoutTruncationTest, TailKeepsTheTextAndFittingTextStaysWhole) {
  const auto tailMade = layoutOf(kName, LineBreakMode::TruncateTail, 184);
  const TextLayout& tail = *tailMade;
  EXPECT_TRUE(tail.isTruncated());
  EXPECT_EQ(shown(tail), kName) << "the tail cut is drawn, not written";
  for (auto mode : {LineBreakMode::TruncateMiddle, LineBreakMode::TruncateHead}) {
    const auto fitsMade = layoutOf(QStringLiteral("报告.pdf"), mode, 184);
    const TextLayout& fits = *fitsMade;
    EXPECT_FALSE(fits.isTruncated());
    EXPECT_EQ(shown(fits), QStringLiteral("报告.pdf"));
  }
}

TEST_F(TextLayoutTruncationTest, AWiderLayoutShowsTheWholeTextAgain) {
  const auto made = layoutOf(kName, LineBreakMode::TruncateMiddle, 120);
  TextLayout& layout = *made;
  ASSERT_TRUE(shown(layout).contains(kEllipsis));
  layout.layout(2000);
  EXPECT_EQ(shown(layout), kName);
  EXPECT_FALSE(layout.isTruncated());
  layout.layout(150);
  EXPECT_TRUE(shown(layout).contains(kEllipsis));
  EXPECT_LE(layout.usedSize().width(), 151);
}

}  // namespace
}  // namespace ovra::platform
