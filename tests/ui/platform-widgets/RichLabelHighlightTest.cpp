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

// A label of n lines, each "电话 " and a link of its own.
AttributedString linesOfLinks(int n) {
  AttributedString text;
  text.edits([&](AttributedString& made) {
    for (int i = 0; i < n; ++i) {
      TextAttributes link;
      link.highlight = std::make_shared<TextHighlight>();
      if (i > 0) made.append(AttributedString(QStringLiteral("\n")));
      made.append(AttributedString(QStringLiteral("电话 ")));
      made.append(AttributedString(QStringLiteral("13812345678"), link));
    }
  });
  return text;
}

// Counted, not timed: a touch walks the label's lines about once, not once for each link.
TEST_F(RichLabelHighlightTest, ATouchWalksTheLinesOnceWhateverTheLinks) {
  const auto touch = [&](int lines) {
    label->setAttributedText(linesOfLinks(lines));
    label->setFrame(QRectF(20, 0, 300, label->sizeThatFits(QSizeF(300, 0)).height()));
    ui.layout();
    const AttributedString& text = label->attributedText();
    const TextRange last = text.highlights().back().first;
    const QPointF point = label->glyphRectsForRange(last).front().center();
    const auto before = WorkMeter::snapshot();
    const auto hit = label->highlightAtPoint(point);
    const auto cost = WorkMeter::snapshot() - before;
    EXPECT_TRUE(hit && hit->range == last);
    return cost.linesVisited;
  };
  const std::int64_t small = touch(30);
  const std::int64_t large = touch(300);
  EXPECT_GT(small, 0);
  EXPECT_LE(large, 15 * small) << small << " lines walked for 30, " << large << " for 300";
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

}  // namespace
}  // namespace ovra::platform
