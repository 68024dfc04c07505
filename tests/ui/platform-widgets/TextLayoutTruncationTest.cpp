// One-line truncation of text layouts: the middle and head modes shorten the text itself
// around an ellipsis and keep its look, the tail mode keeps the text and marks the cut, a
// text that fits stays whole, a wider layout shows the whole text again, a one-line label
// lays out only what its width shows, a short last line keeps its text before the ellipsis, and
// a cut line shows whole glyphs before it.
#include "platform/ui/TextLayout.h"

#include <gtest/gtest.h>

#include <QFont>
#include <QImage>
#include <QTextBoundaryFinder>
#include <QTextCursor>
#include <QTextDocument>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/foundation/WorkMeter.h"
#include "platform/ui/AttributedString.h"
#include "platform/ui/FontAliases.h"
#include "platform/ui/Label.h"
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
  EXPECT_EQ(tail.text().string(), kName);
  EXPECT_TRUE(kName.startsWith(shown(tail))) << "the tail cut is drawn, not written";
  EXPECT_FALSE(shown(tail).contains(kEllipsis));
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

// A one-line label of a long text lays out and draws what its width shows, not the whole
// text (counted, not timed), and looks as a label of a shorter text with the same beginning
// (and end, where the middle or the head is cut) does.
TEST_F(TextLayoutTruncationTest, OneLineLabelsLayOutOnlyWhatTheirWidthShows) {
  const QString unit = QString::fromUtf8("😀订单👍🏻a");
  const auto longText = [&](int units) { return unit.repeated(units / unit.size()); };
  struct Case {
    LineBreakMode mode;
    bool keepsEnd;
    bool attributed;
    QString before;  // ahead of the long text
  };
  const Case cases[] = {
      {LineBreakMode::TruncateTail, false, false, {}},
      {LineBreakMode::TruncateMiddle, true, false, {}},
      {LineBreakMode::TruncateHead, true, false, {}},
      {LineBreakMode::Clip, false, false, {}},
      {LineBreakMode::TruncateTail, false, false, QStringLiteral("短\n")},
      {LineBreakMode::TruncateTail, false, true, {}},
      {LineBreakMode::TruncateMiddle, true, true, {}},
      {LineBreakMode::TruncateTail, false, true, QStringLiteral("短\n")},
  };
  double y = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(static_cast<int>(c.mode)) + (c.attributed ? " attributed" : "") +
                 (c.before.isEmpty() ? "" : " after a short line"));
    const auto show = [&](const QString& text) {
      auto* label = ui.root().addSubview(std::make_unique<Label>(QRectF(0, 0, 200, 24)));
      label->setFont(FontAliases::shared().font("PingFangSC-Regular", 16));
      label->setLineBreakMode(c.mode);
      if (c.attributed) {
        TextAttributes look;
        look.foregroundColor = QColor(38, 38, 38);
        label->setAttributedText(AttributedString(text, look));
      } else {
        label->setText(text);
      }
      return label;
    };
    const auto drawn = [&](const QString& text, std::int64_t* laidOut) {
      Label* label = show(text);
      const auto before = WorkMeter::snapshot();
      QImage image = ui.render(label, 2);
      if (laidOut) *laidOut = (WorkMeter::snapshot() - before).textCharacters;
      label->removeFromSuperview();
      return image;
    };
    std::int64_t small = 0;
    std::int64_t large = 0;
    const QString whole = c.before + longText(20000);
    const QImage shownWhole = drawn(whole, &large);
    (void)drawn(c.before + longText(2000), &small);
    EXPECT_GT(small, 0);
    EXPECT_LE(large, 2 * small) << "laid out " << large << " units of " << whole.size();
    const QString shorter =
        whole.left(c.before.size() + 300) + (c.keepsEnd ? whole.right(300) : QString());
    EXPECT_EQ(shownWhole, drawn(shorter, nullptr));
    show(whole)->setFrame(QRectF(10, 40 + y, 200, 24));
    y += 30;
  }
  EXPECT_TRUE(ui.saveScreenshot("text", "one-line-labels"));
}

// The text a layout draws: its visible lines, the last one up to its ellipsis, then the ellipsis.
QString drawnText(const TextLayout& layout) {
  const QString text =
      layout.document() ? layout.document()->toPlainText() : layout.text().string();
  const std::vector<TextRange> lines = layout.lineRanges();
  const QRectF ellipsis = layout.ellipsisRect();
  QString out;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (i > 0) out += QChar(u'\n');
    const bool last = i + 1 == lines.size();
    for (std::size_t c = lines[i].location; c < lines[i].end(); ++c) {
      const QChar ch = text[static_cast<qsizetype>(c)];
      if (ch == QChar(u'\n') || ch == QChar::LineSeparator || ch == QChar::ParagraphSeparator) {
        continue;
      }
      if (last && !ellipsis.isEmpty()) {
        const auto rects = layout.rectsForRange({c, 1});
        if (rects.empty() || rects.front().right() > ellipsis.left() + 0.5) break;
      }
      out += ch;
    }
  }
  if (!ellipsis.isEmpty()) out += kEllipsis;
  return out;
}

// Lays text out in a label's regular face for width, with mode and a limit of lines.
void layOut(TextLayout& layout, const QString& text, LineBreakMode mode, int lines, bool attributed,
            double width) {
  TextLayout::Style style;
  style.font = FontAliases::shared().font("PingFangSC-Regular", 16);
  style.lineBreakMode = mode;
  style.numberOfLines = lines;
  layout.setStyle(style);
  if (attributed) {
    layout.setText(AttributedString(text));
  } else {
    layout.setPlainText(text);
  }
  layout.layout(width);
}

// A text cut after a short line shows that line and the ellipsis after it, in every truncation
// mode, on one line or several, plain or attributed; a long line is cut where the ellipsis
// begins.
TEST_F(TextLayoutTruncationTest, AShortLastLineKeepsItsTextBeforeTheEllipsis) {
  const QString longLine = QStringLiteral("订单号 SO20261215001 已发货请注意查收").repeated(4);
  struct Case {
    LineBreakMode mode;
    int lines;
    bool attributed;
    QString text;
    QString drawn;  // empty: a beginning of text, then the ellipsis
  };
  const QString two = QStringLiteral("短\n二\n") + longLine;
  const QString one = QStringLiteral("短\n") + longLine;
  const Case cases[] = {
      {LineBreakMode::TruncateTail, 1, false, one, QStringLiteral("短…")},
      {LineBreakMode::TruncateMiddle, 1, false, one, QStringLiteral("短…")},
      {LineBreakMode::TruncateHead, 1, false, one, QStringLiteral("短…")},
      {LineBreakMode::TruncateTail, 1, true, one, QStringLiteral("短…")},
      {LineBreakMode::TruncateMiddle, 1, true, one, QStringLiteral("短…")},
      {LineBreakMode::TruncateHead, 1, true, one, QStringLiteral("短…")},
      {LineBreakMode::TruncateTail, 2, false, two, QStringLiteral("短\n二…")},
      {LineBreakMode::TruncateMiddle, 2, true, two, QStringLiteral("短\n二…")},
      {LineBreakMode::TruncateHead, 3, true, two + QStringLiteral("\n尾"), {}},
      {LineBreakMode::TruncateTail, 1, false, longLine, {}},
      {LineBreakMode::TruncateTail, 1, true, longLine, {}},
      {LineBreakMode::TruncateTail, 2, true, longLine, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(static_cast<int>(c.mode)) + " " + std::to_string(c.lines) +
                 (c.attributed ? " attributed " : " plain ") + c.text.left(4).toStdString());
    TextLayout layout;
    layOut(layout, c.text, c.mode, c.lines, c.attributed, 200);
    ASSERT_TRUE(layout.isTruncated());
    const QString drawn = drawnText(layout);
    if (!c.drawn.isEmpty()) {
      EXPECT_EQ(drawn, c.drawn) << drawn.toStdString();
    } else {
      ASSERT_TRUE(drawn.endsWith(kEllipsis)) << drawn.toStdString();
      QString shown = drawn.chopped(1);
      shown.replace(QChar(u'\n'), QString());
      QString whole = c.text;
      whole.replace(QChar(u'\n'), QString());
      EXPECT_GT(shown.size(), 5) << drawn.toStdString();
      EXPECT_TRUE(whole.startsWith(shown)) << drawn.toStdString();
    }
    EXPECT_LE(layout.ellipsisRect().right(), 200.5);
  }
  // As labels show them.
  double y = 10;
  for (const Case& c : cases) {
    auto* label = ui.root().addSubview(std::make_unique<Label>(QRectF(10, y, 200, 24.0 * c.lines)));
    label->setFont(FontAliases::shared().font("PingFangSC-Regular", 16));
    label->setNumberOfLines(c.lines);
    label->setLineBreakMode(c.mode);
    if (c.attributed) {
      label->setAttributedText(AttributedString(c.text));
    } else {
      label->setText(c.text);
    }
    y += 24.0 * c.lines + 8;
  }
  EXPECT_TRUE(ui.saveScreenshot("text", "short-last-line"));
}

// What a truncated layout keeps of its text.
enum class Keeps { Beginning, BothEnds, End };

bool atGraphemeBoundary(const QString& text, qsizetype index) {
  QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, text);
  graphemes.setPosition(index);
  return graphemes.isAtBoundary();
}

// A cut line shows whole glyphs and then the ellipsis, in every truncation mode, on one line or
// the last of several, plain or attributed, Latin, CJK or emoji: read from the lines and the
// glyphs' boxes, what is drawn (on the last line, what starts left of the ellipsis) never reaches
// under the ellipsis, and is the text's beginning, both ends or end, cut between graphemes.
TEST_F(TextLayoutTruncationTest, ACutLineShowsWholeGlyphsThenTheEllipsis) {
  const QString texts[] = {
      QStringLiteral("Your order SO20261215001 has shipped, please check it. ").repeated(3),
      QStringLiteral("订单已发货请注意查收商品明细如下").repeated(4),
      QString::fromUtf8("👨‍👩‍👧订单👍🏻🇨🇳a😀").repeated(6),
  };
  struct Case {
    LineBreakMode mode;
    int lines;
    Keeps keeps;
  };
  // Several lines are cut at the end of the last one, whatever the mode.
  const Case cases[] = {
      {LineBreakMode::TruncateTail, 1, Keeps::Beginning},
      {LineBreakMode::TruncateMiddle, 1, Keeps::BothEnds},
      {LineBreakMode::TruncateHead, 1, Keeps::End},
      {LineBreakMode::TruncateTail, 2, Keeps::Beginning},
      {LineBreakMode::TruncateMiddle, 2, Keeps::Beginning},
      {LineBreakMode::TruncateHead, 2, Keeps::Beginning},
  };
  for (const QString& whole : texts) {
    for (const Case& c : cases) {
      for (const bool attributed : {false, true}) {
        // Widths at every few pixels: some end inside a glyph, whatever the font.
        for (double width = 150; width <= 230; width += 7) {
          SCOPED_TRACE(whole.left(6).toStdString() + " mode " +
                       std::to_string(static_cast<int>(c.mode)) + " lines " +
                       std::to_string(c.lines) + (attributed ? " attributed" : " plain") +
                       " width " + std::to_string(width));
          TextLayout layout;
          layOut(layout, whole, c.mode, c.lines, attributed, width);
          ASSERT_TRUE(layout.isTruncated());
          const QString text = layout.laidOutText();
          const std::vector<TextRange> lines = layout.lineRanges();
          ASSERT_EQ(static_cast<int>(lines.size()), c.lines);
          // The ellipsis is drawn over the last line, or is a character of a shortened text.
          QRectF ellipsis = layout.ellipsisRect();
          qsizetype inText = -1;
          if (ellipsis.isEmpty()) {
            inText = text.indexOf(kEllipsis);
            ASSERT_GE(inText, 0) << text.toStdString();
            const auto rects = layout.rectsForRange({static_cast<std::size_t>(inText), 1});
            ASSERT_FALSE(rects.empty());
            ellipsis = rects.front();
          }
          EXPECT_LE(ellipsis.right(), width + 0.5);
          QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, text);
          QString head;
          QString tail;
          double lastRight = 0;
          for (std::size_t i = 0; i < lines.size(); ++i) {
            const bool last = i + 1 == lines.size();
            graphemes.setPosition(static_cast<qsizetype>(lines[i].location));
            for (qsizetype at = graphemes.position(), next = graphemes.toNextBoundary();
                 next >= 0 && next <= static_cast<qsizetype>(lines[i].end());
                 at = next, next = graphemes.toNextBoundary()) {
              if (at == inText) continue;
              const auto rects = layout.rectsForRange(
                  {static_cast<std::size_t>(at), static_cast<std::size_t>(next - at)});
              ASSERT_EQ(rects.size(), 1u) << at;
              const QRectF box = rects.front();
              if (last && inText < 0 && box.left() >= ellipsis.left() - 0.01) break;
              if (last) {
                EXPECT_TRUE(box.right() <= ellipsis.left() + 0.5 ||
                            box.left() >= ellipsis.right() - 0.5)
                    << "glyph " << text.mid(at, next - at).toStdString() << " at " << box.left()
                    << ".." << box.right() << " under the ellipsis at " << ellipsis.left();
                if (box.right() <= ellipsis.left() + 0.5) lastRight = box.right();
              }
              (inText >= 0 && at > inText ? tail : head) += text.mid(at, next - at);
            }
          }
          if (inText < 0 && !head.isEmpty()) {
            EXPECT_GE(lastRight, ellipsis.left() - 0.5) << "the ellipsis follows the glyphs";
          }
          switch (c.keeps) {
            case Keeps::Beginning:
              EXPECT_LT(inText, 0);
              EXPECT_FALSE(head.isEmpty());
              break;
            case Keeps::BothEnds:
              EXPECT_FALSE(head.isEmpty());
              EXPECT_FALSE(tail.isEmpty());
              break;
            case Keeps::End:
              EXPECT_TRUE(head.isEmpty()) << head.toStdString();
              EXPECT_FALSE(tail.isEmpty());
              break;
          }
          EXPECT_TRUE(whole.startsWith(head)) << head.toStdString();
          EXPECT_TRUE(atGraphemeBoundary(whole, head.size())) << head.toStdString();
          EXPECT_TRUE(whole.endsWith(tail)) << tail.toStdString();
          EXPECT_TRUE(atGraphemeBoundary(whole, whole.size() - tail.size())) << tail.toStdString();
        }
      }
    }
  }
  // As labels show them.
  double y = 10;
  for (const QString& whole : texts) {
    for (const Case& c : cases) {
      auto* label =
          ui.root().addSubview(std::make_unique<Label>(QRectF(10, y, 203, 24.0 * c.lines)));
      label->setFont(FontAliases::shared().font("PingFangSC-Regular", 16));
      label->setNumberOfLines(c.lines);
      label->setLineBreakMode(c.mode);
      label->setText(whole);
      y += 24.0 * c.lines + 6;
    }
  }
  EXPECT_TRUE(ui.saveScreenshot("text", "whole-glyphs-before-the-ellipsis"));
}

}  // namespace
}  // namespace ovra::platform
