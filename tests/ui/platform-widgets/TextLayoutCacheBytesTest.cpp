// The shared label layout cache is bounded by bytes as well as by layouts: each layout counts
// about what the heap shows it holds, a flood of labels with huge texts leaves at most the
// byte bound behind once the labels are gone, and a layout larger than the bound is shown
// but not kept.
#include "platform/ui/TextLayoutCache.h"

#include <gtest/gtest.h>

#include <QString>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/FontAliases.h"
#include "platform/ui/Label.h"
#include "tests/support/foundation/HeldBytes.h"
#include "tests/support/ui/UiTestDriver.h"

namespace ovra::platform {
namespace {

// n UTF-16 units of one kind of text, different for each seed.
QString cacheText(const std::string& kind, int n, int seed) {
  QString s;
  s.reserve(n);
  for (int i = 0; s.size() < n; ++i) {
    const int k = i + seed * 7;
    if (kind == "latin") {
      s += QChar(u'a' + k % 26);
    } else if (kind == "cjk") {
      s += QChar(0x4e00 + k % 500);
    } else if (kind == "emoji" && s.size() + 2 <= n) {
      s += QString::fromUcs4(U"\U0001F600");
    } else {  // the script changes at almost every character
      s += i % 3 == 0 ? QChar(0x4e00 + k % 500) : (i % 7 == 0 ? QChar(u' ') : QChar(u'a' + k % 26));
    }
  }
  s[0] = QChar(u'0' + seed % 10);
  return s;
}

TextLayout::Style cacheStyle(int lines) {
  TextLayout::Style style;
  style.font = FontAliases::shared().font("PingFangSC-Regular", 16);
  style.lineBreakMode = lines == 1 ? LineBreakMode::TruncateTail : LineBreakMode::WordWrap;
  style.numberOfLines = lines;
  return style;
}

class TextLayoutCacheBytesTest : public ::testing::Test {
 protected:
  void SetUp() override { TextLayoutCache::shared().clear(); }
  void TearDown() override { TextLayoutCache::shared().clear(); }
  // A label showing text on one line or wrapped, drawn once and gone.
  void showAndDrop(const QString& text, int lines) {
    auto* label = ui.root().addSubview(std::make_unique<Label>(QRectF(0, 0, 300, 40)));
    label->setFont(cacheStyle(lines).font);
    label->setNumberOfLines(lines);
    label->setText(text);
    (void)ui.render(label, 1);
    label->removeFromSuperview();
    ui.drain();
  }
  test::UiTestDriver ui;
};

TEST_F(TextLayoutCacheBytesTest, EachLayoutCountsAboutTheBytesItHolds) {
  struct Case {
    const char* kind;
    int lines;
  };
  TextLayoutCache& cache = TextLayoutCache::shared();
  // The fonts' own first-use data is not the layouts'.
  for (const char* kind : {"latin", "cjk", "emoji", "mixed"}) {
    (void)cache.layout(cacheText(kind, 200, 9), cacheStyle(1), 300);
    (void)cache.layout(cacheText(kind, 200, 9), cacheStyle(0), 300);
  }
  for (const Case& c : {Case{"latin", 1}, Case{"cjk", 1}, Case{"emoji", 1}, Case{"mixed", 1},
                        Case{"latin", 0}, Case{"cjk", 0}, Case{"mixed", 0}}) {
    SCOPED_TRACE(std::string(c.kind) + (c.lines == 1 ? " one line" : " wrapped"));
    cache.clear();
    // The text is held with its layout once its label has gone: counted here with it.
    const std::int64_t before = test::heldHeapBytes();
    const QString text = cacheText(c.kind, 20000, 1);
    auto kept = cache.layout(text, cacheStyle(c.lines), 300);
    const auto held = static_cast<double>(test::heldHeapBytes() - before);
    ASSERT_EQ(cache.size(), 1u);
    const auto counted = static_cast<double>(cache.bytes());
    EXPECT_GE(counted, 0.5 * held) << counted << " counted, " << held << " held";
    EXPECT_LE(counted, 2.5 * held) << counted << " counted, " << held << " held";
    if (c.lines == 1) {
      // One line holds the glyphs of what its width shows, and the text.
      EXPECT_LT(counted, 4.0 * text.size() + 65536) << "glyphs of what shows";
    } else {
      EXPECT_GE(counted, 40.0 * text.size()) << "the text and its glyphs";
    }
  }
}

TEST_F(TextLayoutCacheBytesTest, AFloodOfHugeLabelsLeavesAtMostTheBoundBehind) {
  TextLayoutCache& cache = TextLayoutCache::shared();
  const std::int64_t before = test::heldHeapBytes();
  // Forty wrapped texts of 60,000 characters, each label drawn once and gone with its row:
  // some 2.5 MB of glyphs each.
  for (int i = 0; i < 40; ++i) showAndDrop(cacheText(i % 2 ? "latin" : "cjk", 60000, i), 0);
  const std::int64_t held = test::heldHeapBytes() - before;
  EXPECT_LE(cache.bytes(), cache.byteLimit());
  EXPECT_LT(cache.size(), 40u);
  EXPECT_LE(held, static_cast<std::int64_t>(TextLayoutCache::kDefaultBytes * 3 / 2))
      << held << " bytes still held after the labels went";
  // The most recent ones are the ones kept.
  const std::size_t kept = cache.size();
  const std::size_t bytes = cache.bytes();
  showAndDrop(cacheText("cjk", 60000, 38), 0);
  EXPECT_EQ(cache.size(), kept);
  EXPECT_EQ(cache.bytes(), bytes) << "found, not made again";
}

TEST_F(TextLayoutCacheBytesTest, ALayoutLargerThanTheBoundIsShownButNotKept) {
  TextLayoutCache& cache = TextLayoutCache::shared();
  (void)cache.layout(QStringLiteral("订单号"), cacheStyle(1), 300);
  const std::size_t bytes = cache.bytes();
  const QString huge = cacheText("latin", 200000, 3);
  auto shown = cache.layout(huge, cacheStyle(0), 300);
  ASSERT_TRUE(shown);
  EXPECT_GT(shown->approximateBytes(), cache.byteLimit());
  EXPECT_GT(shown->lineCount(), 1);
  EXPECT_EQ(cache.size(), 1u) << "the small one stays";
  EXPECT_EQ(cache.bytes(), bytes);
}

TEST_F(TextLayoutCacheBytesTest, SmallTextsStillStopAtTheLayoutBound) {
  TextLayoutCache& cache = TextLayoutCache::shared();
  for (int i = 0; i < 600; ++i) {
    (void)cache.layout(QStringLiteral("小李 %1").arg(i), cacheStyle(1), 0);
  }
  EXPECT_EQ(cache.size(), TextLayoutCache::kDefaultEntries);
  EXPECT_LT(cache.bytes(), cache.byteLimit());
  EXPECT_GT(cache.bytes(), 0u);
  cache.clear();
  EXPECT_EQ(cache.bytes(), 0u);
}

}  // namespace
}  // namespace ovra::platform
