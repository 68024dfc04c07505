#include <gtest/gtest.h>

#include <vector>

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

}  // namespace
}  // namespace ovra::platform
