// The input-bar kit's emoji text operations on a real text view (insert before a selection,
// one backspace for a whole code, read-back with codes) and its extend board (pages of four
// by two, the indicator, taps through real touches, reloading one item).
#include <gtest/gtest.h>

#include <QImage>
#include <memory>
#include <vector>

#include "OvraClientKit/Chat/Tool/kitUtils.h"
#include "OvraClientKit/ThirdLibs/QEmotionBoard/QEmotionAttachment.h"
#include "OvraClientKit/ThirdLibs/QInputBar/QExtendBoardCollectionCell.h"
#include "OvraClientKit/ThirdLibs/QInputBar/QExtendBoardItemModel.h"
#include "OvraClientKit/ThirdLibs/QInputBar/QExtendBoardView.h"
#include "OvraClientKit/ThirdLibs/QInputBar/QExtendBoardViewDelegate.h"
#include "OvraClientKit/ThirdLibs/QInputBar/UITextViewQEmotion.h"
#include "platform/ui/AttributedString.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/PageControl.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/TextView.h"
#include "tests/support/ui/UiTestDriver.h"

namespace ovra {
namespace {

using platform::TextRange;

class EmotionTextTest : public ::testing::Test {
 protected:
  void SetUp() override {
    text = ui.root().addSubview(std::make_unique<platform::TextView>(QRectF(10, 100, 300, 80)));
  }
  platform::AttributedString picture(const QString& code) {
    QImage face(48, 48, QImage::Format_ARGB32);
    face.fill(Qt::yellow);
    return platform::AttributedString::withAttachment(
        QEmotionAttachment::make(platform::Image(face, 2), code, text->font()));
  }
  test::UiTestDriver ui;
  platform::TextView* text = nullptr;
};

TEST_F(EmotionTextTest, InsertsBeforeTheSelectionAndReadsCodesBack) {
  text->setText("你好世界");
  text->setSelectedRange(TextRange{2, 2});  // 世界 selected
  qemotion::insertEmotionAttributedString(*text, picture("[微笑]"));
  EXPECT_EQ(text->selectedRange().location, 3u);
  qemotion::insertEmotion(*text, "!");
  qemotion::insertEmotionAttributedString(*text, std::nullopt);
  text->setSelectedRange(TextRange{text->length(), 0});
  qemotion::insertEmotionAttributedString(*text, picture("[大哭]"));
  EXPECT_EQ(qemotion::normalText(*text), "你好[微笑]!世界[大哭]");
}

// Each picture reads back as its code wherever it stands, the same picture twice in a row
// and at a line's end too; a picture without a code keeps its replacement character.
TEST_F(EmotionTextTest, PlainTextHasEveryPicturesCodeInItsPlace) {
  platform::TextAttachment bare;
  bare.bounds = QRectF(0, 0, 16, 16);
  const platform::AttributedString smile = picture("[微笑]");
  const platform::AttributedString cry = picture("[大哭]");
  const platform::AttributedString other = platform::AttributedString::withAttachment(bare);
  const platform::AttributedString hi(QStringLiteral("你好"));
  const platform::AttributedString lineBreak(QStringLiteral("\n"));
  struct Case {
    std::vector<platform::AttributedString> parts;
    QString plain;
  };
  const Case cases[] = {
      {{smile}, QStringLiteral("[微笑]")},
      {{hi, smile, hi}, QStringLiteral("你好[微笑]你好")},
      {{smile, smile, cry, smile}, QStringLiteral("[微笑][微笑][大哭][微笑]")},
      {{hi, other, smile}, QStringLiteral("你好\uFFFC[微笑]")},
      {{hi}, QStringLiteral("你好")},
      {{}, QString()},
      // A picture ending a line is read once, and the line break stays.
      {{smile, lineBreak, hi}, QStringLiteral("[微笑]\n你好")},
      {{hi, cry, lineBreak, lineBreak, smile, lineBreak}, QStringLiteral("你好[大哭]\n\n[微笑]\n")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.plain.toStdString());
    platform::AttributedString content;
    for (const auto& part : c.parts) content.append(part);
    text->setAttributedText(content);
    EXPECT_EQ(qemotion::normalText(*text), c.plain);
  }
}

TEST_F(EmotionTextTest, OneBackspaceTakesAWholeCode) {
  struct Case {
    const char* before;
    std::size_t caret;
    bool deleted;
    const char* after;
    std::size_t caretAfter;
  };
  const Case cases[] = {
      {"好[微笑]", 5, true, "好", 1}, {"a]b", 2, false, "a]b", 2},  // no "[" before the "]"
      {"[x]y", 4, false, "[x]y", 4},                                // no "]" right before the caret
      {"[x]", 0, false, "[x]", 0},                                  // caret at the start
      {"[a][b]", 6, true, "[a]", 3},
  };
  for (const auto& c : cases) {
    text->setText(QString::fromUtf8(c.before));
    text->setSelectedRange(TextRange{c.caret, 0});
    EXPECT_EQ(qemotion::deleteEmotion(*text), c.deleted) << c.before;
    EXPECT_EQ(text->text(), QString::fromUtf8(c.after)) << c.before;
    EXPECT_EQ(text->selectedRange().location, c.caretAfter) << c.before;
  }
}

class Picks : public QExtendBoardViewDelegate {
 public:
  void didSelectExtendBoardItem(const std::shared_ptr<QExtendBoardItemModel>& item,
                                unsigned index) override {
    picked.emplace_back(item->title, index);
  }
  std::vector<std::pair<QString, unsigned>> picked;
};

std::vector<std::shared_ptr<QExtendBoardItemModel>> items(int n) {
  const char* names[] = {"onlinePic", "onlineCamera", "sharemore_file", "onlineRengong",
                         "onlineCloseChat"};
  const char* titles[] = {"相册", "拍摄", "文件", "人工", "结束", "位置", "收藏", "名片", "红包"};
  std::vector<std::shared_ptr<QExtendBoardItemModel>> out;
  for (int i = 0; i < n; ++i) {
    out.push_back(std::make_shared<QExtendBoardItemModel>(
        kitUtils::imageNamed(names[i % 5], "OvraClient"), QString::fromUtf8(titles[i % 9])));
  }
  return out;
}

TEST(ExtendBoardTest, PagesOfFourByTwoWithTheirIndicator) {
  // The second row's titles end at 110 + 97 = 207: a board 270 high leaves 214 above its
  // indicator, so nothing is cut.
  test::UiTestDriver ui;
  struct Case {
    int count, pages;
  };
  for (const Case& c : {Case{9, 2}, Case{8, 1}}) {
    auto board = std::make_unique<QExtendBoardView>(QRectF(0, 542, 375, 270));
    board->setBackgroundColor(QColor(242, 242, 242));
    board->setExtendBoardItems(items(c.count));
    auto* shown = ui.root().addSubview(std::move(board));
    ui.layout();
    const auto cells = shown->cells();
    ASSERT_EQ(int(cells.size()), c.count);
    EXPECT_EQ(shown->extendPageControl()->numberOfPages(), c.pages);
    EXPECT_TRUE(shown->extendPageControl()->hidesForSinglePage());
    EXPECT_EQ(shown->extendScrollView()->contentSize().width(), 375.0 * c.pages);
    EXPECT_EQ(cells[0]->frame(), QRectF(10, 10, 80, 90));
    EXPECT_EQ(cells[3]->frame(), QRectF(280, 10, 80, 90));
    EXPECT_EQ(cells[4]->frame(), QRectF(10, 110, 80, 90));
    if (c.count == 9) {
      EXPECT_EQ(cells[8]->frame(), QRectF(385, 10, 80, 90)) << "top left of page two";
      EXPECT_EQ(cells[8]->extendItemTitleLabel()->text(), "红包");
      EXPECT_TRUE(ui.saveScreenshot("kit", "extend-board"));
    }
    shown->removeFromSuperview();
  }
}

TEST(ExtendBoardTest, TapsReachTheDelegateAndOneItemReloads) {
  test::UiTestDriver ui;
  auto board = std::make_unique<QExtendBoardView>(QRectF(0, 542, 375, 270));
  board->setExtendBoardItems(items(5));
  auto picks = std::make_shared<Picks>();
  board->setDelegate(picks);
  auto* shown = ui.root().addSubview(std::move(board));
  ui.layout();
  auto* button = shown->cells()[2]->extendItemButton();
  ui.tap(test::centreInWindow(button));
  ASSERT_EQ(picks->picked.size(), 1u);
  EXPECT_EQ(picks->picked[0], std::make_pair(QString("文件"), 2u));
  // Items replaced without a reload: a tag past the list is ignored.
  shown->setExtendBoardItems(items(2));
  ui.tap(test::centreInWindow(button));
  EXPECT_EQ(picks->picked.size(), 1u);
  shown->reloadItemOfIndex(1, kitUtils::imageNamed("onlinePic", "OvraClient"), "改名");
  EXPECT_EQ(shown->cells()[1]->extendItemTitleLabel()->text(), "改名");
  shown->reloadItemOfIndex(9, {}, "越界");
  EXPECT_EQ(shown->cells().size(), 5u);
}

// Items are told apart by which item they are, not by their title and icon: two look-alike
// items each get a slot and report themselves; one item listed twice keeps its first slot.
TEST(ExtendBoardTest, LookAlikeItemsKeepTheirOwnSlots) {
  test::UiTestDriver ui;
  const platform::Image icon = kitUtils::imageNamed("sharemore_file", "OvraClient");
  auto first = std::make_shared<QExtendBoardItemModel>(icon, QStringLiteral("文件"));
  auto twin = std::make_shared<QExtendBoardItemModel>(icon, QStringLiteral("文件"));
  auto board = std::make_unique<QExtendBoardView>(QRectF(0, 542, 375, 270));
  board->setExtendBoardItems({first, twin, first});
  struct Sink : QExtendBoardViewDelegate {
    void didSelectExtendBoardItem(const std::shared_ptr<QExtendBoardItemModel>& item,
                                  unsigned index) override {
      picked.emplace_back(item, index);
    }
    std::vector<std::pair<std::shared_ptr<QExtendBoardItemModel>, unsigned>> picked;
  };
  auto sink = std::make_shared<Sink>();
  board->setDelegate(sink);
  auto* shown = ui.root().addSubview(std::move(board));
  ui.layout();
  const auto cells = shown->cells();
  ASSERT_EQ(cells.size(), 3u);
  EXPECT_EQ(cells[0]->frame(), QRectF(10, 10, 80, 90));
  EXPECT_EQ(cells[1]->frame(), QRectF(100, 10, 80, 90)) << "the look-alike has its own slot";
  EXPECT_EQ(cells[2]->frame(), cells[0]->frame()) << "the same item again takes its first slot";
  ui.tap(test::centreInWindow(cells[1]->extendItemButton()));
  ASSERT_EQ(sink->picked.size(), 1u);
  EXPECT_EQ(sink->picked[0].first, twin);
  EXPECT_EQ(sink->picked[0].second, 1u);
}

}  // namespace
}  // namespace ovra
