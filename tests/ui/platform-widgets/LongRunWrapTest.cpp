// Runs with no break opportunity longer than a line (a number, one long word, a row of quoted
// letters) are wrapped without reading the rest of the run for every line. Ordinary text, and
// such runs in plain lines, wrap exactly as Qt's own word wrapping lays them out; in a
// document the runs get zero-width breaks, which no index a layout gives or takes counts. A
// text view, which edits its document, wraps anywhere while it holds such a run.
#include <gtest/gtest.h>

#include <QFont>
#include <QFontMetricsF>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>
#include <QTextOption>
#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/ui/AttributedString.h"
#include "platform/ui/FontAliases.h"
#include "platform/ui/TextBlock.h"
#include "platform/ui/TextLayout.h"
#include "platform/ui/TextView.h"
#include "tests/support/ui/UiTestDriver.h"

namespace ovra::platform {
namespace {

QFont wrapFont() { return FontAliases::shared().font("PingFangSC-Regular", 16); }

QString digits(int n) {
  QString s;
  for (int i = 0; i < n; ++i) s += QChar(u'0' + (i * 7) % 10);
  return s;
}

QString letters(int n) {
  QString s;
  for (int i = 0; i < n; ++i) s += QChar(u'a' + i % 26);
  return s;
}

struct Text {
  const char* name;
  QString text;
  bool longRun;  // holds a run wider than the narrowest width
  bool kerned;   // its run's face kerns between its letters
};

std::vector<Text> texts() {
  const QString chinese =
      QString::fromUtf8("您好，请问有什么可以帮您？我们的工作时间是每天九点到十八点。");
  const QString english = QStringLiteral("The quick brown fox jumps over the lazy dog, twice. ");
  QString combining;
  for (int i = 0; i < 200; ++i) combining += QStringLiteral("e\u0301");
  return {
      {"chinese", chinese.repeated(3), false, false},
      {"english", english.repeated(5), false, false},
      {"numbers in a sentence",
       QString::fromUtf8("订单 20240101 已发货 please check https://e.com/a/b?c=1 谢谢"), false,
       false},
      {"paragraphs", chinese + QStringLiteral("\n") + english + QStringLiteral("\n\n") + chinese,
       false, false},
      {"digits alone", digits(600), true, false},
      {"digits after words and before words",
       QString::fromUtf8("订单号：") + digits(300) + QString::fromUtf8(" 已发货，请查收 thanks"),
       true, false},
      {"quotes", QString::fromUtf8("“a”").repeated(150), true, false},
      {"letters with accents", combining, true, false},
      {"one long word between paragraphs",
       english + QStringLiteral("\n") + letters(400) + QStringLiteral("\n") + english, true, true},
  };
}

const double kWidths[] = {120, 235, 300};

// Where Qt's own word wrapping starts each line of text in font width wide (a new line of
// the text breaking the line, as a label's plain lines do, when asked).
std::vector<std::size_t> qtPlainLineStarts(QString text, const QFont& font, double width,
                                           bool newLines = true) {
  if (newLines) text.replace(QChar(u'\n'), QChar::LineSeparator);
  QTextLayout layout(text, font);
  QTextOption option;
  option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
  layout.setTextOption(option);
  std::vector<std::size_t> starts;
  layout.beginLayout();
  for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
    line.setLineWidth(width);
    starts.push_back(static_cast<std::size_t>(line.textStart()));
  }
  layout.endLayout();
  return starts;
}

// The same for the text as a document lays it out.
std::vector<std::size_t> qtDocumentLineStarts(const AttributedString& text, const QFont& font,
                                              double width) {
  std::unique_ptr<QTextDocument> doc(text.document().clone());
  doc->setDocumentMargin(0);
  doc->setDefaultFont(font);
  QTextOption option;
  option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
  doc->setDefaultTextOption(option);
  doc->setTextWidth(width);
  (void)doc->size();  // laid out now
  std::vector<std::size_t> starts;
  for (QTextBlock block = doc->begin(); block.isValid(); block = block.next()) {
    for (int i = 0; i < block.layout()->lineCount(); ++i) {
      starts.push_back(
          static_cast<std::size_t>(block.position() + block.layout()->lineAt(i).textStart()));
    }
  }
  return starts;
}

std::vector<std::size_t> startsOf(const TextLayout& layout) {
  std::vector<std::size_t> starts;
  for (const TextRange& line : layout.lineRanges()) starts.push_back(line.location);
  return starts;
}

TextLayout::Style wrapStyle() {
  TextLayout::Style style;
  style.font = wrapFont();
  style.lineBreakMode = LineBreakMode::WordWrap;
  style.numberOfLines = 0;
  return style;
}

AttributedString attributed(const QString& text) {
  TextAttributes look;
  look.font = wrapFont();
  return AttributedString(text, look);
}

class LongRunWrapTest : public ::testing::Test {
 protected:
  test::UiTestDriver ui;
};

TEST_F(LongRunWrapTest, PlainLinesBreakWhereQtsOwnWrappingBreaksThem) {
  for (const Text& t : texts()) {
    for (const double width : kWidths) {
      SCOPED_TRACE(std::string(t.name) + " @" + std::to_string(width));
      TextLayout layout;
      layout.setPlainText(t.text);
      layout.setStyle(wrapStyle());
      layout.layout(width);
      EXPECT_EQ(startsOf(layout), qtPlainLineStarts(t.text, wrapFont(), width));
      EXPECT_LE(layout.usedSize().width(), width);
    }
  }
}

TEST_F(LongRunWrapTest, DocumentLinesBreakWhereQtsOwnWrappingBreaksThemAndRunsFillTheirLines) {
  for (const Text& t : texts()) {
    for (const double width : kWidths) {
      SCOPED_TRACE(std::string(t.name) + " @" + std::to_string(width));
      const AttributedString text = attributed(t.text);
      TextLayout layout;
      layout.setText(text);
      layout.setStyle(wrapStyle());
      layout.layout(width);
      const std::vector<std::size_t> starts = startsOf(layout);
      const std::vector<std::size_t> qt = qtDocumentLineStarts(text, wrapFont(), width);
      EXPECT_LE(layout.usedSize().width(), width);
      if (!t.kerned) {
        EXPECT_EQ(starts, qt);
        continue;
      }
      // A break of its own stops the face's kerning across it: a line of the run may hold a
      // letter less than it did, and never more.
      ASSERT_GE(starts.size(), qt.size());
      EXPECT_LE(starts.size(), qt.size() + qt.size() / 20 + 1);
      const auto run = static_cast<std::size_t>(t.text.indexOf(letters(26)));
      EXPECT_NE(std::find(starts.begin(), starts.end(), run), starts.end())
          << "the run begins a line of its own";
      const QFontMetricsF metrics(wrapFont());
      const std::vector<TextRange> lines = layout.lineRanges();
      for (std::size_t i = 0; i + 1 < lines.size(); ++i) {
        const QString line = t.text.mid(static_cast<qsizetype>(lines[i].location),
                                        static_cast<qsizetype>(lines[i].length));
        const QChar next = t.text.at(static_cast<qsizetype>(lines[i].end()));
        if (line.contains(u' ') || line.contains(u'\n') || next == u'\n') continue;
        // Measured with the kerning the line lost: a few points less than it takes.
        EXPECT_GT(metrics.horizontalAdvance(line + next), width - 4) << "line " << i << " full";
      }
    }
  }
}

TEST_F(LongRunWrapTest, IndicesOfARunWithBreaksOfItsOwnAreTheTexts) {
  const QString text = QString::fromUtf8("单号") + digits(400) + QString::fromUtf8(" 好");
  TextLayout layout;
  layout.setText(attributed(text));
  layout.setStyle(wrapStyle());
  layout.layout(235);
  ASSERT_GT(layout.document()->characterCount(), text.size() + 100) << "the run has breaks";
  EXPECT_EQ(layout.laidOutText(), text);
  const std::vector<TextRange> lines = layout.lineRanges();
  ASSERT_GT(lines.size(), 10u);
  EXPECT_EQ(lines.front().location, 0u);
  for (std::size_t i = 0; i + 1 < lines.size(); ++i) {
    EXPECT_EQ(lines[i].end(), lines[i + 1].location) << "line " << i;
  }
  EXPECT_EQ(lines.back().end(), static_cast<std::size_t>(text.size()));
  for (std::size_t i = 0; i < static_cast<std::size_t>(text.size()); i += 7) {
    SCOPED_TRACE(i);
    const std::vector<QRectF> rects = layout.rectsForRange({i, 1});
    ASSERT_EQ(rects.size(), 1u);
    EXPECT_GT(rects.front().width(), 0);
    EXPECT_EQ(layout.characterIndexAt(rects.front().center()), i);
    const auto pieces = layout.rectsBetween(rects.front().top(), rects.front().bottom(),
                                            {TextRange{0, 1}, TextRange{i, 1}});
    ASSERT_FALSE(pieces.empty());
    EXPECT_EQ(pieces.back().first, 1u);
    EXPECT_EQ(pieces.back().second, rects.front());
  }
  const QRectF third = layout.rectsForRange({lines[2].location, 1}).front();
  EXPECT_EQ(layout.charactersBetween(third.center().y(), third.center().y()), lines[2]);
}

TEST_F(LongRunWrapTest, TextBlockLinesBreakWhereQtsOwnWrappingBreaksThem) {
  for (const Text& t : texts()) {
    for (const double width : kWidths) {
      SCOPED_TRACE(std::string(t.name) + " @" + std::to_string(width));
      TextBlock block(t.text);
      block.setFont(wrapFont());
      block.setLineHeight(20);
      const auto lines = qtPlainLineStarts(t.text, wrapFont(), width, false).size();
      EXPECT_EQ(block.sizeThatFits(QSizeF(width, 0)).height(), 20.0 * double(lines));
    }
  }
}

// How tall text is as a document lays it out width wide in wrap mode.
double qtDocumentHeight(const QString& text, const QFont& font, double width,
                        QTextOption::WrapMode mode) {
  QTextDocument doc;
  doc.setDocumentMargin(0);
  doc.setDefaultFont(font);
  QTextOption option;
  option.setWrapMode(mode);
  doc.setDefaultTextOption(option);
  doc.setPlainText(text);
  doc.setTextWidth(width);
  return doc.size().height();
}

TEST_F(LongRunWrapTest, ATextViewBreaksAnywhereOnlyWhileItHoldsARunLongerThanALine) {
  auto* view = ui.root().addSubview(std::make_unique<TextView>(QRectF(0, 0, 235, 100)));
  view->setFont(wrapFont());
  const EdgeInsets inset = view->textContainerInset();
  const double room = 235 - inset.left - inset.right;
  const auto height = [&](const QSizeF& size) { return size.height() - inset.top - inset.bottom; };
  // Words over half a line wide, a line each: wrapping anywhere would give them fewer lines.
  const QString words = (letters(16) + QStringLiteral(" ")).repeated(2);
  const QString wordsAndRun = words + digits(400) + QString::fromUtf8(" 已发货");
  for (const auto& [text, mode] :
       {std::pair{words.repeated(4), QTextOption::WrapAtWordBoundaryOrAnywhere},
        std::pair{wordsAndRun, QTextOption::WrapAnywhere},
        std::pair{words.repeated(4), QTextOption::WrapAtWordBoundaryOrAnywhere}}) {
    SCOPED_TRACE(text.left(60).toStdString());
    const QTextOption::WrapMode other = mode == QTextOption::WrapAnywhere
                                            ? QTextOption::WrapAtWordBoundaryOrAnywhere
                                            : QTextOption::WrapAnywhere;
    const double expected = qtDocumentHeight(text, wrapFont(), room, mode);
    // The two ways of wrapping give the text different lines, so the height tells them apart.
    ASSERT_NE(expected, qtDocumentHeight(text, wrapFont(), room, other));
    view->setText(text);
    ui.layout();
    EXPECT_DOUBLE_EQ(height(view->contentSize()), std::ceil(expected));
    EXPECT_DOUBLE_EQ(height(view->sizeThatFits(QSizeF(235, 1e6))), std::ceil(expected));
    EXPECT_DOUBLE_EQ(height(view->sizeThatFitsText(QSizeF(235, 1e6))), std::ceil(expected));
  }
  // Typed after the run, and the run deleted again: each edit wraps as the text then needs.
  view->setText(words.repeated(2));
  view->insertText(digits(400));
  EXPECT_DOUBLE_EQ(height(view->contentSize()),
                   std::ceil(qtDocumentHeight(words.repeated(2) + digits(400), wrapFont(), room,
                                              QTextOption::WrapAnywhere)));
  view->setText(words.repeated(2));
  EXPECT_DOUBLE_EQ(height(view->contentSize()),
                   std::ceil(qtDocumentHeight(words.repeated(2), wrapFont(), room,
                                              QTextOption::WrapAtWordBoundaryOrAnywhere)));
}

}  // namespace
}  // namespace ovra::platform
