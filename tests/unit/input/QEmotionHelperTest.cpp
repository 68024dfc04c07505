// Emoji items compare by identifier; the helper turns codes with a picture into one
// attachment each, leaves everything else as text, and caches pieces per code and size.
#include "OvraClientKit/ThirdLibs/QEmotionBoard/QEmotionHelper.h"

#include <gtest/gtest.h>

#include "OvraClientKit/ThirdLibs/QEmotionBoard/QEmotionAttachment.h"
#include "platform/foundation/WorkMeter.h"
#include "platform/ui/FontAliases.h"
#include "platform/ui/Image.h"
#include "tests/support/ui/UiTestDriver.h"

namespace ovra {
namespace {

using platform::Image;

std::shared_ptr<QEmotion> item(const QString& id, const QColor& colour = Qt::red) {
  auto e = QEmotion::emotionWithIdentifier(id, id);
  e->image = Image::filled(colour, QSizeF(4, 4));
  return e;
}

QFont fontOf(double size) {
  QFont font = platform::FontAliases::shared().font("PingFangSC-Regular", 14);
  font.setPointSizeF(size);
  return font;
}

class QEmotionHelperTest : public ::testing::Test {
 protected:
  void SetUp() override {
    test::UiTestDriver::ensureApplication();
    helper.setEmotionArray({item("[微笑]"), item("[ok]"), item("[a1]")});
  }
  QEmotionHelper helper;
};

TEST(QEmotionTest, EqualityIsByIdentifierOnly) {
  auto a = QEmotion::emotionWithIdentifier("[微笑]", "x");
  auto b = QEmotion::emotionWithIdentifier("[微笑]", "y");
  auto c = QEmotion::emotionWithIdentifier("[大笑]", "x");
  auto none1 = QEmotion::emotionWithIdentifier(QString(), "x");
  auto none2 = QEmotion::emotionWithIdentifier(QString(), "x");
  EXPECT_TRUE(a->isEqual(b.get()));
  EXPECT_FALSE(a->isEqual(c.get()));
  EXPECT_FALSE(a->isEqual(nullptr));
  EXPECT_TRUE(none1->isEqual(none1.get()));
  EXPECT_FALSE(none1->isEqual(none2.get()));
  EXPECT_TRUE(QEmotion::listsEqual({a, c}, {b, QEmotion::emotionWithIdentifier("[大笑]", "")}));
  EXPECT_FALSE(QEmotion::listsEqual({a, c}, {c, a}));
  EXPECT_FALSE(QEmotion::listsEqual({a}, {a, c}));
  // Two items with one identifier: the first position wins.
  EXPECT_EQ(QEmotion::indexOf({c, a, b}, *b), 1);
  EXPECT_EQ(QEmotion::indexOf({c}, *a), -1);
  EXPECT_EQ(a->description(), "QEmotion, identifier: [微笑], displayName: x");
}

TEST_F(QEmotionHelperTest, OnlyBracketedCodesWithAPictureBecomeAttachments) {
  struct Case {
    const char* text;
    const char* shown;  // U+FFFC stands for a picture
    std::vector<const char*> codes;
  };
  const Case cases[] = {
      {"hi[微笑]", "hi\uFFFC", {"[微笑]"}},
      {"[ok][微笑]", "\uFFFC\uFFFC", {"[ok]", "[微笑]"}},
      {"[]", "[]", {}},
      {"[o k]", "[o k]", {}},
      {"[ok!]", "[ok!]", {}},
      {"[привет]", "[привет]", {}},
      {"[😀]", "[😀]", {}},
      {"[unknown]x[a1]", "[unknown]x\uFFFC", {"[a1]"}},
      {"", "", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const platform::AttributedString out =
        helper.attributedStringByText(QString::fromUtf8(c.text), fontOf(14));
    EXPECT_EQ(out.string(), QString::fromUtf8(c.shown));
    const auto pictures = out.attachments();
    ASSERT_EQ(pictures.size(), c.codes.size());
    for (std::size_t i = 0; i < pictures.size(); ++i) {
      EXPECT_EQ(QEmotionAttachment::displayText(*pictures[i].second),
                QString::fromUtf8(c.codes[i]));
      EXPECT_FALSE(pictures[i].second->image.isNull());
    }
  }
}

// Counted, not timed: ten times the codes go in as one change of the text all the same (each
// change outside one lays its paragraph out again), and the text is read about ten times as
// much.
TEST_F(QEmotionHelperTest, ConvertingManyCodesIsOneChangeOfTheText) {
  const auto cost = [&](int codes) {
    const QString text = QStringLiteral("好[微笑]x[a1]").repeated(codes / 2);
    const auto before = platform::WorkMeter::snapshot();
    const platform::AttributedString out = helper.attributedStringByText(text, fontOf(14));
    const auto spent = platform::WorkMeter::snapshot() - before;
    EXPECT_EQ(out.attachments().size(), static_cast<std::size_t>(codes));
    return spent;
  };
  const auto small = cost(20);
  const auto large = cost(200);
  EXPECT_EQ(large.textLayouts, small.textLayouts);
  EXPECT_LE(large.textScanned, 15 * small.textScanned);
}

TEST_F(QEmotionHelperTest, PicturesAreOneLineHighSquaresDownToTheDescender) {
  const QFont font = fontOf(16);
  const auto piece = helper.obtainAttributedStringByImageKey("[ok]", font, false);
  ASSERT_TRUE(piece.has_value());
  const auto pictures = piece->attachments();
  ASSERT_EQ(pictures.size(), 1u);
  const QRectF b = pictures[0].second->bounds;
  EXPECT_EQ(b.width(), b.height());
  EXPECT_GT(b.height(), 16.0);
  EXPECT_LT(b.y(), 0.0);
  EXPECT_FALSE(helper.obtainAttributedStringByImageKey("[nope]", font, true).has_value());
  EXPECT_EQ(helper.cachedPieceCount(), 0u);
}

TEST_F(QEmotionHelperTest, TheCacheKeysByCodeAndSizeToOneDecimal) {
  helper.obtainAttributedStringByImageKey("[ok]", fontOf(14), true);
  helper.obtainAttributedStringByImageKey("[ok]", fontOf(14.04), true);
  EXPECT_EQ(helper.cachedPieceCount(), 1u);
  helper.obtainAttributedStringByImageKey("[ok]", fontOf(16), true);
  EXPECT_EQ(helper.cachedPieceCount(), 2u);
  // A conversion without the cache builds fresh pieces and stores none.
  helper.attributedStringByText("[微笑][a1]", fontOf(14), false);
  EXPECT_EQ(helper.cachedPieceCount(), 2u);
  helper.attributedStringByText("[微笑][a1]", fontOf(14), true);
  EXPECT_EQ(helper.cachedPieceCount(), 4u);
}

TEST_F(QEmotionHelperTest, CachedPiecesOutliveANewArray) {
  helper.obtainAttributedStringByImageKey("[ok]", fontOf(14), true);
  helper.setEmotionArray({item("[ok]", Qt::blue)});
  const auto cached = helper.obtainAttributedStringByImageKey("[ok]", fontOf(14), true);
  const auto fresh = helper.obtainAttributedStringByImageKey("[ok]", fontOf(14), false);
  ASSERT_TRUE(cached && fresh);
  EXPECT_EQ(cached->attachments()[0].second->image.pixels().pixelColor(0, 0), QColor(Qt::red));
  EXPECT_EQ(fresh->attachments()[0].second->image.pixels().pixelColor(0, 0), QColor(Qt::blue));
}

TEST_F(QEmotionHelperTest, TheImageMapTakesTheLaterOfTwoEqualDisplayNamesAndSkipsMissingPictures) {
  auto first = item("[a]", Qt::red);
  auto second = item("[b]", Qt::green);
  second->displayName = "[a]";
  auto missing = QEmotion::emotionWithIdentifier("[no-such-picture]", "[c]");
  helper.setEmotionArray({first, second, missing});
  const auto& map = helper.cacheTotalImageDictionary();
  ASSERT_EQ(map.size(), 1u);
  EXPECT_EQ(map.at("[a]").pixels().pixelColor(0, 0), QColor(Qt::green));
  EXPECT_TRUE(missing->image.isNull());
  EXPECT_EQ(helper.emotionArray().size(), 3u);
}

TEST_F(QEmotionHelperTest, TheSharedHelperIsOnePerProcess) {
  // A list set through the shared helper is the one every later caller reads; a helper made
  // on its own keeps its own list.
  QEmotionHelper& shared = QEmotionHelper::sharedEmotionHelper();
  const QEmotion::List saved = shared.emotionArray();
  shared.setEmotionArray({item("[共享]", Qt::blue)});
  const QEmotion::List& seen = QEmotionHelper::sharedEmotionHelper().emotionArray();
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen.front()->identifier, "[共享]");
  EXPECT_EQ(helper.emotionArray().size(), 3u);
  shared.setEmotionArray(saved);
}

}  // namespace
}  // namespace ovra
