#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <vector>

#include "platform/foundation/WorkMeter.h"
#include "platform/ui/RichLabel.h"
#include "tests/support/ui/UiTestDriver.h"

namespace ovra::platform {
namespace {

class RichLabelHighlightTest : public ::testing::Test {
 protected:
  void SetUp() override {
    label = ui.root().addSubview(std::make_unique<RichLabel>(QRectF(20, 100, 300, 60)));
    AttributedString text("call 12345678901 now");
    auto highlight = std::make_shared<TextHighlight>();
    highlight->color = Qt::blue;
    highlight->pressedBackground = QColor(0, 0, 0, 56);
    highlight->tapAction = [this](TextRange range, const QString& run) {
      taps.emplace_back(range, run);
    };
    TextAttributes tappable;
    tappable.highlight = highlight;
    text.addAttributes({5, 11}, tappable);
    label->setAttributedText(text);
    ui.layout();
  }
  QPointF centreOf(TextRange range) {
    const auto rects = label->glyphRectsForRange(range);
    EXPECT_FALSE(rects.empty());
    return label->convertPointTo(rects.front().center(), nullptr);
  }
  test::UiTestDriver ui;
  RichLabel* label = nullptr;
  std::vector<std::pair<TextRange, QString>> taps;
};

TEST_F(RichLabelHighlightTest, TapOnAHighlightReportsItsRangeAndText) {
  ui.tap(centreOf({8, 1}));
  ASSERT_EQ(taps.size(), 1u);
  EXPECT_EQ(taps[0].first, (TextRange{5, 11}));
  EXPECT_EQ(taps[0].second, "12345678901");
}

TEST_F(RichLabelHighlightTest, TapOutsideHighlightsReportsNothing) {
  ui.tap(centreOf({0, 2}));
  ui.tap(centreOf({18, 2}));
  EXPECT_TRUE(taps.empty());
}

TEST_F(RichLabelHighlightTest, PressShowsTheRunUntilTheFingerLifts) {
  const QPointF p = centreOf({6, 1});
  ui.touchDown(p);
  EXPECT_EQ(label->pressedRange(), (TextRange{5, 11}));
  ui.touchUp(p);
  EXPECT_FALSE(label->pressedRange().has_value());
}

TEST_F(RichLabelHighlightTest, GlyphRectsCoverTheRangeInsideTheLabel) {
  const auto all = label->glyphRectsForRange({0, 20});
  const auto run = label->glyphRectsForRange({5, 11});
  ASSERT_FALSE(all.empty());
  ASSERT_EQ(run.size(), 1u);
  EXPECT_TRUE(label->bounds().contains(run[0]));
  EXPECT_GT(run[0].left(), all[0].left());
  EXPECT_LT(run[0].width(), all[0].width());
}

TEST_F(RichLabelHighlightTest, HighlightsMoveWithReplacedText) {
  AttributedString text = label->attributedText();
  TextAttachment picture;
  picture.bounds = QRectF(0, 0, 16, 16);
  text.replaceCharacters({0, 4}, AttributedString::withAttachment(picture));  // "call" -> 1 char
  label->setAttributedText(text);
  ASSERT_EQ(text.highlights().size(), 1u);
  EXPECT_EQ(text.highlights()[0].first, (TextRange{2, 11}));
  ui.tap(centreOf({4, 1}));
  ASSERT_EQ(taps.size(), 1u);
  EXPECT_EQ(taps[0].second, "12345678901");
}

// A label of n lines, each "电话 " and a link of its own; the lines are paragraphs, or one
// paragraph whose links wrap onto lines of their own.
AttributedString linesOfLinks(int n, bool oneParagraph = false) {
  AttributedString text;
  text.edits([&](AttributedString& made) {
    for (int i = 0; i < n; ++i) {
      TextAttributes link;
      link.highlight = std::make_shared<TextHighlight>();
      if (i > 0)
        made.append(AttributedString(oneParagraph ? QStringLiteral(" ") : QStringLiteral("\n")));
      made.append(AttributedString(QStringLiteral("电话 ")));
      made.append(AttributedString(QStringLiteral("13812345678"), link));
    }
  });
  return text;
}

// Counted, not timed: a touch, and the pressed link it draws, walk the lines near the finger,
// not every line above it nor each line once for each link, whether the lines are paragraphs
// or one paragraph's.
TEST_F(RichLabelHighlightTest, ATouchWalksOnlyTheLinesNearItWhateverTheLinks) {
  const auto touch = [&](int lines, bool oneParagraph) {
    label->setAttributedText(linesOfLinks(lines, oneParagraph));
    // Narrow enough that each link of one paragraph wraps onto a line of its own.
    label->setFrame(QRectF(20, 0, 120, label->sizeThatFits(QSizeF(120, 0)).height()));
    ui.layout();
    const auto& highlights = label->attributedText().highlights();
    std::int64_t most = 0;
    for (const std::size_t at : {std::size_t{0}, highlights.size() / 2, highlights.size() - 1}) {
      const TextRange range = highlights[at].first;
      const auto before = WorkMeter::snapshot();
      // The pieces a press draws, and the touch on the first.
      const auto pieces = label->glyphRectsForRange(range);
      const auto hit = label->highlightAtPoint(pieces.front().center());
      const auto cost = WorkMeter::snapshot() - before;
      EXPECT_TRUE(hit && hit->range == range) << lines << " lines, link " << at;
      most = std::max(most, cost.linesVisited);
    }
    return most;
  };
  for (const bool oneParagraph : {false, true}) {
    const std::int64_t small = touch(30, oneParagraph);
    const std::int64_t large = touch(300, oneParagraph);
    EXPECT_GT(small, 0);
    EXPECT_LE(large, small + 2) << small << " lines walked for 30, " << large << " for 300"
                                << (oneParagraph ? " (one paragraph)" : "");
  }
}

// What a touch finds on a label of several lines: the link under it on whichever line, a
// link broken over two lines on both, a touch just beside a link (fingers are wide) too.
TEST_F(RichLabelHighlightTest, ATouchFindsTheLinkUnderItOnAnyLine) {
  AttributedString text(QStringLiteral("第一行\n电话 13812345678 或 "));
  TextAttributes link;
  link.highlight = std::make_shared<TextHighlight>();
  const TextRange first{7, 11};
  text.addAttributes(first, link);
  TextAttributes other;
  other.highlight = std::make_shared<TextHighlight>();
  text.append(AttributedString(QStringLiteral("https://shop.example.com/a/very/long/path"), other));
  const TextRange second{text.length() - 41, 41};
  label->setFrame(QRectF(20, 100, 200, 200));
  label->setAttributedText(text);
  ui.layout();
  const auto pieces = label->glyphRectsForRange(second);
  ASSERT_GE(pieces.size(), 2u) << "the long link breaks over lines";
  const QRectF phone = label->glyphRectsForRange(first).front();
  struct Case {
    const char* name;
    QPointF point;
    std::optional<TextRange> hit;
  };
  const Case cases[] = {
      {"the phone number", phone.center(), first},
      {"just below the phone number", QPointF(phone.center().x(), phone.bottom() + 2), first},
      {"the first line", label->glyphRectsForRange({1, 1}).front().center(), std::nullopt},
      {"the link's first piece", pieces.front().center(), second},
      {"the link's last piece", pieces.back().center(), second},
      {"far below the text", QPointF(10, 190), std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto hit = label->highlightAtPoint(c.point);
    EXPECT_EQ(hit.has_value(), c.hit.has_value());
    if (hit && c.hit) {
      EXPECT_EQ(hit->range, *c.hit);
    }
  }
}

// In a table the cells' text order is not their height order: a touch on any line of any
// cell still finds its link, and the character under the finger is in it.
TEST_F(RichLabelHighlightTest, ATouchInATableFindsTheLinkOfItsCell) {
  AttributedString text = AttributedString::fromHtml(QStringLiteral(
      "<p>上面 aa1</p><table><tr><td>bb1<br>第二行<br>第三行 bb2</td><td>cc1</td></tr>"
      "<tr><td>dd1</td><td>第一行<br>ee1</td></tr></table><p>下面 ff1</p>"));
  const QString plain = text.string();
  std::vector<TextRange> links;
  for (const char* word : {"aa1", "bb1", "bb2", "cc1", "dd1", "ee1", "ff1"}) {
    const auto at = plain.indexOf(QLatin1String(word));
    ASSERT_GE(at, 0) << word;
    links.push_back({static_cast<std::size_t>(at), 3});
    TextAttributes link;
    link.highlight = std::make_shared<TextHighlight>();
    text.addAttributes(links.back(), link);
  }
  label->setFrame(QRectF(20, 100, 300, 300));
  label->setAttributedText(text);
  ui.layout();
  for (const TextRange& range : links) {
    const auto rects = label->glyphRectsForRange(range);
    ASSERT_EQ(rects.size(), 1u) << plain.mid(static_cast<int>(range.location), 3).toStdString();
    const QPointF point = rects.front().center();
    const auto hit = label->highlightAtPoint(point);
    EXPECT_TRUE(hit && hit->range == range)
        << plain.mid(static_cast<int>(range.location), 3).toStdString();
    const std::size_t index = label->characterIndexAtPoint(point);
    EXPECT_TRUE(index >= range.location && index < range.end())
        << plain.mid(static_cast<int>(range.location), 3).toStdString() << " gave " << index;
  }
}

}  // namespace
}  // namespace ovra::platform
